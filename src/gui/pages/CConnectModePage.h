// SPDX-License-Identifier: MIT
// Page 201: how the reader is attached (USB, RS-232 or virtual COM). The choice goes into the
// settings at once; Next opens USB itself and leads the serial kinds to their port page.
#pragma once

#include <QLabel>

#include "devices/UdevDirectory.h"
#include "gui/pages/CWizardPage.h"

class CConnectModePage final : public CWizardPage {
    Q_OBJECT

public:
    explicit CConnectModePage(LoaderSettings* pSettings, QWidget* pParent = nullptr);

    void OnInitDialog() override;
    void OnSetActive() override;
    int OnWizardNext() override;

    // The radio button of mode nMode (1 USB, 2 RS-232, 3 virtual COM) was clicked.
    void OnModeButton(int nMode);

    // Where attached readers are looked up (udev unless set); must outlive the page.
    void SetDeviceDirectory(IDeviceDirectory* pDirectory);
    // The line below the modes that says which reader USB will use when several are attached
    // (empty and hidden otherwise).
    QString ReaderInUseText() const;

private:
    void ShowReaderInUse();

    CUdevDirectory m_udevDirectory;
    IDeviceDirectory* m_pDirectory = &m_udevDirectory;
    QLabel* m_pReaderInUse = nullptr;
};
