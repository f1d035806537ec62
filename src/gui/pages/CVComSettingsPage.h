// SPDX-License-Identifier: MIT
// Page 203: the virtual COM port; Next opens the link over it, Back skips the RS-232 page.
#pragma once

#include "gui/pages/CPortSettingsPage.h"

class CVComSettingsPage final : public CPortSettingsPage {
    Q_OBJECT

public:
    explicit CVComSettingsPage(LoaderSettings* pSettings, QWidget* pParent = nullptr);

    void OnInitDialog() override;
    int OnWizardNext() override;

    void OnVComPortChange();

private:
    QComboBox* m_cboVComPort;
};
