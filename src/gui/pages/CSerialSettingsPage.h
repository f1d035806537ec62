// SPDX-License-Identifier: MIT
// Page 202: the RS-232 port and bit rate; Next opens the link over them.
#pragma once

#include "gui/pages/CPortSettingsPage.h"

class CSerialSettingsPage final : public CPortSettingsPage {
    Q_OBJECT

public:
    explicit CSerialSettingsPage(LoaderSettings* pSettings, QWidget* pParent = nullptr);

    void OnInitDialog() override;
    int OnWizardNext() override;

    void OnSerialPortChange();
    void OnBitRateChange();

private:
    QComboBox* m_cboSerialPort;
    QComboBox* m_cboBitRate;
};
