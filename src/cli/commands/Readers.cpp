// SPDX-License-Identifier: MIT
#include "cli/commands/Readers.h"

#include <unistd.h>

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
    {
        LoaderSettings settings(hidBackend);
        LoadSettings(settings, store);
        if (ReadCommandLine(argc, argv, settings) != CommandLineOutcome::Accepted) {
            return ReportBadOptions("--device and --all go with a download: -f FILE -c MODE");
        }
        nMode = settings.m_nConnectMode;
        strFilePath = settings.m_strFilePath;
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
        return OpenFailureCode(nMode);
    }
    // A plan and a wait for a reader to appear are for one reader; several never download
    // when a plan was asked for.
    if (readers.size() > 1 &&
        (options.bPlan || options.nWaitSeconds || !options.strRecordFile.empty())) {
        return ReportBadOptions(std::string(options.bPlan          ? "--plan"
                                            : options.nWaitSeconds ? "--wait"
                                                                   : "--record") +
                                " goes with one reader; name one with --device");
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
    setup.fnPrepare = [&prepare](LoaderSettings& settings) { prepare(settings); };
    setup.fnMakeFace = [&shared](std::size_t, const ReaderDevice& reader,
                                 LoaderSettings& settings) -> std::unique_ptr<IReaderJobFace> {
        return std::make_unique<CReaderEventFace>(shared, reader, settings);
    };
    setup.strTempFolder = DefaultTempFolder();
    setup.pCancel = &bCancel;
    // With --json the rows and the table go to stderr and stdout carries the objects only.
    std::FILE* pBoardOut = options.bJson ? stderr : stdout;
    // Log lines on the terminal would break rows redrawn in place.
    const bool bRows = ::isatty(::fileno(pBoardOut)) == 1 && options.nVerbosity == 0;
    CReaderBoard board(pBoardOut, bRows, readers, bRows ? TerminalColumns(::fileno(pBoardOut)) : 0);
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
