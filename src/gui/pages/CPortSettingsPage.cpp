// SPDX-License-Identifier: MIT
#include "gui/pages/CPortSettingsPage.h"

namespace {

constexpr int kFirstPort = 1;
constexpr int kLastPort = 100;

}  // namespace

void CPortSettingsPage::OnSetActive() {
    RefreshHeaderSubtitle();
    SetWizardButtons(PSWIZB_BACK | PSWIZB_NEXT);
}

void CPortSettingsPage::FillPortList(QComboBox* pCombo, int& nPort) {
    for (int n = kFirstPort; n <= kLastPort; ++n) {
        pCombo->addItem(QStringLiteral("COM%1").arg(n));
    }
    if (nPort < kFirstPort || nPort > kLastPort) {
        nPort = kFirstPort;
    }
    pCombo->setCurrentIndex(nPort - kFirstPort);
}
