// SPDX-License-Identifier: MIT
#include "cli/multi/ReaderJobs.h"

#include <pthread.h>
#include <signal.h>

#include <thread>

#include "cli/multi/CReaderRowView.h"
#include "core/app/FailureDetail.h"
#include "core/base/StatusCodes.h"
#include "core/engine/job/CDownloadJob.h"
#include "core/engine/plan/Planner.h"
#include "core/engine/presence/ReaderWaits.h"
#include "devices/ReaderChoice.h"

namespace {

// Runs one thread per reader and collects a ReaderOutcome from each. A thread prepares its own
// settings and link, waits for its reader if asked, then either only plans or runs a CDownloadJob
// behind a CReaderRowView. Setup, sink and cancel flag are shared, while each thread writes only
// its own outcome. A cancel can come from the flag or from fnCancelAsked, and both are asked again
// before each stage.
bool Cancelled(const ReaderJobsSetup& setup, const std::atomic<bool>& bCancel) {
    return bCancel.load() || (setup.fnCancelAsked && setup.fnCancelAsked());
}

// --wait: until the reader that the link opens is there, the wait runs out or a cancel comes.
void WaitForOwnReader(const ReaderJobsSetup& setup, LoaderSettings& settings,
                      const std::atomic<bool>& bCancel) {
    if (setup.nWaitSeconds <= 0 || Cancelled(setup, bCancel)) {
        return;
    }
    const auto fnPresent =
        ReaderPresenceCheck(settings.m_link, settings.m_nConnectMode, settings.m_nSerialPortNum,
                            BitsPerSecondFromIndex(settings.m_nBitsPerSecondIndex));
    // A cancel ends the wait just as a present reader does, so the caller has to ask Cancelled
    // again afterwards.
    WaitForReader(settings.m_link.Clock(), setup.nWaitSeconds,
                  [&] { return Cancelled(setup, bCancel) || fnPresent(); }, {});
}

// A cancel leaves RS_CANCELLED in the plan without using the link. Code, message and reader number
// are copied out of the plan, so a planned outcome reads like a downloaded one.
void PlanOwnReader(const ReaderJobsSetup& setup, LoaderSettings& settings,
                   const std::atomic<bool>& bCancel, ReaderOutcome& outcome) {
    ReaderTimes times;
    times.bFastReconnect = setup.bFastReconnect;
    times.bProbe = setup.bProbe;
    if (Cancelled(setup, bCancel)) {
        outcome.plan.nCode = RS_CANCELLED;
    } else {
        const std::unique_ptr<ILogSink> pLog =
            setup.fnMakePlanLog ? setup.fnMakePlanLog(outcome.device) : nullptr;
        settings.m_link.SetLog(pLog.get());
        PlanDownload(settings, setup.strTempFolder, times, true, outcome.plan);
        // pLog is destroyed at the end of this block, so the link must let go of it first.
        settings.m_link.SetLog(nullptr);
    }
    outcome.nReaderId = outcome.plan.identity.m_nSerialNumber;
    outcome.nCode = outcome.plan.nCode;
    outcome.strMessage = outcome.plan.strMessage;
}

}  // namespace

// The signal mask applies to the calling thread and is not restored, so this suits a thread of its
// own, as RunReaderJobs gives it.
void RunReaderJob(const ReaderJobsSetup& setup, std::size_t nIndex, const ReaderDevice& reader,
                  IReaderEvents& events, const std::atomic<bool>& bCancel, ReaderOutcome& outcome) {
    // A resize of the terminal (SIGWINCH) is for the board's thread; here it would cut a device
    // wait short.
    sigset_t resize;
    sigemptyset(&resize);
    sigaddset(&resize, SIGWINCH);
    ::pthread_sigmask(SIG_BLOCK, &resize, nullptr);
    IClock& clock = setup.fnClock ? setup.fnClock(nIndex) : SteadyClock::Instance();
    LoaderSettings settings(*setup.pHidBackend, clock);
    if (setup.fnPrepare) {
        setup.fnPrepare(settings);
    }
    // Comes after fnPrepare, so that the prepared settings cannot replace the binding.
    BindLinkToReader(settings.m_link, *setup.pDirectory, reader);
    outcome.device = reader;
    WaitForOwnReader(setup, settings, bCancel);
    // Returns before a view exists, so a plan sends the sink no event, not even Finished.
    if (setup.bPlan) {
        PlanOwnReader(setup, settings, bCancel, outcome);
        return;
    }

    CReaderRowView view(nIndex, reader, settings, events, bCancel);
    CDownloadJob job(settings, view, setup.strTempFolder);
    // The job takes the view when it is built, so the view can learn of the job only now.
    view.Attach(job);
    std::unique_ptr<IReaderReturnWatch> pReturnWatch;
    if (setup.bFastReconnect) {
        pReturnWatch = MakeReturnWatch(settings.m_link, settings.m_nConnectMode,
                                       settings.m_nSerialPortNum, setup.bProbe);
        // The job gets a bare pointer; pReturnWatch owns the watch and keeps it alive while the
        // job runs.
        job.m_pReturnWatch = pReturnWatch.get();
    }
    std::unique_ptr<IReaderJobFace> pFace;
    if (setup.fnMakeFace) {
        pFace = setup.fnMakeFace(nIndex, reader, settings);
    }
    if (pFace) {
        // Joined before the job starts, so the face misses none of its calls.
        view.PassOnTo(&pFace->View());
        pFace->OnJobStart();
    }
    // Another reader's job took the cancel before this one began (or it came while this one
    // waited for its reader): this one opens nothing.
    if (Cancelled(setup, bCancel)) {
        job.Cancel();
    }
    // Runs after a cancel too, so that the outcome, the face's end and the Finished event still
    // come about in the usual way.
    job.OnStartDownload();

    outcome.nReaderId = view.Row().nReaderId;
    outcome.nCode = settings.m_nExitCode;
    outcome.strMessage = OutcomeMessage(outcome.nCode, job.FinalStatus(), view.ResultText());
    if (outcome.nCode != RS_OK) {
        outcome.strDetail = FailureDetail(settings, job.FinalStatus());
    }
    outcome.versions = job.Versions();
    // Replaces the message set above, so it has to come after it.
    if (outcome.nCode == RS_OK && outcome.versions.NothingToDo()) {
        outcome.strMessage = NothingToDoText();
    }
    if (pFace) {
        // The face hears of the end first; Finished is the row's last event.
        pFace->OnJobEnd(outcome, job.FinalStatus());
    }
    view.Finish(outcome.nCode, outcome.strMessage);
}

std::vector<ReaderOutcome> RunReaderJobs(const ReaderJobsSetup& setup, IReaderEvents& events) {
    // Static, so the reference to it stays valid for every thread when the setup has no flag.
    static const std::atomic<bool> kNeverCancelled{false};
    const std::atomic<bool>& bCancel = setup.pCancel != nullptr ? *setup.pCancel : kNeverCancelled;
    // Has its full size before the first thread starts, since each thread holds a reference to its
    // element.
    std::vector<ReaderOutcome> outcomes(setup.readers.size());
    std::vector<std::thread> threads;
    threads.reserve(setup.readers.size());
    for (std::size_t i = 0; i < setup.readers.size(); ++i) {
        threads.emplace_back(RunReaderJob, std::cref(setup), i, std::cref(setup.readers[i]),
                             std::ref(events), std::cref(bCancel), std::ref(outcomes[i]));
    }
    // All threads are awaited, so one reader's failure does not end the others' jobs.
    for (std::thread& thread : threads) {
        thread.join();
    }
    return outcomes;
}

std::string OutcomeMessage(int nCode, const ReaderStatus& finalStatus,
                           const std::string& strResult) {
    // A failure shows the final status text and falls back to the job's result text when that is
    // empty.
    const std::string strMessage = nCode == RS_OK ? strResult : FormatFinalMessage(finalStatus);
    return strMessage.empty() ? strResult : strMessage;
}

SummaryEvent SummaryEventOf(const ReaderOutcome& outcome, double dElapsedS) {
    SummaryEvent summary;
    summary.dElapsedS = dElapsedS;
    summary.strDevice = outcome.device.strNode;
    summary.strUsbPath = outcome.device.strPortPath;
    summary.nReaderId = outcome.nReaderId;
    summary.nCode = outcome.nCode;
    summary.bOk = outcome.nCode == RS_OK;
    summary.strMessage = outcome.strMessage;
    summary.versions = outcome.versions;
    return summary;
}

// Takes the first failure in the order of the readers, not in time: success, 5 and 7 give 5. An
// empty list counts as success.
int ReadersExitCode(const std::vector<ReaderOutcome>& outcomes) {
    for (const ReaderOutcome& outcome : outcomes) {
        if (outcome.nCode != RS_OK) {
            return outcome.nCode;
        }
    }
    return RS_OK;
}
