// SPDX-License-Identifier: MIT
#include "cli/multi/CReaderRowView.h"

#include <algorithm>

#include "cli/multi/PhaseNames.h"

// Keeps one reader's row in step with its download job by taking the job's view calls. Each
// override first forwards to m_pNext, when one is set, and some then change the row. Identity,
// step text and stage raise an event only when they change, while percentages wait for PumpEvents,
// which also polls the cancel flag. Settings, sink and flag are held by reference and must outlive
// the view; Attach must come before the job runs, or a cancel reaches nothing.
CReaderRowView::CReaderRowView(std::size_t nIndex, const ReaderDevice& device,
                               const LoaderSettings& settings, IReaderEvents& events,
                               const std::atomic<bool>& bCancel)
    : m_nIndex(nIndex), m_settings(settings), m_events(events), m_bCancel(bCancel) {
    m_row.device = device;
}

// Fills in the end state before the event, so the sink sees the finished row. The call is not
// passed on to m_pNext.
void CReaderRowView::Finish(int nCode, const std::string& strMessage) {
    m_row.bDone = true;
    m_row.nCode = nCode;
    m_row.strMessage = strMessage;
    m_row.strPhase.clear();
    Emit(ReaderEvent::Finished);
}

void CReaderRowView::BeginRun() {
    if (m_pNext != nullptr) {
        m_pNext->BeginRun();
    }
}

// The job sets the status line once it knows the reader's identity.
void CReaderRowView::SetStatusLine(const std::string& strLine) {
    if (m_pNext != nullptr) {
        m_pNext->SetStatusLine(strLine);
    }
    // The number is read from the settings because the call brings only text. Zero counts as not
    // known yet, and the same number again raises no event.
    const std::int64_t nId = m_settings.m_readerInfo.m_nSerialNumber;
    if (nId != 0 && nId != m_row.nReaderId) {
        m_row.nReaderId = nId;
        Emit(ReaderEvent::Identified);
    }
}

void CReaderRowView::SetStepText(const std::string& strText) {
    if (m_pNext != nullptr) {
        m_pNext->SetStepText(strText);
    }
    // The file name is taken first so that the Phase event already carries it; a new name alone
    // raises no event.
    if (m_pJob != nullptr) {
        m_row.strFile = m_pJob->m_strFileName;
    }
    if (strText != m_row.strPhase) {
        m_row.strPhase = strText;
        Emit(ReaderEvent::Phase);
    }
}

void CReaderRowView::SetCurrentProgress(int nPercent) {
    if (m_pNext != nullptr) {
        m_pNext->SetCurrentProgress(nPercent);
    }
    // Only stored here, with 104 kept as 100 and -3 as 0.
    m_row.nCurrent = std::clamp(nPercent, 0, 100);
}

void CReaderRowView::SetOverallProgress(int nPercent) {
    if (m_pNext != nullptr) {
        m_pNext->SetOverallProgress(nPercent);
    }
    m_row.nOverall = std::clamp(nPercent, 0, 100);
}

void CReaderRowView::PumpEvents() {
    if (m_pNext != nullptr) {
        m_pNext->PumpEvents();
    }
    // The flag stays set, so Cancel may be called again at later pumps.
    if (m_bCancel.load() && m_pJob != nullptr) {
        m_pJob->Cancel();
    }
    // Changes between two pumps become one event: 10, 11 and 12 before a pump are shown once, as
    // 12.
    if (m_row.nCurrent != m_nShownCurrent || m_row.nOverall != m_nShownOverall) {
        m_nShownCurrent = m_row.nCurrent;
        m_nShownOverall = m_row.nOverall;
        Emit(ReaderEvent::Progress);
    }
}

void CReaderRowView::AddDownloadedFile(const std::string& strName) {
    if (m_pNext != nullptr) {
        m_pNext->AddDownloadedFile(strName);
    }
    m_row.strFile = strName;
    Emit(ReaderEvent::FileDone);
}

void CReaderRowView::BeginFile(const std::string& strPath, const std::string& strName,
                               const DownloadPlan& plan) {
    if (m_pNext != nullptr) {
        m_pNext->BeginFile(strPath, strName, plan);
    }
}

void CReaderRowView::BeginStep(DownloadStep eStep) {
    if (m_pNext != nullptr) {
        m_pNext->BeginStep(eStep);
    }
    // The stage is also an input: "storing" set here keeps a later installing report in SetPhase
    // from replacing it.
    SetStage(PhaseAfterStep(m_row.strStage, eStep));
}

void CReaderRowView::SetPhase(int nPhase) {
    if (m_pNext != nullptr) {
        m_pNext->SetPhase(nPhase);
    }
    SetStage(PhaseAfterProgress(m_row.strStage, nPhase));
}

void CReaderRowView::ReaderReconnected(const ReaderInfo& info) {
    if (m_pNext != nullptr) {
        m_pNext->ReaderReconnected(info);
    }
}

void CReaderRowView::SkipFile(const std::string& strPath, const std::string& strName,
                              int nVersion) {
    if (m_pNext != nullptr) {
        m_pNext->SkipFile(strPath, strName, nVersion);
    }
}

void CReaderRowView::EndFile(const std::string& strName, bool bOk) {
    if (m_pNext != nullptr) {
        m_pNext->EndFile(strName, bOk);
    }
}

void CReaderRowView::ShowResult(const std::string& strText, bool bSuccess) {
    if (m_pNext != nullptr) {
        m_pNext->ShowResult(strText, bSuccess);
    }
    // Kept for RunReaderJob, which reads it after the job has returned.
    m_strResultText = strText;
}

void CReaderRowView::ShowFailureMessage(const std::string& strMessage) {
    if (m_pNext != nullptr) {
        m_pNext->ShowFailureMessage(strMessage);
    }
}

void CReaderRowView::EndCommandLineRun(int nExitCode) {
    if (m_pNext != nullptr) {
        m_pNext->EndCommandLineRun(nExitCode);
    }
}

void CReaderRowView::EnableBackAndFinish() {
    if (m_pNext != nullptr) {
        m_pNext->EnableBackAndFinish();
    }
}

void CReaderRowView::SetStage(const std::string& strStage) {
    if (strStage != m_row.strStage) {
        m_row.strStage = strStage;
        Emit(ReaderEvent::Stage);
    }
}

// RunReaderJobs gives one sink to all its threads, so OnReaderEvent can be entered for several
// readers at once.
void CReaderRowView::Emit(ReaderEvent event) {
    m_events.OnReaderEvent(m_nIndex, event, m_row);
}
