// SPDX-License-Identifier: MIT
#include "gui/pages/CPortSettingsPage.h"

#include <QFont>

#include "gui/DialogTexts.h"
#include "gui/SerialPortScan.h"

namespace {

constexpr int kFirstPort = 1;
constexpr int kLastPort = 100;

QString PresentMark(Language language) {
    return InLanguage(language, " (present)", " (vorhanden)", " (接続中)");
}

}  // namespace

QString PortEntryText(int nPort, const std::string& strPath, bool bPresent, Language language) {
    QString strText =
        QStringLiteral("COM%1 \u2014 %2").arg(nPort).arg(QString::fromStdString(strPath));
    if (bPresent) {
        strText += PresentMark(language);
    }
    return strText;
}

void CPortSettingsPage::OnSetActive() {
    RefreshHeaderSubtitle();
    SetWizardButtons(PSWIZB_BACK | PSWIZB_NEXT);
}

void CPortSettingsPage::FillPortList(QComboBox* pCombo, int nMode, int& nPort) {
    const CSerialPortScan scan;
    const Language language = CurrentLanguage();
    for (int n = kFirstPort; n <= kLastPort; ++n) {
        const std::string strPath = m_pSettings->m_link.PortPath(nMode, n);
        const bool bPresent = scan.IsPresent(strPath);
        pCombo->addItem(PortEntryText(n, strPath, bPresent, language));
        if (bPresent) {
            QFont font = pCombo->font();
            font.setBold(true);
            pCombo->setItemData(pCombo->count() - 1, font, Qt::FontRole);
        }
    }
    if (nPort < kFirstPort || nPort > kLastPort) {
        nPort = kFirstPort;
    }
    pCombo->setCurrentIndex(nPort - kFirstPort);
    // The closed box grows to show the device path, as far as the page allows.
    const int nRoom = width() - pCombo->x();
    pCombo->resize(qMax(pCombo->width(), qMin(pCombo->sizeHint().width(), nRoom)),
                   pCombo->height());
}
