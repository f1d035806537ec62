// SPDX-License-Identifier: MIT
#include "support/WizardHarness.h"

#include <QAbstractButton>
#include <QElapsedTimer>
#include <QEvent>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <stdexcept>

#include "core/app/PersistedSettings.h"
#include "core/base/Catalogue.h"
#include "gui/CWizardOwnerWnd.h"
#include "gui/ResourceIds.h"
#include "gui/pages/CFileDownloadPage.h"
#include "gui/pages/CFileSelectPage.h"

namespace guitest {

// Drives a wizard sheet from a test against a simulated reader, with real Qt events but no real
// device, message box or user settings. The harness sets up a private store, a simulated bus and
// the link settings, then hands them to a sheet it opens itself or through Services() to one
// opened elsewhere. Bus changes go through the posted monitor to the sheet, and message boxes end
// up in the recorder. The page helpers act on the active sheet, so one must be open first; scripts
// for a modal sheet or a running download are armed before the call that starts it.
bool CPostedDeviceMonitor::Start(EventHandler fnHandler) {
    if (m_bUnavailable) {
        return false;
    }
    m_fnHandler = std::move(fnHandler);
    return true;
}

void CPostedDeviceMonitor::Post(int nEvent, std::string strNode) {
    // The zero-delay timer delivers from a later pass of the event loop, not inside the caller.
    // The handler is looked up at that moment, so an event posted before Start() still arrives if
    // Start() has run by then; otherwise it is dropped and not counted.
    QTimer::singleShot(0, [this, nEvent, strNode = std::move(strNode)] {
        if (m_fnHandler) {
            ++m_nDelivered;
            m_fnHandler(nEvent, strNode);
        }
    });
}

CMessageRecorder::CMessageRecorder() {
    SetMessageBoxHook([this](const QString& strCaption, const QString& strText) {
        m_records.push_back({strCaption, strText});
    });
}

CMessageRecorder::~CMessageRecorder() {
    // The hook captures this recorder, so it must not outlive it.
    SetMessageBoxHook(nullptr);
}

QStringList CMessageRecorder::Texts() const {
    QStringList texts;
    for (const MessageRecord& record : m_records) {
        texts.append(record.strText);
    }
    return texts;
}

CShownCounter::CShownCounter(QString strObjectName) : m_strObjectName(std::move(strObjectName)) {
    QApplication::instance()->installEventFilter(this);
}

CShownCounter::~CShownCounter() {
    QApplication::instance()->removeEventFilter(this);
}

bool CShownCounter::eventFilter(QObject* pObject, QEvent* pEvent) {
    // The application-wide filter sees the events of child widgets too; isWindow() keeps them out
    // of the count. The isWidgetType() test must come before the cast.
    if (pEvent->type() == QEvent::Show && pObject->objectName() == m_strObjectName &&
        pObject->isWidgetType() && static_cast<QWidget*>(pObject)->isWindow()) {
        ++m_nCount;
    }
    return false;
}

bool ProcessUntil(const std::function<bool()>& fnDone, int nTimeoutMs) {
    QElapsedTimer timer;
    timer.start();
    // The condition is tested before the time limit, so a result reached in the last pass still
    // counts, and one that already holds returns without handling events. The limit is real time,
    // not the virtual clock.
    while (!fnDone()) {
        if (timer.elapsed() > nTimeoutMs) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

void WhenWizardShown(std::function<void(CLoaderWizard&)> fnScript) {
    auto* pTimer = new QTimer;
    pTimer->setInterval(1);
    QObject::connect(pTimer, &QTimer::timeout, [pTimer, fnScript] {
        auto* pSheet = qobject_cast<CLoaderWizard*>(QApplication::activeModalWidget());
        if (pSheet == nullptr || !pSheet->isVisible()) {
            return;
        }
        // The script handles events itself, so a timer still running would start it a second time.
        // deleteLater() keeps this lambda and its captured script alive until the script has
        // returned.
        pTimer->stop();
        pTimer->deleteLater();
        fnScript(*pSheet);
    });
    pTimer->start();
}

SimReaderConfig CWizardHarness::ReaderDefaults() {
    SimReaderConfig config;
    config.m_nSourceId = 0x00C0FFEE;
    config.m_nFirstSequence = 0x10;
    return config;
}

CWizardHarness::CWizardHarness() {
    // A settings file of this session only, with nothing from the machine behind it.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                       QString::fromStdString(config / "user"));
    QSettings::setPath(QSettings::NativeFormat, QSettings::SystemScope,
                       QString::fromStdString(config / "system"));
    // QSettings::setPath does not affect existing QSettings objects, so the store is created after
    // both paths are set.
    pStore = std::make_unique<CQSettingsStore>();
    pSettings = std::make_unique<LoaderSettings>(bus, clock);
    pSettings->m_link.SetPortPathMapper(MakePortPathMapper(*pStore));
    adapter.PlugInto(bus);
    // The bus's plugs and unplugs (reboots too) reach the sheet like udev's events.
    bus.SetChangeListener([this](const HidDeviceEntry& entry, bool bArrived) {
        monitor.Post(bArrived ? DBT_DEVICEARRIVAL : DBT_DEVICEREMOVECOMPLETE, entry.strPath);
    });
}

CWizardHarness::~CWizardHarness() {
    // The sheet goes first, while the settings, store and monitor it was given still exist.
    CloseSheet();
    bus.SetChangeListener(nullptr);
    if (pServer) {
        pServer->Stop();
    }
}

void CWizardHarness::ServeOnPty() {
    pServer = std::make_unique<CSimPtyServer>(reader);
    std::string strError;
    if (!pServer->Open(&strError) || !pServer->Start()) {
        throw std::runtime_error("pseudo-terminal: " + strError);
    }
    // Both ports map to the same pseudo-terminal, so serial and virtual COM mode reach the same
    // simulated reader.
    for (int nPort : {kSerialPort, kVComPort}) {
        pStore->WriteString("Ports/COM" + std::to_string(nPort), pServer->SlavePath());
    }
}

WizardServices CWizardHarness::Services() {
    WizardServices services;
    services.pStore = pStore.get();
    services.pDeviceMonitor = &monitor;
    services.nReconnectTickMs = 1;
    return services;
}

CLoaderWizard& CWizardHarness::OpenSheet() {
    m_pSheet = std::make_unique<CLoaderWizard>(pSettings.get(), LoadWizardLogo(QString()), nullptr,
                                               Services());
    m_pActive = m_pSheet.get();
    m_pSheet->OnInitDialog();
    m_pSheet->show();
    QCoreApplication::processEvents();
    return *m_pSheet;
}

void CWizardHarness::CloseSheet() {
    if (m_pSheet) {
        m_pSheet->hide();
        // Cleared before the sheet is destroyed, so that a later walk sees null and opens a new
        // one.
        m_pActive = nullptr;
        m_pSheet.reset();
        QCoreApplication::processEvents();
    }
}

bool CWizardHarness::ButtonEnabled(QWizard::WizardButton which) const {
    QAbstractButton* pButton = m_pActive->button(which);
    return pButton->isVisible() && pButton->isEnabled();
}

bool CWizardHarness::Press(QWizard::WizardButton which) {
    if (!ButtonEnabled(which)) {
        return false;
    }
    m_pActive->button(which)->click();
    // True means the button was clicked, not that the page changed; callers check CurrentId() for
    // that.
    QCoreApplication::processEvents();
    return true;
}

QString CWizardHarness::Subtitle() const {
    return m_pActive->currentPage()->subTitle();
}

bool CWizardHarness::ChooseMode(int nMode) {
    // The radio buttons are named 1000 plus the mode: control1003 selects CONNECT_VCOM. The
    // connection mode page must be current, since Next() acts on the current page.
    auto* pButton = m_pActive->page(IDD_CONNECT_MODE)
                        ->findChild<QRadioButton*>(QStringLiteral("control%1").arg(1000 + nMode));
    pButton->click();
    return Next();
}

void CWizardHarness::WalkToReaderInfoOverSerial() {
    ServeOnPty();
    pSettings->m_nSerialPortNum = kSerialPort;
    if (m_pActive == nullptr) {
        OpenSheet();
    }
    // Serial needs a second Next, from the port page, which is where it connects; USB connects on
    // leaving the first page.
    if (!ChooseMode(CONNECT_SERIAL) || !Next() || CurrentId() != IDD_READER_INFO) {
        throw std::runtime_error("the wizard did not reach the reader configuration page");
    }
}

void CWizardHarness::WalkToFileSelect() {
    if (m_pActive == nullptr) {
        OpenSheet();
    }
    if (!ChooseMode(CONNECT_USB) || CurrentId() != IDD_READER_INFO || !Next() ||
        CurrentId() != IDD_FILE_SELECT) {
        throw std::runtime_error("the wizard did not reach the file selection page");
    }
}

void CWizardHarness::TypePath(const std::string& strPath) {
    auto* pEdit = m_pActive->page(IDD_FILE_SELECT)->findChild<QLineEdit*>();
    // Selecting the old text makes the first typed character replace it.
    pEdit->selectAll();
    QTest::keyClicks(pEdit, QString::fromStdString(strPath));
}

bool CWizardHarness::WaitForDownload() {
    auto* pPage = Page<CFileDownloadPage>(IDD_FILE_DOWNLOAD);
    // A page whose job has not started is not running either, so the Finish button is required as
    // well.
    return ProcessUntil(
        [pPage] { return !pPage->IsRunning() && (pPage->WizardButtons() & PSWIZB_FINISH) != 0; });
}

void CWizardHarness::DuringDownload(std::function<void()> fnCheck, int nPhase) {
    m_pDuringTimer = std::make_unique<QTimer>();
    m_pDuringTimer->setInterval(0);
    QObject::connect(m_pDuringTimer.get(), &QTimer::timeout, [this, fnCheck, nPhase] {
        auto* pPage = Page<CFileDownloadPage>(IDD_FILE_DOWNLOAD);
        // Phase 0 matches any phase of a running job.
        if (pPage == nullptr || !pPage->IsRunning() ||
            (nPhase != 0 && pPage->Job().m_nLastPhase != nPhase)) {
            return;
        }
        // Stopped before the check, which may handle events, so that it runs once per call.
        m_pDuringTimer->stop();
        fnCheck();
    });
    m_pDuringTimer->start();
}

std::string CWizardHarness::MakeFile(const std::string& strName, std::size_t nSize) {
    const std::string strPath = files / strName;
    enginetest::WriteFile(strPath, enginetest::Pattern(nSize));
    return strPath;
}

}  // namespace guitest
