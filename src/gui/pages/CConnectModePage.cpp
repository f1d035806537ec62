// SPDX-License-Identifier: MIT
#include "gui/pages/CConnectModePage.h"

#include <QRadioButton>

#include "core/base/Catalogue.h"
#include "gui/DialogTexts.h"
#include "gui/DialogUnits.h"
#include "gui/ResourceIds.h"

namespace {

constexpr int kFirstModeButton = static_cast<int>(IDC_USB_MODE) - static_cast<int>(CONNECT_USB);
constexpr int kHeaderTitle = 2;
// Below the three modes, across the page.
constexpr DialogRect kReaderInUseRect{19, 70, 290, 24};

}  // namespace

QString CConnectModePage::ReaderInUseText() const {
    if (m_pSettings->m_nConnectMode != CONNECT_USB) {
        return {};
    }
    const CReaderLink& link = m_pSettings->m_link;
    const std::vector<ReaderDevice> readers =
        m_pDirectory->List(CONNECT_USB, link.UsbVendorId(), link.UsbProductId());
    if (readers.size() < 2) {
        return {};
    }
    const Language language = CurrentLanguage();
    const std::string strNode = link.UsbNodeToOpen();
    QString strReader = QString::fromStdString(strNode);
    for (const ReaderDevice& reader : readers) {
        if (reader.strNode != strNode || reader.strPortPath.empty()) {
            continue;
        }
        strReader += InLanguage(language, " (USB port %1", " (USB-Anschluss %1", " (USB ポート %1")
                         .arg(QString::fromStdString(reader.strPortPath));
        if (!reader.strSerial.empty()) {
            strReader += InLanguage(language, ", serial %1", ", Seriennummer %1", "、シリアル %1")
                             .arg(QString::fromStdString(reader.strSerial));
        }
        strReader += QLatin1Char(')');
    }
    // The reader ID is known once this reader was opened (the wizard came back to this page).
    const std::int64_t nReaderId = m_pSettings->m_readerInfo.m_nSerialNumber;
    if (nReaderId != 0 && link.LastUsbNode() == strNode) {
        strReader += InLanguage(language, ", reader ID %1", ", Leser-ID %1", "、リーダー ID %1")
                         .arg(nReaderId);
    }
    return InLanguage(language, "%1 readers are attached; this one will be used: %2",
                      "%1 Lesegeräte sind angeschlossen; verwendet wird: %2",
                      "%1 台のリーダーが接続されています。使用するリーダー: %2")
        .arg(readers.size())
        .arg(strReader);
}

void CConnectModePage::SetDeviceDirectory(IDeviceDirectory* pDirectory) {
    m_pDirectory = pDirectory != nullptr ? pDirectory : &m_udevDirectory;
    ShowReaderInUse();
}

void CConnectModePage::ShowReaderInUse() {
    const QString strText = ReaderInUseText();
    m_pReaderInUse->setText(strText);
    m_pReaderInUse->setVisible(!strText.isEmpty());
}

CConnectModePage::CConnectModePage(LoaderSettings* pSettings, QWidget* pParent)
    : CWizardPage(IDD_CONNECT_MODE, pSettings, kHeaderTitle, true, pParent) {
    for (int nMode = CONNECT_USB; nMode <= CONNECT_VCOM; ++nMode) {
        auto* pButton = Control<QRadioButton>(kFirstModeButton + nMode);
        connect(pButton, &QRadioButton::clicked, this, [this, nMode] { OnModeButton(nMode); });
    }
    m_pReaderInUse = new QLabel(this);
    m_pReaderInUse->setObjectName(QStringLiteral("readerInUse"));
    m_pReaderInUse->setWordWrap(true);
    m_pReaderInUse->setGeometry(DialogUnits(font()).ToPixels(kReaderInUseRect));
    m_pReaderInUse->hide();
}

void CConnectModePage::OnModeButton(int nMode) {
    for (int nOther = CONNECT_USB; nOther <= CONNECT_VCOM; ++nOther) {
        Control<QRadioButton>(kFirstModeButton + nOther)->setChecked(nOther == nMode);
    }
    m_pSettings->m_nConnectMode = nMode;
    RefreshHeaderSubtitle();
    ShowReaderInUse();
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
    ShowReaderInUse();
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
