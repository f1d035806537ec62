// SPDX-License-Identifier: MIT
#include "gui/pages/CVComSettingsPage.h"

#include "gui/ResourceIds.h"

namespace {

constexpr int kHeaderTitle = 6;

}  // namespace

CVComSettingsPage::CVComSettingsPage(LoaderSettings* pSettings, QWidget* pParent)
    : CPortSettingsPage(IDD_VCOM_SETTINGS, pSettings, kHeaderTitle, false, pParent),
      m_cboVComPort(Control<QComboBox>(IDC_VCOM_PORT)) {
    // Only a choice by the user arrives here; the selection made while the list is filled leaves
    // the settings alone.
    connect(m_cboVComPort, &QComboBox::activated, this, [this] { OnVComPortChange(); });
}

void CVComSettingsPage::OnInitDialog() {
    // Corrects an out-of-range port in the settings through the reference.
    FillPortList(m_cboVComPort, CONNECT_VCOM, m_pSettings->m_nVComPortNum);
}

void CVComSettingsPage::OnVComPortChange() {
    const int nItem = m_cboVComPort->currentIndex();
    if (nItem >= 0) {
        // Row 0 is COM1, hence the added one.
        m_pSettings->m_nVComPortNum = nItem + 1;
    }
}

int CVComSettingsPage::OnWizardNext() {
    // The callback runs before OpenLinkAndContinue returns, so it reads the port as it stands when
    // Next is pressed.
    return OpenLinkAndContinue(CONNECT_VCOM, [this](ReaderStatus& status) {
        return m_pSettings->m_link.OpenVirtualCom(status, m_pSettings->m_nVComPortNum, true);
    });
}
