// SPDX-License-Identifier: MIT
#include "cli/views/CEventView.h"

#include <sys/stat.h>

#include <utility>

#include "cli/multi/PhaseNames.h"
#include "cli/multi/ReaderJobs.h"
#include "cli/views/FrontTexts.h"
#include "core/app/FailureDetail.h"
#include "core/app/PermissionHint.h"
#include "core/app/Title.h"
#include "core/base/ConnectMode.h"
#include "core/base/Messages.h"
#include "core/base/StatusCodes.h"

namespace {

// The status line's buffer, as the job formats it.
constexpr std::size_t kStatusLineSize = 200;

}  // namespace

StartEvent StartEventOf(const LoaderSettings& settings) {
    StartEvent start;
    start.strVersion = PackageVersion();
    start.nMode = settings.m_nConnectMode;
    start.nPort = settings.m_nSerialPortNum;
    // The rate applies to a serial connection only; the other modes report 0.
    start.nBitsPerSecond = settings.m_nConnectMode == CONNECT_SERIAL
                               ? BitsPerSecondFromIndex(settings.m_nBitsPerSecondIndex)
                               : 0;
    start.strFile = settings.m_strFilePath;
    return start;
}

// Matches the phase names as ChangePhase stores them, so a phase renamed there must be renamed
// here too, or its hint is lost.
std::string BusyReaderHint(const std::string& strPhase) {
    const bool bBusy = strPhase == "installing" || strPhase == "rebooting" ||
                       strPhase == "reformatting" || strPhase == "reconnecting";
    return bBusy ? std::string(FrontText(FrontTextId::ReaderMayBeBusy)) : std::string();
}

DoneEvent DoneEventOf(const LoaderSettings& settings, const ReaderStatus& finalStatus,
                      const std::string& strResult, const std::string& strBusyHint,
                      const std::string& strLogError, const RunVersions& versions) {
    DoneEvent done;
    done.nCode = settings.m_nExitCode;
    done.bOk = settings.m_nExitCode == RS_OK;
    done.strResult = strResult;
    // A successful run leaves the message and detail empty; strResult is passed on either way.
    if (!done.bOk) {
        done.strMessage = OutcomeMessage(done.nCode, finalStatus, strResult);
        done.strDetail = FailureDetail(settings, finalStatus);
        done.strHint = PermissionHint(settings.m_nConnectMode, settings.m_link.LastOpenErrno());
    }
    // Comes after the failure block so that it replaces the permission hint. It does not depend on
    // the exit code.
    if (!strBusyHint.empty()) {
        done.strHint = strBusyHint;
    }
    done.strLogError = strLogError;
    done.versions = versions;
    return done;
}

// The clock reading taken here is the zero point of every event's elapsed time. Settings and clock
// are held by reference, so both must outlive the view.
CEventView::CEventView(const LoaderSettings& settings, const IClock& clock)
    : m_settings(settings), m_clock(clock), m_nStartMs(clock.NowMs()) {}

void CEventView::SetSource(std::string strDevice, std::string strUsbPath) {
    m_strDevice = std::move(strDevice);
    m_strUsbPath = std::move(strUsbPath);
}

double CEventView::ElapsedS() const {
    return static_cast<double>(m_clock.NowMs() - m_nStartMs) / 1000.0;
}

// The event is taken by value, so the time and the reader's source can be stamped on this copy
// before the sinks see it. Sinks are called in the order they were added, through the member
// pointer that also fixes the event type. They are held as plain pointers and must stay alive as
// long as events are emitted.
template <typename Event>
void CEventView::Emit(void (IRunEventSink::*pMethod)(const Event&), Event event) {
    event.dElapsedS = ElapsedS();
    event.strDevice = m_strDevice;
    event.strUsbPath = m_strUsbPath;
    for (IRunEventSink* pSink : m_sinks) {
        (pSink->*pMethod)(event);
    }
}

void CEventView::EmitStart(StartEvent event) {
    Emit(&IRunEventSink::OnStart, std::move(event));
}

void CEventView::EmitDone(DoneEvent event) {
    Emit(&IRunEventSink::OnDone, std::move(event));
}

void CEventView::BeginRun() {
    m_strPhase.clear();
    m_nCurrent = m_nOverall = 0;
}

void CEventView::SetStatusLine(const std::string& strLine) {
    EmitIdentity(m_settings.m_readerInfo, strLine);
}

// Builds the line from the info passed in, not from the settings' reader info that SetStatusLine
// uses.
void CEventView::ReaderReconnected(const ReaderInfo& info) {
    char szLine[kStatusLineSize] = {};
    FormatStatusLine(m_settings.m_nConnectMode, info, szLine, sizeof szLine);
    EmitIdentity(info, szLine);
}

void CEventView::EmitIdentity(const ReaderInfo& info, const std::string& strLine) {
    IdentityEvent event;
    event.info = info;
    // The line starts with a line feed (it stands below a header title on the page).
    const std::size_t nStart = strLine.find_first_not_of('\n');
    // An empty line, or one of line feeds only, gives npos; substr would throw on that, so the
    // text becomes empty instead.
    event.strStatusLine = nStart == std::string::npos ? std::string() : strLine.substr(nStart);
    Emit(&IRunEventSink::OnIdentity, std::move(event));
}

void CEventView::SetStepText(const std::string& strText) {
    if (strText.empty()) {
        return;
    }
    // The event takes the phase already stored, so BeginStep or SetPhase has to come before the
    // step's text for the two to match.
    PhaseEvent event;
    event.strPhase = m_strPhase;
    event.strText = strText;
    event.strFile = m_strFile;
    Emit(&IRunEventSink::OnPhase, std::move(event));
}

void CEventView::SetCurrentProgress(int nPercent) {
    m_nCurrent = nPercent < 0 ? 0 : (nPercent > 100 ? 100 : nPercent);
    // Bytes sent are worked out from the percentage: a file of 2000 bytes at 50 % gives 1000.
    // Outside "sending" the percentage measures other work, so the count stays where it was, as it
    // does when the size is unknown (-1) or 0.
    if (m_strPhase == "sending" && m_nFileSize > 0) {
        m_nBytesSent = m_nFileSize * m_nCurrent / 100;
    }
}

void CEventView::SetOverallProgress(int nPercent) {
    m_nOverall = nPercent < 0 ? 0 : (nPercent > 100 ? 100 : nPercent);
}

// The hook runs before the event is filled in, so the event shows any state the hook changed. A
// progress event goes out at every pump, even when no percentage has moved.
void CEventView::PumpEvents() {
    if (m_fnPumpHook) {
        m_fnPumpHook();
    }
    ProgressEvent event;
    event.nCurrent = m_nCurrent;
    event.nOverall = m_nOverall;
    event.nBytesSent = m_nBytesSent;
    event.strFile = m_strFile;
    event.strPhase = m_strPhase;
    Emit(&IRunEventSink::OnProgress, std::move(event));
}

void CEventView::AddDownloadedFile(const std::string&) {}

// Only stored, with no event: ResultText and ResultOk hand it to the run.
void CEventView::ShowResult(const std::string& strText, bool bSuccess) {
    m_strResult = strText;
    m_bResultOk = bSuccess;
}

void CEventView::ShowFailureMessage(const std::string&) {}

void CEventView::EndCommandLineRun(int) {}

void CEventView::EnableBackAndFinish() {}

// Resets the per-file progress but keeps the overall percentage, which spans files. The size is -1
// when stat fails or the path is not a regular file, and SetCurrentProgress then counts no bytes.
FileEvent CEventView::BeginFileEvent(const std::string& strPath, const std::string& strName) {
    m_strFile = strName;
    m_nBytesSent = 0;
    m_nCurrent = 0;
    struct stat st {};
    m_nFileSize = ::stat(strPath.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? st.st_size : -1;

    FileEvent event;
    event.strName = strName;
    event.strPath = strPath;
    event.strKind = FileKindName(strName);
    event.nSize = m_nFileSize;
    return event;
}

void CEventView::BeginFile(const std::string& strPath, const std::string& strName,
                           const DownloadPlan& plan) {
    FileEvent event = BeginFileEvent(strPath, strName);
    for (int i = 0; i < plan.m_nCount; ++i) {
        event.plan.emplace_back(StepName(plan.m_steps[i]));
    }
    Emit(&IRunEventSink::OnFile, std::move(event));
}

// Sends the file event and its end back to back, so sinks see the same pair as for a downloaded
// file. The end carries a current percentage of 0, since BeginFileEvent has just reset it.
void CEventView::SkipFile(const std::string& strPath, const std::string& strName, int nVersion) {
    FileEvent event = BeginFileEvent(strPath, strName);
    event.plan.emplace_back("skipped");
    event.bSkipped = true;
    event.nVersion = nVersion;
    Emit(&IRunEventSink::OnFile, std::move(event));
    EmitFileDone(strName, true, true);
}

// The next phase depends on the current one as well as on the step, so the order of these calls
// matters.
void CEventView::BeginStep(DownloadStep eStep) {
    ChangePhase(PhaseAfterStep(m_strPhase, eStep));
}

void CEventView::SetPhase(int nPhase) {
    ChangePhase(PhaseAfterProgress(m_strPhase, nPhase));
}

// Repeated reports of the same phase stop at the comparison, so a reconnect is announced once
// however often SetPhase is called during it.
void CEventView::ChangePhase(const std::string& strPhase) {
    if (strPhase == m_strPhase) {
        return;
    }
    m_strPhase = strPhase;
    // Phases with a step text are announced with it (SetStepText); reconnecting has none.
    if (strPhase == "reconnecting") {
        PhaseEvent event;
        event.strPhase = strPhase;
        event.strFile = m_strFile;
        Emit(&IRunEventSink::OnPhase, std::move(event));
    }
}

void CEventView::EndFile(const std::string& strName, bool bOk) {
    EmitFileDone(strName, bOk, false);
}

void CEventView::EmitFileDone(const std::string& strName, bool bOk, bool bSkipped) {
    FileDoneEvent event;
    event.strName = strName;
    event.bOk = bOk;
    event.bSkipped = bSkipped;
    event.nCurrent = m_nCurrent;
    event.nOverall = m_nOverall;
    Emit(&IRunEventSink::OnFileDone, std::move(event));
    // Cleared after the event, so the next file's first step starts from no phase, and a run
    // cancelled between files gets no busy hint from the last one. m_strFile stays, so progress
    // events name this file until another begins.
    m_strPhase.clear();
}
