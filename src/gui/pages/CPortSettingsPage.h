// SPDX-License-Identifier: MIT
// What the two port pages (202 RS-232, 203 virtual COM) share: the COM1 to COM100 list, the
// activation.
#pragma once

#include <QComboBox>

#include "gui/pages/CWizardPage.h"

class CPortSettingsPage : public CWizardPage {
    Q_OBJECT

public:
    using CWizardPage::CWizardPage;

    void OnSetActive() override;

protected:
    // Fills the list with COM1 to COM100 and selects nPort, which is set to 1 first when it is
    // outside 1 to 100.
    static void FillPortList(QComboBox* pCombo, int& nPort);
};
