// SPDX-License-Identifier: MIT
// The captions of the standard buttons (the wizard's four, message boxes, the file dialog) in
// the program's three languages. They come from here rather than from Qt's translations, so that
// they read as the page texts name them ("[Weiter]", 「次へ」) whether or not Qt's catalogues are
// installed, mnemonics included.
#pragma once

#include <QString>

#include "core/base/Catalogue.h"

class QFileDialog;
class QMessageBox;
class QWizard;

enum class StandardButton { Back, Next, Finish, Cancel, Ok, Open };

QString StandardButtonText(StandardButton button, Language language);

// Sets Back, Next, Finish and Cancel of the wizard.
void SetWizardButtonTexts(QWizard& wizard, Language language);
// Sets the OK button of a message box that has one.
void SetMessageBoxButtonTexts(QMessageBox& box, Language language);
// Sets the file dialog's Open and Cancel buttons and its field labels.
void SetFileDialogTexts(QFileDialog& dialog, Language language);
