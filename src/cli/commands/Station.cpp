// SPDX-License-Identifier: MIT
#include "cli/commands/Station.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "cli/multi/ReaderIdentity.h"
#include "cli/multi/ReaderJobs.h"
#include "cli/multi/ReaderSetup.h"
#include "cli/options/LinuxOptions.h"
#include "cli/options/TerminalUsage.h"
#include "cli/output/JsonEventSink.h"
#include "cli/output/OutputStream.h"
#include "cli/output/RunLog.h"
#include "cli/process/Signals.h"
#include "cli/station/ArrivalWatch.h"
#include "cli/station/StationBoard.h"
#include "cli/station/StationJobFace.h"
#include "cli/station/StationJournal.h"
#include "cli/station/StationSlots.h"
#include "cli/views/TerminalView.h"
#include "core/app/CommandLine.h"
#include "core/app/LoaderSettings.h"
#include "core/app/PersistedSettings.h"
#include "core/base/ConnectMode.h"
#include "core/base/Sha256.h"
#include "core/base/StatusCodes.h"
#include "core/engine/job/CDownloadJob.h"
#include "core/transport/hidapi/HidapiBackend.h"
#include "devices/UdevDirectory.h"
#include "settings/CQSettingsStore.h"

namespace {

// How long the station waits for an event before it looks at the readers anyway.
constexpr int kLookIntervalMs = 500;

// One reader's run: its thread and what that thread shares with the station. The object lives on
// the heap and is not moved, because the thread and shared.pCancel hold pointers to it.
// bAlreadyDone and outcome are plain fields: the thread writes them and the station reads them
// only after join().
struct StationJob {
    std::thread thread;
    std::atomic<bool> bCancel{false};
    std::atomic<bool> bEnded{false};
    ReaderFaceShared shared;
    bool bAlreadyDone = false;
    ReaderOutcome outcome;
};

// What the jobs share with the station's own thread.
struct StationState {
    // Guards the records and the counters; jobs read the records and append to them while the
    // station's thread counts them for the header.
    std::mutex mutex;
    std::vector<JournalRecord> records;  // the journal's and this session's
    std::size_t nDone = 0;
    std::size_t nAlreadyDone = 0;
    std::size_t nFailed = 0;
};

// gethostname may leave a name that was cut short without its terminating zero; the zeroed array
// and the size of 255 keep one in the last byte. A failure gives an empty name.
std::string HostName() {
    char szHost[256] = {};
    return ::gethostname(szHost, sizeof szHost - 1) == 0 ? szHost : "";
}

std::vector<std::string> HeaderLines(const std::string& strPackage, const std::string& strSha256,
                                     StationState& state, std::size_t nRunning) {
    std::lock_guard lock(state.mutex);
    // The first ten characters of a journal time are its date, so a prefix test finds today's
    // records, those of earlier sessions included. The day is read anew at each call.
    const std::string strToday = JournalTimeNow().substr(0, 10);
    std::size_t nDoneToday = 0;
    std::size_t nFailedToday = 0;
    for (const JournalRecord& record : state.records) {
        if (record.strTime.starts_with(strToday)) {
            nDoneToday += record.strOutcome == "done" ? 1 : 0;
            nFailedToday += record.strOutcome == "done" ? 0 : 1;
        }
    }
    // The session line counts ended jobs and the journal line counts records: a reader found
    // already done adds one to nAlreadyDone but no record.
    return {
        "Package: " + strPackage + "  sha256 " + strSha256,
        "This session: " + std::to_string(state.nDone) + " done, " +
            std::to_string(state.nAlreadyDone) + " already done, " + std::to_string(state.nFailed) +
            " failed, " + std::to_string(nRunning) + " in progress",
        "Journal: " + std::to_string(nDoneToday) + " done today, " + std::to_string(nFailedToday) +
            " failed today, " + std::to_string(state.records.size()) + " records"};
}

std::string FailedText(const ReaderOutcome& outcome) {
    return kFailedWord + std::to_string(outcome.nCode) + "): " + outcome.strMessage;
}

}  // namespace

// Checks the options, package and journal before any job starts, then loops on one thread that
// alone uses the slots and the job map, while each reader's work runs in its own thread. Job
// threads report back through bEnded and watch.Wake(). They refer to locals of this function, so
// each one must be joined before it returns.
int RunStation(const TerminalCommand& command) {
    const int argc = command.argc;
    char** argv = command.argv;
    const LinuxOptions& options = command.options;
    if (options.bAll || options.bPlan || options.nWaitSeconds || options.bList) {
        return ReportBadOptions(
            "--station watches for readers itself; --all, --list, --plan and "
            "--wait do not go with it");
    }
    CHidapiBackend hidBackend;
    const CQSettingsStore store;
    int nMode = CONNECT_NONE;
    std::string strFilePath;
    std::string strFileName;
    if (!ReadRunChoices(argc, argv, hidBackend, store, nMode, strFilePath, strFileName)) {
        return ReportBadOptions("--station goes with a download: -f PACKAGE -c usb|vcom");
    }
    if (nMode != CONNECT_USB && nMode != CONNECT_VCOM) {
        return ReportBadOptions("--station goes with -c usb or -c vcom");
    }
    // The error_code form of absolute() gives an empty path instead of throwing. The digest, not
    // the path, decides later whether a reader is already done, so a renamed copy of the package
    // counts as the same one.
    std::error_code error;
    const std::string strPackage = std::filesystem::absolute(strFilePath, error).string();
    std::string strSha256;
    if (!FileSha256Hex(strPackage, strSha256)) {
        std::fprintf(stderr, "pellorin: cannot read the package %s\n", strPackage.c_str());
        return RS_FILE_OPEN_FAILED;
    }
    const std::string strJournal = JournalPathOr(options.strJournal);
    if (strJournal.empty()) {
        return ReportBadOptions(
            "--station: no place for the journal (HOME is not set); name one "
            "with --journal PATH");
    }
    const std::string strLogConflict = LogFileConflict(options.strLogFile, strFilePath);
    if (!strLogConflict.empty()) {
        return ReportBadOptions(strLogConflict);
    }

    StationState state;
    {
        // A journal that cannot be read stops the station, since the already-done check depends on
        // its records. The notes are made before the records are moved out of contents.
        JournalContents contents;
        std::string strError;
        if (!ReadJournal(strJournal, contents, strError)) {
            std::fprintf(stderr, "pellorin: journal: %s\n", strError.c_str());
            return kCannotCreateExitCode;
        }
        for (const std::string& strNote : JournalReadNotes(strJournal, contents)) {
            std::fprintf(stderr, "pellorin: %s\n", strNote.c_str());
        }
        state.records = std::move(contents.records);
    }

    const UsbIds usbIds = ReadUsbIds(store);
    CUdevDirectory directory;
    CRecordPreparer prepare(argc, argv, store);
    const std::function<void(LoaderSettings&)> fnPrepare = [&prepare,
                                                            &options](LoaderSettings& settings) {
        prepare(settings);
        settings.m_bSkipCurrent = options.bSkipCurrent;
    };
    COutputStream out(stdout);
    COutputStream err(stderr);
    CRunLog log;
    if (!log.Open(options, err)) {
        return kCannotCreateExitCode;
    }
    InstallRunSignals(!options.bJson && ::isatty(STDOUT_FILENO) == 1);
    std::mutex jsonMutex;

    std::FILE* pBoardOut = options.bJson ? stderr : stdout;
    const bool bRows = ::isatty(::fileno(pBoardOut)) == 1 && options.nVerbosity == 0;
    CStationBoard board(pBoardOut, bRows, ::fileno(pBoardOut));
    CArrivalWatch watch(directory, nMode, usbIds.nVendorId, usbIds.nProductId, options.devices);

    StationJobContext context;
    context.strPackage = strPackage;
    context.strSha256 = strSha256;
    context.strHost = HostName();
    // One lock covers the file and the list, so records enter both in the same order. A failed
    // append is reported, yet the record still joins the list, so this session's counts and
    // already-done checks know of it.
    context.fnRecord = [&](const JournalRecord& record) {
        std::lock_guard lock(state.mutex);
        std::string strError;
        if (!AppendJournalRecord(strJournal, record, strError)) {
            err.Write("pellorin: journal: " + strError + "\n");
        }
        state.records.push_back(record);
    };

    ReaderJobsSetup baseSetup;
    baseSetup.pDirectory = &directory;
    baseSetup.pHidBackend = &hidBackend;
    baseSetup.fnPrepare = fnPrepare;
    baseSetup.strTempFolder = DefaultTempFolder();

    CStationSlots stationSlots;
    std::map<std::size_t, std::unique_ptr<StationJob>> jobs;
    const std::int64_t nStartMs = SteadyClock::Instance().NowMs();

    // Starts the slot's job in a new thread. The slot must have no entry in jobs: replacing an
    // entry whose thread was not joined would end the program.
    auto StartJob = [&](std::size_t nSlot) {
        const ReaderDevice device = stationSlots.Slots()[nSlot].device;
        auto pJob = std::make_unique<StationJob>();
        StationJob* pRaw = pJob.get();
        pRaw->shared.pHidBackend = &hidBackend;
        pRaw->shared.usbIds = usbIds;
        pRaw->shared.pJsonOut = options.bJson ? &out : nullptr;
        pRaw->shared.pJsonMutex = &jsonMutex;
        pRaw->shared.pCancel = &pRaw->bCancel;
        pRaw->shared.pLog = log.Sink();
        pRaw->shared.pRunLog = &log;
        board.ShowSlot(nSlot, device, "");
        board.Note(SlotLabel(device) + ": plugged in");
        // nSlot, device and pRaw are captured by value because they are locals of StartJob, gone
        // while the thread still runs.
        pRaw->thread = std::thread([&, nSlot, device, pRaw] {
            // A reader that the journal has as done with this package is asked who it is, and
            // left alone when it is that reader.
            bool bAskFirst = false;
            if (!options.bAgain) {
                std::lock_guard lock(state.mutex);
                // Without a finished run of this digest in the journal there is no reader to
                // recognise, so the extra opening is spared. With --again the question is skipped
                // altogether.
                bAskFirst = JournalHasDoneAny(state.records, strSha256);
            }
            if (bAskFirst) {
                ReaderListEntry entry;
                entry.device = device;
                // The reader is asked outside the lock, so a slow one does not hold up the other
                // jobs or the header. A reader that cannot be identified goes on to the download.
                IdentifyReader(fnPrepare, directory, hidBackend, entry);
                std::lock_guard lock(state.mutex);
                if (entry.bIdentified && JournalHasDone(state.records, device.strSerial,
                                                        entry.info.m_nSerialNumber, strSha256)) {
                    pRaw->bAlreadyDone = true;
                    pRaw->outcome.device = device;
                    pRaw->outcome.nReaderId = entry.info.m_nSerialNumber;
                }
            }
            if (!pRaw->bAlreadyDone) {
                ReaderJobsSetup setup = baseSetup;
                setup.fnMakeFace =
                    [&, pRaw](std::size_t, const ReaderDevice& reader,
                              LoaderSettings& settings) -> std::unique_ptr<IReaderJobFace> {
                    return std::make_unique<CStationJobFace>(context, pRaw->shared, reader,
                                                             settings);
                };
                RunReaderJob(setup, nSlot, device, board, pRaw->bCancel, pRaw->outcome);
            }
            // The order matters: with bEnded set first, the loop that Wake() rouses finds the job
            // among the ended ones rather than at a later look.
            pRaw->bEnded = true;
            watch.Wake();
        });
        jobs[nSlot] = std::move(pJob);
    };

    // Joins the thread, then counts, reports and shows the outcome; returns whether the slot is to
    // start again. At shutdown the join waits for the cancelled run to wind up.
    auto EndJob = [&](std::size_t nSlot, StationJob& job) {
        job.thread.join();
        const ReaderOutcome& outcome = job.outcome;
        const bool bOk = job.bAlreadyDone || outcome.nCode == RS_OK;
        {
            std::lock_guard lock(state.mutex);
            (job.bAlreadyDone ? state.nAlreadyDone : bOk ? state.nDone : state.nFailed) += 1;
        }
        if (!outcome.strHint.empty()) {
            err.Write(SlotLabel(outcome.device) + ": " + outcome.strHint + "\n");
        }
        // Other jobs may still be writing objects to the same stream, hence the mutex. An
        // already-done reader had no run to sum up.
        if (options.bJson && !job.bAlreadyDone) {
            std::lock_guard lock(jsonMutex);
            CJsonEventSink json(out);
            json.OnSummary(SummaryEventOf(
                outcome, static_cast<double>(SteadyClock::Instance().NowMs() - nStartMs) / 1000.0));
        }
        const bool bRestart = stationSlots.JobEnded(nSlot, bOk);
        const StationSlot& slot = stationSlots.Slots()[nSlot];
        switch (slot.eState) {
            case SlotState::Free:
                board.HideSlot(nSlot);
                break;
            case SlotState::Done:
                board.ShowSlot(
                    nSlot, slot.device,
                    job.bAlreadyDone ? "already done \u2014 unplug" : "done \u2014 unplug");
                break;
            case SlotState::Failed:
                board.ShowSlot(nSlot, slot.device, FailedText(outcome), true);
                break;
            case SlotState::RetryPending:
                board.ShowSlot(nSlot, slot.device,
                               FailedText(outcome) + " \u2014 tried again when it is back", true);
                break;
            case SlotState::Running:
                break;
        }
        return bRestart;
    };

    // Ends the jobs of the slots given; a retry starts at once when its reader is back.
    auto ReapJobs = [&](const std::vector<std::size_t>& ended) {
        for (const std::size_t nSlot : ended) {
            // The job is taken out of the map before it ends, leaving the slot's entry free for
            // StartJob to fill with the retry.
            std::unique_ptr<StationJob> pJob = std::move(jobs.at(nSlot));
            jobs.erase(nSlot);
            if (EndJob(nSlot, *pJob)) {
                board.Note(SlotLabel(stationSlots.Slots()[nSlot].device) + ": trying again");
                StartJob(nSlot);
            }
        }
    };

    board.SetHeader(HeaderLines(strPackage, strSha256, state, 0));
    while (CancelSignal() == 0) {
        // The jobs that ended are taken before the events of the readers are read: a reader
        // leaves before its job can fail for it, so that job is known to have lost its reader.
        std::vector<std::size_t> ended;
        for (const auto& [nSlot, pJob] : jobs) {
            if (pJob->bEnded) {
                ended.push_back(nSlot);
            }
        }
        watch.Wait(0);
        bool bRowsChanged = false;
        const std::vector<std::size_t> toStart =
            stationSlots.Update(watch.Present(), watch.TakeLeft(), bRowsChanged);
        for (std::size_t i = 0; i < stationSlots.Slots().size(); ++i) {
            // A free slot may still have a job winding up after its reader left; its row stays
            // until EndJob.
            if (stationSlots.Slots()[i].eState == SlotState::Free && jobs.count(i) == 0) {
                board.HideSlot(i);
            }
        }
        for (const std::size_t nSlot : toStart) {
            StartJob(nSlot);
        }
        // This comes after Update, so that JobEnded judges a failure knowing which readers have
        // left. Jobs started in this pass are not in the list, which was made before.
        ReapJobs(ended);
        board.SetHeader(HeaderLines(strPackage, strSha256, state, stationSlots.Running()));
        // Returns early on a reader event or a job's Wake(); otherwise the 500 ms limit also
        // bounds how long a stop signal can go unnoticed here.
        watch.Wait(kLookIntervalMs);
    }
    // Stopped: every running job is cancelled as a single run is, and its end journaled.
    for (auto& [nSlot, pJob] : jobs) {
        // All flags go up before the first join, so the jobs wind up side by side; joining right
        // after each flag would add their times together.
        pJob->bCancel = true;
    }
    for (auto& [nSlot, pJob] : jobs) {
        EndJob(nSlot, *pJob);
    }
    board.SetHeader(HeaderLines(strPackage, strSha256, state, 0));
    log.ReportFileWriteError(err);
    ReaderStatus cancelled;
    cancelled.m_nCode = RS_CANCELLED;
    err.Write(FormatFinalMessage(cancelled) + "\n");
    return RS_CANCELLED;
}
