// SPDX-License-Identifier: MIT
// The captions of the dialog templates' controls in German, English and Japanese, looked up by
// dialog and control ID (labels without an ID by their number -1, -2, ..., see DialogTemplates.h;
// control 0 is the dialog's own caption).
#pragma once

#include <QString>

#include "core/base/Catalogue.h"

// The one of three texts (UTF-8) that belongs to the language.
QString InLanguage(Language language, const char* szEnglish, const char* szGerman,
                   const char* szJapanese);

// Empty for a control without a caption.
QString DialogText(int nDialogId, int nControlId, Language language);
QString DialogText(int nDialogId, int nControlId);
