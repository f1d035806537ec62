// SPDX-License-Identifier: MIT
#include "gui/pages/CPortSettingsPage.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QFont>
#include <QFontMetrics>
#include <QStyle>

#include "gui/DialogTexts.h"
#include "gui/SerialPortScan.h"

namespace {

constexpr int kFirstPort = 1;
constexpr int kLastPort = 100;

QString PresentMark(Language language) {
    return InLanguage(language, " (present)", " (vorhanden)", " (デバイスあり)");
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
    // Adapters come and go while the wizard runs: the marks are taken afresh on every visit.
    if (m_pPortCombo != nullptr) {
        UpdatePortEntries();
    }
    RefreshHeaderSubtitle();
    SetWizardButtons(PSWIZB_BACK | PSWIZB_NEXT);
}

void CPortSettingsPage::UpdatePortEntries() {
    const CSerialPortScan scan;
    const Language language = CurrentLanguage();
    QFont bold = m_pPortCombo->font();
    bold.setBold(true);
    int nWidestText = 0;
    for (int n = kFirstPort; n <= kLastPort; ++n) {
        const std::string strPath = m_pSettings->m_link.PortPath(m_nPortMode, n);
        const bool bPresent = scan.IsPresent(strPath);
        const int nItem = n - kFirstPort;
        m_pPortCombo->setItemText(nItem, PortEntryText(n, strPath, bPresent, language));
        m_pPortCombo->setItemData(nItem, bPresent ? QVariant(bold) : QVariant(), Qt::FontRole);
        const QFontMetrics metrics(bPresent ? bold : m_pPortCombo->font());
        nWidestText = qMax(nWidestText, metrics.horizontalAdvance(m_pPortCombo->itemText(nItem)));
    }
    // The dropped list is as wide as its widest entry (the bold ones are wider than the closed
    // box measures), so that no device path is elided.
    const int nPadding = 2 * QFontMetrics(bold).horizontalAdvance(QLatin1Char('M')) +
                         m_pPortCombo->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    m_pPortCombo->view()->setMinimumWidth(nWidestText + nPadding);
    FitPortBox();
}

void CPortSettingsPage::FitPortBox() {
    // The closed box grows to show the device path, as far as the page allows (a longer path is
    // shortened in the box). The page takes its final width only after it became current.
    const int nRoom = width() - m_pPortCombo->x();
    m_pPortCombo->resize(qMax(m_nTemplateBoxWidth, qMin(m_pPortCombo->sizeHint().width(), nRoom)),
                         m_pPortCombo->height());
}

void CPortSettingsPage::resizeEvent(QResizeEvent* pEvent) {
    CWizardPage::resizeEvent(pEvent);
    if (m_pPortCombo != nullptr) {
        FitPortBox();
    }
}

bool CPortSettingsPage::eventFilter(QObject* pObject, QEvent* pEvent) {
    if (pObject == m_pPortCombo && pEvent->type() == QEvent::Resize &&
        m_pPortCombo->geometry().right() >= width()) {
        FitPortBox();
    }
    return CWizardPage::eventFilter(pObject, pEvent);
}

void CPortSettingsPage::FillPortList(QComboBox* pCombo, int nMode, int& nPort) {
    // The entries' texts follow at activation, which comes right after.
    m_pPortCombo = pCombo;
    pCombo->installEventFilter(this);
    m_nTemplateBoxWidth = pCombo->width();
    // The box's wanted width follows the device paths as they change between visits.
    pCombo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    m_nPortMode = nMode;
    for (int n = kFirstPort; n <= kLastPort; ++n) {
        pCombo->addItem(QString());
    }
    if (nPort < kFirstPort || nPort > kLastPort) {
        nPort = kFirstPort;
    }
    pCombo->setCurrentIndex(nPort - kFirstPort);
}
