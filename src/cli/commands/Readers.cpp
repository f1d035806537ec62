// SPDX-License-Identifier: MIT
#include "cli/commands/Readers.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "cli/multi/ReaderJobs.h"
#include "cli/multi/ReaderSetup.h"
#include "cli/options/LinuxOptions.h"
#include "cli/options/TerminalUsage.h"
#include "cli/output/JsonEventSink.h"
#include "cli/output/OutputStream.h"
#include "cli/output/PlanOutput.h"
#include "cli/output/RunHeader.h"
#include "cli/output/RunLog.h"
#include "cli/process/Signals.h"
#include "cli/run/OneReaderRun.h"
#include "cli/run/RunWaits.h"
#include "cli/views/CReaderBoard.h"
#include "cli/views/CReaderEventFace.h"
#include "cli/views/TerminalView.h"
#include "core/app/CommandLine.h"
#include "core/app/LoaderSettings.h"
#include "core/app/PersistedSettings.h"
#include "core/base/ConnectMode.h"
#include "core/base/StatusCodes.h"
#include "core/engine/job/CDownloadJob.h"
#include "core/transport/hidapi/HidapiBackend.h"
#include "devices/ReaderChoice.h"
#include "devices/UdevDirectory.h"
#include "settings/CQSettingsStore.h"

namespace {

// --json with readers that cannot be chosen: nothing starts, yet every reader named ends with
// its done and summary objects (--all, with none there, with one done for the run), so that a
// program that reads the stream to its end learns the outcome. Each named reader carries its
// own reason, or the run's when it is there but another one is not.
void ReportRefusedChoice(COutputStream& out, IDeviceDirectory& directory,
                         const ReaderChoiceRequest& request, const std::string& strError,
                         const std::string& strFilePath) {
    ReaderStatus status;
    status.m_nCode = OpenFailureCode(request.nMode);
    std::vector<ReaderOutcome> outcomes;
    for (const std::string& strName : request.named) {
        ReaderChoiceRequest one = request;
        one.named = {strName};
        std::vector<ReaderDevice> chosen;
        std::string strOwnError;
        ReaderOutcome outcome;
        outcome.device.strNode = strName;
        outcome.strDetail =
            ChooseReaders(directory, one, chosen, strOwnError) ? strError : strOwnError;
        outcomes.push_back(outcome);
    }
    if (request.named.empty()) {
        outcomes.push_back(ReaderOutcome{});
        outcomes.back().strDetail = strError;
    }
    CJsonEventSink json(out);
    for (ReaderOutcome& outcome : outcomes) {
        outcome.nCode = status.m_nCode;
        outcome.strMessage = FormatFinalMessage(status);
        DoneEvent done;
        done.strDevice = outcome.device.strNode;
        done.nCode = outcome.nCode;
        done.strResult = RunResultText(strFilePath, false);
        done.strMessage = outcome.strMessage;
        done.strDetail = outcome.strDetail;
        json.OnDone(done);
    }
    // The summaries are the readers'; --all found none to sum up.
    for (std::size_t i = 0; i < request.named.size(); ++i) {
        json.OnSummary(SummaryEventOf(outcomes[i], 0));
    }
}

// The plans of a run with several readers show nothing of its rows.
class CNoReaderEvents final : public IReaderEvents {
public:
    void OnReaderEvent(std::size_t, ReaderEvent, const ReaderRow&) override {}
};

// Each reader's plan in list order (lines, or one JSON object each), then, as lines, the plans
// taken together. Returns the code of the first reader whose download would fail.
int ShowPlans(const std::vector<ReaderOutcome>& outcomes, const LinuxOptions& options,
              const PlanShown& shownRun, COutputStream& out, COutputStream& err) {
    // A signal before or during the plans shows nothing of them: the run was cancelled.
    if (CancelSignal() != 0) {
        ReaderStatus cancelled;
        cancelled.m_nCode = RS_CANCELLED;
        err.Write(FormatFinalMessage(cancelled) + "\n");
        return RS_CANCELLED;
    }
    std::vector<PlanReport> reports;
    std::vector<std::string> labels;
    for (const ReaderOutcome& outcome : outcomes) {
        PlanShown shown = shownRun;
        shown.strDevice = outcome.device.strNode;
        shown.strUsbPath = outcome.device.strPortPath;
        reports.push_back(outcome.plan);
        labels.push_back(ReaderLabel(outcome.device));
        if (options.bJson) {
            out.Write(PlanJson(outcome.plan, shown));
        } else {
            out.Write(labels.back() + ":\n" + PlanText(outcome.plan, shown) + "\n");
        }
    }
    if (!options.bJson) {
        out.Write(PlansTotalText(reports, labels));
    }
    const int nCode = ReadersExitCode(outcomes);
    for (const ReaderOutcome& outcome : outcomes) {
        if (outcome.nCode != RS_OK && (options.bJson || !options.bQuiet)) {
            err.Write(ReaderLabel(outcome.device) + ": " + outcome.strMessage + "\n");
        }
    }
    return nCode;
}

}  // namespace

int RunReaders(const TerminalCommand& command) {
    const int argc = command.argc;
    char** argv = command.argv;
    const LinuxOptions& options = command.options;
    if (options.bAll && !options.devices.empty()) {
        return ReportBadOptions("--all and --device exclude each other");
    }
    CHidapiBackend hidBackend;
    const CQSettingsStore store;
    int nMode = CONNECT_NONE;
    std::string strFilePath;
    std::string strFileName;
    if (!ReadRunChoices(argc, argv, hidBackend, store, nMode, strFilePath, strFileName)) {
        return ReportBadOptions("--device and --all go with a download: -f FILE -c MODE");
    }
    const UsbIds usbIds = ReadUsbIds(store);
    CUdevDirectory directory;
    ReaderChoiceRequest request;
    request.nMode = nMode;
    request.nVendorId = usbIds.nVendorId;
    request.nProductId = usbIds.nProductId;
    request.named = options.devices;
    request.bAll = options.bAll;
    std::vector<ReaderDevice> readers;
    std::string strError;
    // A reader named for a run that waits for it may not be attached yet; a signal cancels
    // that wait as it does the one before the first opening.
    const int nWaitSeconds = options.identityText ? 0 : options.nWaitSeconds.value_or(0);
    if (nWaitSeconds > 0) {
        InstallRunSignals(!options.bJson && ::isatty(STDOUT_FILENO) == 1);
    }
    const std::int64_t nChoiceStartMs = SteadyClock::Instance().NowMs();
    const bool bChosen =
        WaitWithCountdown(stderr, ::isatty(STDERR_FILENO) == 1, [&](const auto& fnCountdown) {
            return ChooseReadersWithin(directory, request, SteadyClock::Instance(), nWaitSeconds,
                                       fnCountdown, readers, strError);
        });
    if (!bChosen && CancelSignal() != 0) {
        ReaderStatus cancelled;
        cancelled.m_nCode = RS_CANCELLED;
        std::fprintf(stderr, "%s\n", FormatFinalMessage(cancelled).c_str());
        return RS_CANCELLED;
    }
    if (!bChosen) {
        std::fprintf(stderr, "pellorin: %s\n", strError.c_str());
        if (options.bJson) {
            COutputStream out(stdout);
            ReportRefusedChoice(out, directory, request, strError, strFilePath);
        }
        return OpenFailureCode(nMode);
    }
    // An identity given as text stands for one reader.
    if (readers.size() > 1 && options.identityText) {
        return ReportBadOptions("--identity goes with one reader; name one with --device");
    }
    // A recording is the session with one reader.
    if (readers.size() > 1 && !options.strRecordFile.empty()) {
        return ReportBadOptions("--record goes with one reader; name one with --device");
    }
    // One reader takes the run of one reader, with or without --json.
    if (readers.size() == 1) {
        const NamedReader reader{&directory, readers.front()};
        return RunOneReader(command, hidBackend, &reader,
                            options.bPlan ? PlanOneReader : DownloadOneReader);
    }

    const std::string strLogConflict = LogFileConflict(options.strLogFile, strFilePath);
    if (!strLogConflict.empty()) {
        return ReportBadOptions(strLogConflict);
    }
    CRecordPreparer prepare(argc, argv, store);
    COutputStream out(stdout);
    COutputStream err(stderr);
    CRunLog log;
    if (!log.Open(options, err)) {
        return kCannotCreateExitCode;
    }
    if (log.HasFile()) {
        RunHeaderFacts facts = RunFactsOf(options, store, usbIds, strFilePath);
        facts.devices = readers;
        log.WriteFileHeader(RunHeaderText(facts));
    }
    InstallRunSignals(!options.bJson && ::isatty(STDOUT_FILENO) == 1);
    std::atomic<bool> bCancel{false};
    std::mutex jsonMutex;
    ReaderFaceShared shared;
    shared.pHidBackend = &hidBackend;
    shared.usbIds = usbIds;
    shared.pJsonOut = options.bJson ? &out : nullptr;
    shared.pJsonMutex = &jsonMutex;
    shared.pCancel = &bCancel;
    shared.pLog = log.Sink();
    shared.pRunLog = &log;

    ReaderJobsSetup setup;
    setup.readers = readers;
    setup.pDirectory = &directory;
    setup.pHidBackend = &hidBackend;
    setup.fnPrepare = [&prepare, &options](LoaderSettings& settings) {
        prepare(settings);
        settings.m_bSkipCurrent = options.bSkipCurrent;
    };
    setup.fnMakeFace = [&shared](std::size_t, const ReaderDevice& reader,
                                 LoaderSettings& settings) -> std::unique_ptr<IReaderJobFace> {
        return std::make_unique<CReaderEventFace>(shared, reader, settings);
    };
    setup.strTempFolder = DefaultTempFolder();
    setup.pCancel = &bCancel;
    setup.fnCancelAsked = [] { return CancelSignal() != 0; };
    // What is left of --wait after the choice: a port named as it is may still appear.
    const auto nWaitedS = (SteadyClock::Instance().NowMs() - nChoiceStartMs) / 1000;
    setup.nWaitSeconds = std::max(0, nWaitSeconds - static_cast<int>(nWaitedS));
    setup.bFastReconnect = options.eFastReconnect != FastReconnect::Off;
    setup.bProbe = options.eFastReconnect == FastReconnect::Probe;
    if (options.bPlan) {
        setup.bPlan = true;
        setup.fnMakeFace = nullptr;
        // Each line of the shared log names its reader, as in a download.
        setup.fnMakePlanLog = [&log](const ReaderDevice& reader) -> std::unique_ptr<ILogSink> {
            if (log.Sink() == nullptr) {
                return nullptr;
            }
            return std::make_unique<CPrefixLogSink>(*log.Sink(), reader.strNode + ": ");
        };
        CNoReaderEvents noEvents;
        const int nCode =
            ShowPlans(RunReaderJobs(setup, noEvents), options,
                      PlanShown{nMode, strFileName, strFilePath, {}, false, {}}, out, err);
        log.ReportFileWriteError(err);
        return nCode;
    }
    // With --json the rows and the table go to stderr and stdout carries the objects only.
    std::FILE* pBoardOut = options.bJson ? stderr : stdout;
    // Log lines on the terminal would break rows redrawn in place.
    const bool bRows = ::isatty(::fileno(pBoardOut)) == 1 && options.nVerbosity == 0;
    const int nBoardFd = ::fileno(pBoardOut);
    if (bRows) {
        WatchWindowSize();
    }
    CReaderBoard board(pBoardOut, bRows, readers, bRows ? TerminalColumns(nBoardFd) : 0,
                       bRows ? TerminalRows(nBoardFd) : 0);
    if (bRows) {
        board.FollowTerminal(nBoardFd);
    }
    const std::int64_t nStartMs = SteadyClock::Instance().NowMs();
    const std::vector<ReaderOutcome> outcomes = RunReaderJobs(setup, board);
    board.PrintSummary(outcomes);
    // The readers that a cancel left working on their own, as a single run warns of its one.
    for (const ReaderOutcome& outcome : outcomes) {
        if (!outcome.strHint.empty()) {
            err.Write(ReaderLabel(outcome.device) + ": " + outcome.strHint + "\n");
        }
    }
    log.ReportFileWriteError(err);
    if (options.bJson) {
        CJsonEventSink json(out);
        for (const ReaderOutcome& outcome : outcomes) {
            json.OnSummary(SummaryEventOf(
                outcome, static_cast<double>(SteadyClock::Instance().NowMs() - nStartMs) / 1000.0));
        }
    }
    return ReadersExitCode(outcomes);
}
