// SPDX-License-Identifier: MIT
#include "gui/pages/CFileDownloadPage.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <QWindow>
#include <cstdio>
#include <string>

#include "core/app/FailureDetail.h"
#include "core/base/ShownText.h"
#include "core/engine/files/FileKinds.h"
#include "gui/GuiResources.h"
#include "gui/MessageBox.h"
#include "gui/ResourceIds.h"
#include "gui/StatusText.h"

namespace {

constexpr int kHeaderTitle = 3;
constexpr int kReaderMayBeBusy = 303;
constexpr int kFileSent = 305;

}  // namespace

CFileDownloadPage::CFileDownloadPage(LoaderSettings* pSettings, QWidget* pParent)
    : CWizardPage(IDD_FILE_DOWNLOAD, pSettings, kHeaderTitle, true, pParent),
      m_job(*pSettings, *this, DefaultTempFolder()),
      m_stcResult(Control<QLabel>(IDC_RESULT_TEXT)),
      m_stcStepText(Control<QLabel>(IDC_STEP_TEXT)),
      m_prgOverall(Control<QProgressBar>(IDC_OVERALL_PROGRESS)),
      m_prgCurrent(Control<QProgressBar>(IDC_CURRENT_PROGRESS)),
      m_lstDownloaded(Control<QListWidget>(IDC_DOWNLOADED_FILES)),
      m_stcResultIcon(Control<QLabel>(IDC_RESULT_ICON)) {}

void CFileDownloadPage::OnInitDialog() {
    EnsureGuiResources();
    m_hIconSuccess = SvgIcon(QString::fromLatin1(kSuccessIconResource));
    m_hIconFailure = SvgIcon(QString::fromLatin1(kFailureIconResource));
}

namespace {

constexpr QSize kResultIconSize(20, 20);
constexpr int kOnScreenWaitMs = 500;

// Connecting blocks this thread for a second or more before the first progress report; let the
// window reach the screen first, so that it is not an empty frame meanwhile.
void WaitUntilOnScreen(QWidget& window) {
    QElapsedTimer timer;
    timer.start();
    while (window.isVisible() &&
           (window.windowHandle() == nullptr || !window.windowHandle()->isExposed()) &&
           timer.elapsed() < kOnScreenWaitMs) {
        QCoreApplication::processEvents();
        QThread::msleep(2);
    }
    QCoreApplication::processEvents();
}

}  // namespace

void CFileDownloadPage::OnSetActive() {
    m_lstDownloaded->setEnabled(false);
    m_stcStepText->clear();
    m_stcResult->clear();
    m_prgCurrent->setValue(0);
    m_prgOverall->setValue(0);
    m_lstDownloaded->clear();
    RefreshHeaderSubtitle();
    SetWizardButtons(PSWIZB_DISABLEDFINISH);
    m_pSettings->m_bFirmwareDownloaded = false;
    // The job starts once the page has been shown.
    QTimer::singleShot(0, this, [this] { OnStartDownload(); });
}

void CFileDownloadPage::OnCancel() {
    m_job.Cancel();
}

void CFileDownloadPage::EndRebootWaitsWhenBack() {
    m_bEndWaitsWhenBack = true;
}

void CFileDownloadPage::OnStartDownload() {
    if (m_bEndWaitsWhenBack) {
        // The link that this run reboots: the one the pages opened, or the command line's.
        const CReaderLink& link = m_pSettings->m_link;
        const bool bCommandLine = m_pSettings->m_bCommandLine;
        const int nMode = bCommandLine ? m_pSettings->m_nConnectMode : link.m_nMode;
        const int nPort = bCommandLine ? m_pSettings->m_nSerialPortNum : link.m_nPort;
        m_pReturnWatch = MakeReturnWatch(link, nMode, nPort, false);
        m_job.m_pReturnWatch = m_pReturnWatch.get();
    }
    // The window answers within a fraction of a second during the long waits too, not only at
    // their ticks (which are a second apart in the install wait), and inside the pauses of an
    // exchange (reply waits, the quiet time after an RS-232 block). Device events (the udev
    // monitor's socket) wait for the end of such a pause: a neighbour reader's plug must not
    // close the link in the middle of a command.
    CReaderLink& link = m_pSettings->m_link;
    link.SetWaitEventHook([this, &link] {
        QCoreApplication::processEvents(link.m_bInExchangePause ? QEventLoop::ExcludeSocketNotifiers
                                                                : QEventLoop::AllEvents);
        return !m_job.m_bCancel;
    });
    m_bRunning = true;
    m_job.OnStartDownload();
    m_bRunning = false;
    link.SetWaitEventHook({});
    emit DownloadFinished();
}

void CFileDownloadPage::BeginRun() {
    m_stcResultIcon->clear();
    m_lstDownloaded->setEnabled(true);
    WaitUntilOnScreen(*window());
    window()->repaint();
}

void CFileDownloadPage::SetStatusLine(const std::string& strLine) {
    setSubTitle(HeaderSubtitle(strLine));
}

void CFileDownloadPage::SetStepText(const std::string& strText) {
    m_stcStepText->setText(QString::fromStdString(strText));
}

void CFileDownloadPage::SetCurrentProgress(int nPercent) {
    m_prgCurrent->setValue(nPercent);
}

void CFileDownloadPage::SetOverallProgress(int nPercent) {
    m_prgOverall->setValue(nPercent);
    m_desktop.ShowProgress(nPercent);
}

void CFileDownloadPage::PumpEvents() {
    QCoreApplication::processEvents();
}

void CFileDownloadPage::AddDownloadedFile(const std::string& strName) {
    m_lstDownloaded->addItem(QString::fromStdString(EscapeControlCharacters(strName)));
    repaint();
}

void CFileDownloadPage::ShowResult(const std::string& strText, bool bSuccess) {
    // A cancel in the wait after a whole file: the reader has the file and may be installing it,
    // which "not downloaded" would hide from a user about to unplug it or send it again.
    const bool bSent =
        m_job.CancelledWhileReaderBusy() && !IsZipPackagePath(m_pSettings->m_strFilePath);
    m_stcResult->setText(bSent ? CatalogString(kFileSent) : QString::fromStdString(strText));
    // Drawn for the pixel ratio of the screen the page is on.
    const QIcon& icon = bSuccess ? m_hIconSuccess : m_hIconFailure;
    m_stcResultIcon->setPixmap(icon.pixmap(kResultIconSize, devicePixelRatioF()));
    m_desktop.ShowEnd(window(), m_stcResult->text(), bSuccess);
}

void CFileDownloadPage::ShowFailureMessage(const std::string& strMessage) {
    if (m_job.CancelledWhileReaderBusy()) {
        ShowMessageBox(window(), CatalogString(kReaderMayBeBusy));
    } else if (m_job.FinalStatus().m_nCode != RS_CANCELLED) {
        // The user who cancelled needs no box that says so before the wizard closes.
        ShowMessageBox(window(), QString::fromStdString(strMessage));
    }
}

void CFileDownloadPage::EndCommandLineRun(int nExitCode) {
    // A run from a script or a terminal also says on stderr how it ended and what went wrong.
    std::string strLines = m_stcResult->text().toStdString() + "\n";
    if (nExitCode != RS_OK) {
        const ReaderStatus& status = m_job.FinalStatus();
        strLines += FailureLines(*m_pSettings, status, FormatFinalMessage(status));
    }
    if (m_job.CancelledWhileReaderBusy()) {
        strLines += CatalogString(kReaderMayBeBusy).toStdString() + "\n";
    }
    std::fputs(strLines.c_str(), stderr);
    std::fflush(stderr);
    emit EndWizardRequested();
}

void CFileDownloadPage::EnableBackAndFinish() {
    SetWizardButtons(PSWIZB_BACK | PSWIZB_FINISH);
}
