// SPDX-License-Identifier: MIT
#include "gui/pages/CConnectModePage.h"

#include <QRadioButton>

#include "gui/ResourceIds.h"

namespace {

constexpr int kFirstModeButton = static_cast<int>(IDC_USB_MODE) - static_cast<int>(CONNECT_USB);
constexpr int kHeaderTitle = 2;

}  // namespace

CConnectModePage::CConnectModePage(LoaderSettings* pSettings, QWidget* pParent)
    : CWizardPage(IDD_CONNECT_MODE, pSettings, kHeaderTitle, true, pParent) {
    for (int nMode = CONNECT_USB; nMode <= CONNECT_VCOM; ++nMode) {
        auto* pButton = Control<QRadioButton>(kFirstModeButton + nMode);
        connect(pButton, &QRadioButton::clicked, this, [this, nMode] { OnModeButton(nMode); });
    }
}

void CConnectModePage::OnModeButton(int nMode) {
    for (int nOther = CONNECT_USB; nOther <= CONNECT_VCOM; ++nOther) {
        Control<QRadioButton>(kFirstModeButton + nOther)->setChecked(nOther == nMode);
    }
    m_pSettings->m_nConnectMode = nMode;
    RefreshHeaderSubtitle();
}

void CConnectModePage::OnInitDialog() {
    const int nMode = m_pSettings->m_nConnectMode;
    if (nMode >= CONNECT_USB && nMode <= CONNECT_VCOM) {
        OnModeButton(nMode);
    }
}

void CConnectModePage::OnSetActive() {
    // Every pass through the wizard connects afresh.
    m_pSettings->m_link.Close(true);
    RefreshHeaderSubtitle();
    SetWizardButtons(PSWIZB_NEXT);
}

int CConnectModePage::OnWizardNext() {
    switch (m_pSettings->m_nConnectMode) {
        case CONNECT_USB:
            return OpenLinkAndContinue(CONNECT_USB, [this](ReaderStatus& status) {
                return m_pSettings->m_link.OpenUsb(status, true);
            });
        case CONNECT_SERIAL:
            return IDD_SERIAL_SETTINGS;
        case CONNECT_VCOM:
            return IDD_VCOM_SETTINGS;
        default:
            return kStayOnPage;
    }
}
