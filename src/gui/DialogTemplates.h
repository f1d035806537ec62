// SPDX-License-Identifier: MIT
// The wizard's dialog templates: size, and the kind and place of every control in dialog
// units. Controls without an ID of their own (plain labels) carry -1, -2, ... in template
// order, so that their texts can be looked up by dialog and number like the others.
#pragma once

#include <vector>

#include "core/base/Catalogue.h"
#include "gui/DialogUnits.h"

enum class ControlKind {
    Label,         // one line of text
    WrappedLabel,  // text over several lines
    RadioButton,
    DropDownList,  // combo box without an edit field
    EditCombo,     // combo box with an edit field
    PushButton,
    CheckBox,
    ProgressBar,
    ListBox,
    Icon,
};

struct TemplateItem {
    int nId = 0;
    ControlKind kind = ControlKind::Label;
    DialogRect rect;
};

struct DialogTemplate {
    int nId = 0;
    int cx = 0;
    int cy = 0;
    std::vector<TemplateItem> items;
};

// Dialog nId as the template of this language lays it out (the German one moves a few
// controls); an empty template (nId 0) for an unknown dialog.
DialogTemplate LoadDialogTemplate(int nDialogId, Language language);
