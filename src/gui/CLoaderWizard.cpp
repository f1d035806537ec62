// SPDX-License-Identifier: MIT
#include "gui/CLoaderWizard.h"

#include <QAbstractButton>
#include <QImage>
#include <QLabel>
#include <QLayout>
#include <QPainter>
#include <QResizeEvent>
#include <QTimer>
#include <QtMath>

#include "core/app/PersistedSettings.h"
#include "core/base/ConnectMode.h"
#include "gui/ButtonTexts.h"
#include "gui/DialogControls.h"
#include "gui/MessageBox.h"
#include "gui/ResourceIds.h"
#include "gui/StatusText.h"
#include "gui/pages/CConnectModePage.h"
#include "gui/pages/CFileDownloadPage.h"
#include "gui/pages/CFileSelectPage.h"
#include "gui/pages/CReaderInfoPage.h"
#include "gui/pages/CSerialSettingsPage.h"
#include "gui/pages/CVComSettingsPage.h"

namespace {

constexpr int kProductName = 58;
constexpr int kNoNotifications = 75;
constexpr int kNoReconnect = 76;

// On USB an event counts only for the device the link holds: while the link is open on a node,
// another reader with the same IDs (on the same hub, say) comes and goes without touching it.
// Once the link is closed, or in the serial modes, every event counts.
bool ConcernsTheLink(const CReaderLink& link, const std::string& strNode) {
    const std::string& strHeld = link.OpenUsbNode();
    return link.m_nMode != CONNECT_USB || !link.m_bOpen || strNode.empty() || strHeld.empty() ||
           strNode == strHeld;
}

}  // namespace

CLoaderWizard::CLoaderWizard(LoaderSettings* pSettings, const QPixmap& logo, QWidget* pParent,
                             const WizardServices& services)
    : QWizard(pParent), m_pSettings(pSettings), m_logo(logo), m_services(services) {
    setObjectName(QStringLiteral("loaderWizard"));
    setWizardStyle(QWizard::ModernStyle);
    setFont(DialogFont(CurrentLanguage()));
    setOption(QWizard::HaveHelpButton, false);
    SetWizardButtonTexts(*this, CurrentLanguage());
    setWindowTitle(CatalogString(kProductName));
    ReserveLogoRoom();

    if (!pSettings->m_bCommandLine) {
        m_pageConnectMode = new CConnectModePage(pSettings);
        m_pageConnectMode->SetDeviceDirectory(services.pDirectory);
        m_pageSerialSettings = new CSerialSettingsPage(pSettings);
        m_pageVComSettings = new CVComSettingsPage(pSettings);
        m_pageReaderInfo = new CReaderInfoPage(pSettings);
        m_pageFileSelect = new CFileSelectPage(pSettings, services.pStore);
        for (CWizardPage* pPage : std::initializer_list<CWizardPage*>{
                 m_pageConnectMode, m_pageSerialSettings, m_pageVComSettings, m_pageReaderInfo,
                 m_pageFileSelect}) {
            AddPage(pPage);
        }
    }
    m_pageFileDownload = new CFileDownloadPage(pSettings);
    if (services.pStore != nullptr && ReadFastReconnect(*services.pStore)) {
        m_pageFileDownload->EndRebootWaitsWhenBack();
    }
    AddPage(m_pageFileDownload);
    connect(m_pageFileDownload, &CFileDownloadPage::DownloadFinished, this,
            &CLoaderWizard::OnDownloadFinished);
    connect(m_pageFileDownload, &CFileDownloadPage::EndWizardRequested, this, [this] {
        m_nEndResult = 0;
        done(0);
    });
    connect(this, &QWizard::currentIdChanged, this, &CLoaderWizard::OnCurrentIdChanged);
}

CLoaderWizard::~CLoaderWizard() {
    if (m_pMonitor != nullptr) {
        m_pMonitor->Stop();
    }
}

void CLoaderWizard::ReserveLogoRoom() {
    // The logo lies behind the header's titles; an empty logo pixmap as wide as the logo's mark
    // keeps the title and the subtitle left of it (they wrap instead of running into it).
    // The mark starts at the first column that differs from the logo's left edge; a logo that
    // is a picture throughout still leaves the titles half the header.
    if (m_logo.isNull()) {
        return;
    }
    const QImage image = m_logo.toImage();
    const QColor background = image.pixelColor(0, 0);
    int nMarkStart = image.width();
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < nMarkStart; ++x) {
            if (image.pixelColor(x, y) != background) {
                nMarkStart = x;
                break;
            }
        }
    }
    const int nMarkWidth = qMin(image.width() - nMarkStart, image.width() / 2);
    const int nWidth = qCeil(nMarkWidth / m_logo.devicePixelRatio());
    if (nWidth > 0) {
        m_logoRoom = QPixmap(nWidth, 1);
        m_logoRoom.fill(Qt::transparent);
        setPixmap(QWizard::LogoPixmap, m_logoRoom);
    }
}

void CLoaderWizard::AddPage(CWizardPage* pPage) {
    setPage(pPage->DialogId(), pPage);
    connect(pPage, &CWizardPage::WizardButtonsChanged, this,
            [this, pPage](int nFlags) { OnWizardButtonsChanged(pPage, nFlags); });
}

CWizardPage* CLoaderWizard::Page(int nId) const {
    return qobject_cast<CWizardPage*>(page(nId));
}

int CLoaderWizard::RunModal() {
    OnInitDialog();
    const int nResult = exec();
    return nResult == QDialog::Accepted ? ID_WIZFINISH : m_nEndResult;
}

void CLoaderWizard::OnInitDialog() {
    if (!RegisterForDeviceNotifications()) {
        ShowMessageBox(this, CatalogString(kNoNotifications));
    }
}

bool CLoaderWizard::RegisterForDeviceNotifications() {
    m_pMonitor = m_services.pDeviceMonitor;
    if (m_pMonitor == nullptr) {
        m_pOwnMonitor = CreateUdevDeviceMonitor(m_services.usbIds);
        m_pMonitor = m_pOwnMonitor.get();
    }
    return m_pMonitor->Start(
        [this](int nEvent, const std::string& strNode) { OnDeviceChange(nEvent, strNode); });
}

void CLoaderWizard::OnDeviceChange(int nEvent, const std::string& strNode) {
    ReaderStatus status;
    CReaderLink& link = m_pSettings->m_link;
    if (!ConcernsTheLink(link, strNode)) {
        return;
    }
    if (nEvent == DBT_DEVICEARRIVAL) {
        // A further arrival during the wait is covered by the reopen that follows it.
        if (m_bReconnectWaitRunning) {
            return;
        }
        if (!link.m_bWaiting) {
            RunReconnectWait();
        }
        if (link.MarkClosed(status, true)) {
            ReaderInfo info;
            if (link.ReadReaderInfo(&info)) {
                m_pSettings->m_readerInfo = info;
            }
        }
        // No mode yet (the connection mode page is showing): nothing to reopen, no failure.
        if (status.m_nCode == RS_BAD_CONNECT_MODE) {
            status.m_nCode = RS_OK;
        }
    } else if (nEvent == DBT_DEVICEREMOVECOMPLETE) {
        link.MarkClosed(status, false);
    }

    if (status.m_nCode != RS_OK) {
        ShowMessageBox(this, OpenFailureText(status, link, link.m_nMode));
        ShowMessageBox(this, CatalogString(kNoReconnect));
        return;
    }
    if (auto* pPage = Page(currentId())) {
        pPage->RefreshHeaderSubtitle();
    }
}

void CLoaderWizard::RunReconnectWait() {
    m_bReconnectWaitRunning = true;
    // Over the wizard, not wherever the desktop puts a window without an owner.
    CReconnectDlg dialog(this, m_services.nReconnectTickMs);
    dialog.exec();
    m_bReconnectWaitRunning = false;
}

void CLoaderWizard::OnCurrentIdChanged(int nId) {
    CWizardPage* pPage = Page(nId);
    if (pPage == nullptr || m_bClosing) {
        return;
    }
    const QString strPageTitle = pPage->PageTitle();
    setWindowTitle(strPageTitle.isEmpty() ? CatalogString(kProductName) : strPageTitle);
    pPage->Activate();
    FocusFirstControl(*pPage);
}

void CLoaderWizard::FocusFirstControl(CWizardPage& page) {
    // The focus goes to the page's first control that can take it; a page without one gives it
    // to the button that goes on, or to Cancel while nothing else can be pressed.
    QWidget* pFocus = focusWidget();
    if (pFocus != nullptr && page.isAncestorOf(pFocus) && pFocus->isVisible() &&
        pFocus->isEnabled()) {
        return;
    }
    for (QWidget* pWidget = page.nextInFocusChain(); pWidget != &page;
         pWidget = pWidget->nextInFocusChain()) {
        if (page.isAncestorOf(pWidget) && pWidget->isEnabled() && pWidget->isVisibleTo(&page) &&
            (pWidget->focusPolicy() & Qt::TabFocus) != 0) {
            pWidget->setFocus(Qt::TabFocusReason);
            return;
        }
    }
    for (QWizard::WizardButton which :
         {QWizard::NextButton, QWizard::FinishButton, QWizard::CancelButton}) {
        QAbstractButton* pButton = button(which);
        if (pButton != nullptr && pButton->isVisible() && pButton->isEnabled()) {
            pButton->setFocus(Qt::TabFocusReason);
            return;
        }
    }
}

void CLoaderWizard::OnWizardButtonsChanged(CWizardPage* pPage, int nFlags) {
    if (pPage == currentPage()) {
        // Back is only disabled on the last page, while the download runs.
        setOption(QWizard::DisabledBackButtonOnLastPage, (nFlags & PSWIZB_BACK) == 0);
    }
}

void CLoaderWizard::reject() {
    for (int nId : pageIds()) {
        Page(nId)->OnCancel();
    }
    // A running download first stops at its next progress report; the sheet closes after it.
    if (m_pageFileDownload->IsRunning()) {
        m_bCancelPending = true;
        return;
    }
    m_nEndResult = IDCANCEL;
    QWizard::reject();
}

void CLoaderWizard::OnDownloadFinished() {
    if (m_bCancelPending) {
        m_bCancelPending = false;
        m_nEndResult = IDCANCEL;
        QWizard::reject();
    }
}

void CLoaderWizard::done(int nResult) {
    // Closing runs QWizard's page clean-up, which is no Back.
    if (nResult == QDialog::Rejected) {
        m_bClosing = true;
    }
    QWizard::done(nResult);
}

void CLoaderWizard::resizeEvent(QResizeEvent* pEvent) {
    QWizard::resizeEvent(pEvent);
    UpdateBanner();
}

bool CLoaderWizard::eventFilter(QObject* pObject, QEvent* pEvent) {
    // A new subtitle may take another line: the header grows with it.
    if (pEvent->type() == QEvent::LayoutRequest && pObject == HeaderWidget()) {
        QTimer::singleShot(0, this, [this] { UpdateBanner(); });
    }
    return QWizard::eventFilter(pObject, pEvent);
}

void CLoaderWizard::UpdateBanner() {
    // The header's banner is a band as wide as the window in the colour of the logo's left
    // edge; the logo stands at its right end, the titles on its left. QWizard sizes the header
    // by the banner's device pixels, so the banner stays at ratio 1 and the logo, drawn at the
    // screen's pixel ratio, is a label of its own on the header. Where the header cannot be
    // found, the logo is painted into the banner.
    if (m_logo.isNull()) {
        return;
    }
    const QSize logoSize = m_logo.deviceIndependentSize().toSize();
    QWidget* pHeader = HeaderWidget();
    // A row taller than the logo, or as tall as the titles when a long subtitle wraps. At a
    // pixel ratio above 1 the header's line below is drawn from half a pixel higher up, where
    // a logo that reached it would cover its top; the extra row repeats the logo's last one.
    const int nLogoRows = logoSize.height() + 1;
    int nHeight = nLogoRows;
    if (pHeader != nullptr && pHeader->layout() != nullptr) {
        nHeight = qMax(nHeight, pHeader->layout()->totalHeightForWidth(width()));
    }
    if (m_bannerSize == QSize(width(), nHeight)) {
        return;
    }
    m_bannerSize = QSize(width(), nHeight);
    QPixmap banner(m_bannerSize);
    banner.fill(m_logo.toImage().pixelColor(0, 0));
    {
        QPainter painter(&banner);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        if (pHeader == nullptr) {
            painter.drawPixmap(QRect(QPoint(width() - logoSize.width(), 0), logoSize), m_logo);
        }
        if (nHeight == nLogoRows) {
            const QRect lastRow(0, m_logo.height() - 1, m_logo.width(), 1);
            painter.drawPixmap(
                QRect(width() - logoSize.width(), logoSize.height(), logoSize.width(), 1), m_logo,
                lastRow);
        }
    }
    setPixmap(QWizard::BannerPixmap, banner);
    if (pHeader != nullptr) {
        if (m_pLogoLabel == nullptr) {
            m_pLogoLabel = new QLabel(pHeader);
            m_pLogoLabel->setObjectName(QStringLiteral("headerLogo"));
            m_pLogoLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
            m_pLogoLabel->setPixmap(m_logo);
            pHeader->installEventFilter(this);
        }
        m_pLogoLabel->setGeometry(QRect(QPoint(width() - logoSize.width(), 0), logoSize));
        // Beneath the header's titles, which the reserved logo room keeps left of the mark.
        m_pLogoLabel->lower();
        m_pLogoLabel->show();
    }
}

QWidget* CLoaderWizard::HeaderWidget() const {
    // The header is the parent of the label that shows the reserved logo room.
    if (m_logoRoom.isNull()) {
        return nullptr;
    }
    for (QLabel* pLabel : findChildren<QLabel*>()) {
        if (pLabel != m_pLogoLabel && pLabel->pixmap().cacheKey() == m_logoRoom.cacheKey()) {
            return pLabel->parentWidget();
        }
    }
    return nullptr;
}

void CLoaderWizard::cleanupPage(int nId) {
    if (!m_bClosing) {
        if (CWizardPage* pPage = Page(nId)) {
            pPage->OnWizardBack();
        }
    }
}
