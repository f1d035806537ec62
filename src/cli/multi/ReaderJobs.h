// SPDX-License-Identifier: MIT
// Downloads into several readers at once (or plans the downloads): one job per reader on a
// thread of its own, each with its own settings record, link (transport, parser state, input
// report store), clock use, waits and package folder, bound to its reader by port path so that
// a reboot finds it again. A failure of one reader never stops the others.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cli/multi/ReaderRow.h"
#include "cli/output/RunEvents.h"
#include "core/app/LoaderSettings.h"
#include "core/base/Clock.h"
#include "core/base/Log.h"
#include "core/base/ReaderStatus.h"
#include "core/engine/job/DownloadView.h"
#include "core/engine/plan/PlanReport.h"
#include "core/transport/HidBackend.h"
#include "devices/ReaderDevice.h"

struct ReaderOutcome;

// A front end's part in one reader's job: a view that sees every call the job makes, told
// when the job starts and how it ended.
class IReaderJobFace {
public:
    virtual ~IReaderJobFace() = default;
    virtual IDownloadView& View() = 0;
    virtual void OnJobStart() = 0;
    // May add what the face knows to the outcome (its hint).
    virtual void OnJobEnd(ReaderOutcome& outcome, const ReaderStatus& finalStatus) = 0;
};

struct ReaderJobsSetup {
    std::vector<ReaderDevice> readers;  // in list order
    IDeviceDirectory* pDirectory = nullptr;
    IHidBackend* pHidBackend = nullptr;
    // The clock of reader n's link; the steady clock when unset.
    std::function<IClock&(std::size_t nIndex)> fnClock;
    // Fills reader n's fresh record as a single run would (stored settings, the command line,
    // the link's USB IDs and port mapping); the runner then binds its link to the reader.
    std::function<void(LoaderSettings& settings)> fnPrepare;
    // Makes what a front end adds to reader n's job (its events, a removal watch); none when
    // unset or when it makes none.
    std::function<std::unique_ptr<IReaderJobFace>(std::size_t nIndex, const ReaderDevice& reader,
                                                  LoaderSettings& settings)>
        fnMakeFace;
    // The user's private temporary folder (see DefaultTempFolder). Every job expands its
    // packages into a locked folder of its own below it. Empty: there is none.
    std::string strTempFolder;
    // Set (by Ctrl+C) to cancel every job at its next progress report.
    const std::atomic<bool>* pCancel = nullptr;
    // Asked where no progress report comes (before a job begins, while it waits for its
    // reader): true once a cancel was asked for (a signal). Unset: only pCancel counts.
    std::function<bool()> fnCancelAsked;
    // --wait: each job first waits up to this many seconds for its own reader to be there (a
    // port named as it is may appear later); 0: it opens at once.
    int nWaitSeconds = 0;
    // --fast-reconnect: each job's reboot and reformat waits end once its own reader is back,
    // found again by its port path and serial as every opening finds it; bProbe: asked for on
    // RS-232, where no return can be seen.
    bool bFastReconnect = false;
    bool bProbe = false;
    // --plan: each reader's job works out what its download would do (PlanDownload against the
    // reader itself) and sends nothing; the plan is in its outcome.
    bool bPlan = false;
    // With bPlan: makes the log (-v, --log-file) that reader n's plan writes into; none when
    // unset or when it makes none. A download's log goes through its face instead.
    std::function<std::unique_ptr<ILogSink>(const ReaderDevice& reader)> fnMakePlanLog;
};

struct ReaderOutcome {
    ReaderDevice device;
    std::int64_t nReaderId = 0;
    int nCode = 0;
    std::string strMessage;
    // The failure's detail line (see FailureDetail); empty on success or when there is none.
    std::string strDetail;
    // What to do about the outcome beyond its message (after a cancel in an install wait: the
    // reader may still be busy); empty when there is nothing.
    std::string strHint;
    RunVersions versions;  // the reader's versions before and after, and the firmware's
    // With bPlan: the reader's plan; its code and message are the outcome's.
    PlanReport plan;
};

// Runs the job of one reader (row nIndex) to its end on the calling thread; bCancel cancels it
// at its next progress report.
void RunReaderJob(const ReaderJobsSetup& setup, std::size_t nIndex, const ReaderDevice& reader,
                  IReaderEvents& events, const std::atomic<bool>& bCancel, ReaderOutcome& outcome);

// Runs every job to its end and returns the outcomes in list order.
std::vector<ReaderOutcome> RunReaderJobs(const ReaderJobsSetup& setup, IReaderEvents& events);

// What a reader's job ended with, in words: the outcome text the job showed on success, else the
// status message of its final status (the outcome text when the status has none).
std::string OutcomeMessage(int nCode, const ReaderStatus& finalStatus,
                           const std::string& strResult);

// The summary object of one reader's outcome, nElapsedS after the run started.
SummaryEvent SummaryEventOf(const ReaderOutcome& outcome, double dElapsedS);

// 0 when every reader succeeded, else the code of the first failed reader in list order.
int ReadersExitCode(const std::vector<ReaderOutcome>& outcomes);
