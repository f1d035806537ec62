// SPDX-License-Identifier: MIT
#include "cli/ReaderRuns.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "cli/CReaderBoard.h"
#include "cli/CReaderEventFace.h"
#include "cli/JsonEventSink.h"
#include "cli/LinuxOptions.h"
#include "cli/OutputStream.h"
#include "cli/ReaderList.h"
#include "cli/RunLog.h"
#include "cli/Signals.h"
#include "cli/TerminalRun.h"
#include "cli/TerminalView.h"
#include "cli/multi/ReaderJobs.h"
#include "core/app/CommandLine.h"
#include "core/app/LoaderSettings.h"
#include "core/app/PersistedSettings.h"
#include "core/base/ConnectMode.h"
#include "core/base/StatusCodes.h"
#include "core/engine/CDownloadJob.h"
#include "core/transport/hidapi/HidapiBackend.h"
#include "devices/ReaderChoice.h"
#include "devices/UdevDirectory.h"
#include "settings/CQSettingsStore.h"

namespace {

// Runs the commands that name or list readers. RunReaderList and RunChosenReaders both read the
// stored settings and USB IDs, turn the options into a list of ReaderDevice records, and work on
// that list in its order. Listing prints one line per reader, after identifying them all if asked;
// a download either hands a single reader to RunSingleDownload or starts one job per reader.
// Parallel work gets a fresh settings record per reader from CRecordPreparer, which lets one
// thread in at a time. When no reader can be chosen, the connection mode decides the exit code.
int OpenFailureCode(int nMode) {
    return nMode == CONNECT_USB ? RS_USB_OPEN_FAILED : RS_SERIAL_OPEN_FAILED;
}

// The modes --list looks at: the one of "-c MODE", else USB and virtual COM. False when the
// command line holds anything else.
bool ListModes(int argc, char** argv, std::vector<int>& modes) {
    modes.clear();
    // argc counts the program name: 1 means no option is left, 3 means "-c" and its value.
    if (argc == 1) {
        modes = {CONNECT_USB, CONNECT_VCOM};
        return true;
    }
    const std::string_view option = argv[1];
    if (argc != 3 || (option != "-c" && option != "-C")) {
        return false;
    }
    const int nMode = ConnectModeFromName(argv[2]);
    if (nMode == CONNECT_NONE) {
        return false;
    }
    modes.push_back(nMode);
    return true;
}

// Fills a fresh record as the single run does, one at a time (the settings store is not
// shared between threads).
class CRecordPreparer {
public:
    // Keeps argv and a reference to the store, so both must outlive the preparer and each call of
    // it.
    CRecordPreparer(int argc, char** argv, const ISettingsStore& store)
        : m_argc(argc), m_argv(argv), m_store(store) {}

    void operator()(LoaderSettings& settings) {
        // Held for the whole fill, because IdentifyReaders calls this from all its threads at
        // once.
        std::lock_guard lock(m_mutex);
        LoadSettings(settings, m_store);
        // The command line is read after the stored settings so that its values win. An argc of 1
        // leaves the stored ones as they are. The outcome is not looked at here: RunChosenReaders
        // has already accepted the same arguments.
        if (m_argc > 1) {
            ReadCommandLine(m_argc, m_argv, settings);
        }
        ConnectLinkToSettings(settings.m_link, m_store);
    }

private:
    int m_argc;
    char** m_argv;
    const ISettingsStore& m_store;
    // Makes the class impossible to copy, which is why callers wrap it in a lambda that captures
    // it by reference instead of storing it in a std::function.
    std::mutex m_mutex;
};

}  // namespace

const char* ReaderOptionsHelp() {
    return "\n"
           "Readers:\n"
           "--list\t\t: One line per attached reader (of the mode of -c, if given): mode,\n"
           "\t\t: node, USB port path, USB serial string. Nothing is written to it.\n"
           "--identify\t: With --list: also open each reader and show its ID, versions,\n"
           "\t\t: OEM ID and whether it runs its application or its bootloader.\n"
           "--device PATH\t: Use this reader: a node (/dev/hidraw3, /dev/ttyACM0) or a USB\n"
           "\t\t: port path (1-1.4). May be given several times.\n"
           "--all\t\t: Every reader that --list shows for the mode of -c.\n"
           "\t\t: Several readers download at once; the exit code is 0 when all\n"
           "\t\t: succeeded, else the code of the first failed one in list order.\n"
           "\n"
           "Example, a hub full of readers: pellorin --all -f update.zip -c usb\n";
}

int RunReaderList(int argc, char** argv, const LinuxOptions& options) {
    std::vector<int> modes;
    if (!ListModes(argc, argv, modes)) {
        return ReportBadOptions("--list: only -c usb|serial|vcom may go with it");
    }
    const CQSettingsStore store;
    const UsbIds usbIds = ReadUsbIds(store);
    // Two modes are left only when no -c was given. Without this step each named reader would be
    // looked up in both of them.
    if (!options.devices.empty() && modes.size() > 1) {
        // Named readers belong to the stored connection mode unless -c names one.
        CHidapiBackend probeBackend;
        LoaderSettings settings(probeBackend);
        LoadSettings(settings, store);
        modes = {settings.m_nConnectMode};
    }
    CUdevDirectory directory;
    std::vector<ReaderDevice> readers;
    for (const int nMode : modes) {
        ReaderChoiceRequest request;
        request.nMode = nMode;
        request.nVendorId = usbIds.nVendorId;
        request.nProductId = usbIds.nProductId;
        request.named = options.devices;
        // Without names, whatever the directory lists for the mode is taken, and a mode with no
        // readers adds nothing. With names, ChooseReaders decides, and its failure ends the whole
        // command.
        if (request.named.empty()) {
            const std::vector<ReaderDevice> listed =
                directory.List(nMode, usbIds.nVendorId, usbIds.nProductId);
            readers.insert(readers.end(), listed.begin(), listed.end());
            continue;
        }
        std::vector<ReaderDevice> chosen;
        std::string strError;
        if (!ChooseReaders(directory, request, chosen, strError)) {
            std::fprintf(stderr, "pellorin: %s\n", strError.c_str());
            return OpenFailureCode(nMode);
        }
        readers.insert(readers.end(), chosen.begin(), chosen.end());
    }
    // Finding nothing is not a failure for a list: the note goes to stderr, stdout stays empty and
    // the exit code is 0.
    if (readers.empty()) {
        std::fprintf(stderr, "pellorin: no reader (USB ID %04x:%04x) is attached\n",
                     usbIds.nVendorId, usbIds.nProductId);
        return 0;
    }
    std::vector<ReaderListEntry> entries(readers.size());
    if (options.bIdentify) {
        CHidapiBackend hidBackend;
        // An argc of 1 keeps ReadCommandLine out of it: the mode of -c is already in each reader's
        // nMode, which IdentifyOne uses to open it.
        CRecordPreparer prepare(1, argv, store);
        entries = IdentifyReaders(readers, directory, hidBackend,
                                  [&prepare](LoaderSettings& settings) { prepare(settings); });
    } else {
        // Without --identify an entry carries only its device; its code stays 0, so the loop below
        // finds no failure.
        for (std::size_t i = 0; i < readers.size(); ++i) {
            entries[i].device = readers[i];
        }
    }
    int nExitCode = RS_OK;
    for (const ReaderListEntry& entry : entries) {
        std::printf("%s\n", FormatListLine(entry, options.bIdentify).c_str());
        // Keeps the first failure in list order: codes 0, 7, 5 give 7. The lines after a failed
        // reader are still printed.
        if (nExitCode == RS_OK && entry.nCode != RS_OK) {
            nExitCode = entry.nCode;
        }
    }
    std::fflush(stdout);
    return nExitCode;
}

int RunChosenReaders(int argc, char** argv, const LinuxOptions& options) {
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
    if (!ChooseReaders(directory, request, readers, strError)) {
        std::fprintf(stderr, "pellorin: %s\n", strError.c_str());
        return OpenFailureCode(nMode);
    }
    // A plan and a wait for a reader to appear are for one reader; several never download
    // when a plan was asked for.
    if (readers.size() > 1 && (options.bPlan || options.nWaitSeconds)) {
        return ReportBadOptions(std::string(options.bPlan ? "--plan" : "--wait") +
                                " goes with one reader; name one with --device");
    }
    if (readers.size() == 1 && (!options.bJson || options.bPlan)) {
        const NamedReader reader{&directory, readers.front()};
        return RunSingleDownload(argc, argv, options, hidBackend, &reader);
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
            SummaryEvent summary;
            summary.dElapsedS =
                static_cast<double>(SteadyClock::Instance().NowMs() - nStartMs) / 1000.0;
            summary.strDevice = outcome.device.strNode;
            summary.strUsbPath = outcome.device.strPortPath;
            summary.nReaderId = outcome.nReaderId;
            summary.nCode = outcome.nCode;
            summary.bOk = outcome.nCode == RS_OK;
            summary.strMessage = outcome.strMessage;
            json.OnSummary(summary);
        }
    }
    return ReadersExitCode(outcomes);
}
