// SPDX-License-Identifier: MIT
#include "cli/TerminalRun.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "cli/CEventView.h"
#include "cli/CommandLineReason.h"
#include "cli/FrontTexts.h"
#include "cli/JsonEventSink.h"
#include "cli/LinuxOptions.h"
#include "cli/LogSinks.h"
#include "cli/OutputStream.h"
#include "cli/PlanAndWaits.h"
#include "cli/ReaderRuns.h"
#include "cli/RunLog.h"
#include "cli/Signals.h"
#include "cli/TerminalView.h"
#include "cli/UsbRemovalWatch.h"
#include "core/app/CommandLine.h"
#include "core/app/FailureDetail.h"
#include "core/app/LoaderSettings.h"
#include "core/app/PermissionHint.h"
#include "core/app/PersistedSettings.h"
#include "core/app/Title.h"
#include "core/app/UsageText.h"
#include "core/base/ConnectMode.h"
#include "core/engine/CDownloadJob.h"
#include "core/engine/PackageFolder.h"
#include "core/transport/hidapi/HidapiBackend.h"
#include "devices/ReaderChoice.h"
#include "settings/CQSettingsStore.h"

namespace {

// Runs the program from a shell: RunTerminal sends the arguments to the reader list, the runs over
// chosen readers, a help answer or one download. RunSingleDownload carries a download from the
// stored settings to the exit code. It fills one settings object, ties the link to it, and lets
// the job report through one event view that passes events on to JSON, terminal and log sinks.
// Signals and USB removal are looked at from that view's pump hook while the job runs. The exit
// code is read from the settings once the job has returned.
constexpr char kNeedsDisplay[] =
    "The wizard needs a graphical display and none can be reached; without one, "
    "give the options of an unattended download:";

bool IsHelpToken(std::string_view token) {
    return token == "-h" || token == "-H" || token == "--help";
}

// The usage for a shell: the program's name, and no word against spaces in paths (the shell
// passes a quoted path whole). Then the options a Linux user adds.
std::string ShellUsage() {
    std::string strText = UsageTextForTerminal();
    // Replaces the first match and leaves the text alone when there is none, so the two passages
    // below must match the shared usage text character for character, tabs and line feeds
    // included, to have an effect.
    auto Replace = [&strText](std::string_view from, std::string_view to) {
        const std::size_t nAt = strText.find(from);
        if (nAt != std::string::npos) {
            strText.replace(nAt, from.size(), to);
        }
    };
    Replace("<executable filename>", "pellorin");
    Replace("relative path, but\n\t\t: it must not contain spaces.\n", "relative path.\n");
    strText +=
        "\n"
        "Linux options:\n"
        "--json\t\t: JSON Lines events on stdout (schema: man pellorin).\n"
        "-v, --verbose\t: Log each command and reply; twice (-vv) with the bytes.\n"
        "--log-file FILE\t: Write the full log (as -vv) to FILE.\n"
        "-q, --quiet\t: Print only the final message.\n"
        "--terminal\t: Run in the terminal even with a display.\n"
        "--plan\t\t: Show what the download would do; send nothing.\n"
        "--identity TEXT\t: With --plan: no reader, plan for this 30-character identity.\n"
        "--wait[=S]\t: Wait up to S seconds (60) for the reader to appear.\n"
        "--fast-reconnect[=probe]: End reboot waits when the reader is back.\n"
        "--version\t: Print the version.\n" +
        std::string(ReaderOptionsHelp());
    return strText;
}

void PrintUsage(std::FILE* pOut) {
    std::fputs(ShellUsage().c_str(), pOut);
    std::fflush(pOut);
}

// The device path that the run's connection mode and port name (empty for USB).
std::string SerialDevice(const LoaderSettings& settings, const ISettingsStore& store) {
    // Only the serial and virtual COM modes have a port number to turn into a path; for other
    // modes the events get an empty source.
    if (settings.m_nConnectMode != CONNECT_SERIAL && settings.m_nConnectMode != CONNECT_VCOM) {
        return {};
    }
    return PortPathFromSettings(store, settings.m_nConnectMode, settings.m_nSerialPortNum);
}

// The phases in which the reader is working on its own and may not answer for a while.
bool ReaderMayBeBusy(const std::string& strPhase) {
    // The names are compared as text with what CurrentPhase() gives, so a phase renamed there has
    // to be renamed here too, or the hint about a busy reader silently stops appearing.
    return strPhase == "installing" || strPhase == "rebooting" || strPhase == "reformatting" ||
           strPhase == "reconnecting";
}

// A cancelled run leaves no expanded package behind.
void RemovePackageFolder() {
    const std::string strTemp = DefaultTempFolder();
    // Without a temporary folder there is no base to build the package path on, so nothing is
    // deleted.
    if (strTemp.empty()) {
        return;
    }
    const std::string strPackage = WithSlash(strTemp) + "plr/";
    // The two subfolders are emptied before the folder that holds them. The base is the same
    // DefaultTempFolder() that the job is given.
    DeleteFolderFiles(strPackage + "vt2/");
    DeleteFolderFiles(strPackage + "vt3/");
    DeleteFolderFiles(strPackage);
}

}  // namespace

// The outcome is read right after OnStartDownload, so that call has to last until the run is over.
// It must also end inside this function because the pump hook captures locals by reference.
int RunSingleDownload(int argc, char** argv, const LinuxOptions& options, IHidBackend& hidBackend,
                      const NamedReader* pReader) {
    LoaderSettings settings(hidBackend);
    settings.m_strTitle = ProgramTitle();
    // The stored settings first; the options override them for this run.
    const CQSettingsStore store;
    LoadSettings(settings, store);
    // The command line is read into settings that already hold the stored values, so an option not
    // given keeps its stored value. A refused line ends the run before the log file is opened.
    if (ReadCommandLine(argc, argv, settings) != CommandLineOutcome::Accepted) {
        return ReportBadOptions(CommandLineReason(argc, argv));
    }
    const UsbIds usbIds = ConnectLinkToSettings(settings.m_link, store);
    // The binding follows the general link setup and narrows it to one reader. A null pReader
    // leaves the link to the connection settings alone.
    if (pReader != nullptr) {
        BindLinkToReader(settings.m_link, *pReader->pDirectory, pReader->device);
    }

    COutputStream out(stdout);
    COutputStream err(stderr);
    CRunLog log;
    // A log that cannot be opened stops the run before any waiting or downloading, with an exit
    // code of its own.
    if (!log.Open(options, err)) {
        return kCannotCreateExitCode;
    }
    settings.m_link.SetLog(log.Sink());

    CReaderWaits waits(settings, hidBackend, store, usbIds, options);
    waits.WaitBeforeOpening(stderr, ::isatty(STDERR_FILENO) == 1);
    // The plan branches off after the wait, so --wait works with it too, and before the event view
    // and the job exist, so no start or done event is emitted here.
    if (options.bPlan) {
        return RunPlan(settings, options, out, err, SerialDevice(settings, store));
    }

    CEventView events(settings, settings.m_link.Clock());
    TerminalViewOptions viewOptions;
    viewOptions.bQuiet = options.bQuiet || options.bJson;
    // Bars need a terminal on stdout, no JSON and no verbosity. With -v the verbosity is 1, so
    // there are no bars and nColumns becomes 0.
    viewOptions.bBars = !options.bJson && options.nVerbosity == 0 && ::isatty(STDOUT_FILENO) == 1;
    viewOptions.nColumns = viewOptions.bBars ? TerminalColumns(STDOUT_FILENO) : 0;
    viewOptions.nErrorColumns = ::isatty(STDERR_FILENO) == 1 ? TerminalColumns(STDERR_FILENO) : 0;
    // Under --json stdout holds the objects only; the human lines go to stderr.
    CTerminalView terminal(options.bJson ? err : out, err, viewOptions);
    CJsonEventSink json(out);
    CEventLog eventLog(settings.m_link.Log());
    if (options.bJson) {
        events.AddSink(json);
    }
    events.AddSink(terminal);
    events.AddSink(eventLog);

    // The source is set before EmitStart so that the start event can already name the reader. A
    // plain USB download has neither a node nor a port path to give.
    if (pReader != nullptr) {
        events.SetSource(pReader->device.strNode, pReader->device.strPortPath);
    } else {
        events.SetSource(SerialDevice(settings, store), {});
    }
    events.EmitStart(StartEventOf(settings));

    // From here on a signal does not end the process by itself: CancelSignal() reports it and the
    // hook below turns it into a cancelled job.
    InstallRunSignals();
    CUsbRemovalWatch watch(hidBackend, settings.m_link, usbIds.nVendorId, usbIds.nProductId);
    CDownloadJob job(settings, events, DefaultTempFolder());
    bool bCancelNoticed = false;
    std::string strPhaseAtCancel;
    // Runs at the event pumps of the job, so a cancel takes effect at the next pump and not at the
    // moment of the signal. The flag makes a signal that stays set act once; without it the
    // message and the cancel would repeat at every pump.
    events.SetPumpHook([&] {
        watch.Check();
        if (CancelSignal() != 0 && !bCancelNoticed) {
            bCancelNoticed = true;
            // Taken before job.Cancel(), because cancelling may move the run to another phase and
            // the hint at the end depends on what the reader was doing at that moment.
            strPhaseAtCancel = events.CurrentPhase();
            job.Cancel();
            // The bars are one unfinished line; closing it first keeps the message from being
            // written onto the same row.
            terminal.EndBarLine();
            err.Write(WrapToWidth(std::string(FrontText(FrontTextId::Cancelling)),
                                  viewOptions.nErrorColumns) +
                      "\n");
        }
    });
    // The waits have to be attached before the job starts, or its run would begin without them.
    waits.Attach(job);
    job.OnStartDownload();

    DoneEvent done;
    done.nCode = settings.m_nExitCode;
    done.bOk = settings.m_nExitCode == RS_OK;
    done.strResult = events.ResultText();
    // A successful run leaves message, detail and hint empty. On failure the hint is worked out
    // from the connection mode and the error number of the last failed opening.
    if (!done.bOk) {
        done.strMessage = FormatFinalMessage(job.FinalStatus());
        done.strDetail = FailureDetail(settings, job.FinalStatus());
        done.strHint = PermissionHint(settings.m_nConnectMode, settings.m_link.LastOpenErrno());
    }
    // This follows the failure texts on purpose: the hint about a busy reader replaces a
    // permission hint set above. The folder is removed only now, when the job no longer works with
    // its files. A signal that no pump noticed leaves the run with its ordinary outcome.
    if (bCancelNoticed) {
        RemovePackageFolder();
        if (ReaderMayBeBusy(strPhaseAtCancel)) {
            done.strHint = FrontText(FrontTextId::ReaderMayBeBusy);
        }
    }
    events.EmitDone(done);
    return settings.m_nExitCode;
}

namespace {

int RunDownload(int argc, char** argv, const LinuxOptions& options) {
    // The backend is owned here and outlives the download, which borrows it by reference.
    CHidapiBackend hidBackend;
    return RunSingleDownload(argc, argv, options, hidBackend, nullptr);
}

}  // namespace

int ReportBadOptions(const std::string& strReason) {
    std::fprintf(stderr, "pellorin: %s\n", strReason.c_str());
    PrintUsage(stderr);
    return kUsageExitCode;
}

// The list and the chosen readers come before the argument count is tested, because their options
// are already taken out of argv: --list alone arrives with argc 1 and must not be answered with
// the usage.
int RunTerminal(int argc, char** argv, const LinuxOptions& options) {
    if (options.bList) {
        return RunReaderList(argc, argv, options);
    }
    if (options.bIdentify) {
        return ReportBadOptions("--identify goes with --list");
    }
    if (options.bAll || !options.devices.empty()) {
        return RunChosenReaders(argc, argv, options);
    }
    if (argc <= 1) {
        std::fprintf(stderr, "%s\n", kNeedsDisplay);
        PrintUsage(stderr);
        return kUsageExitCode;
    }
    // Help and version count only as the sole remaining argument; next to others they go on to the
    // download's own command-line check.
    if (argc == 2 && IsHelpToken(argv[1])) {
        PrintUsage(stdout);
        return 0;
    }
    if (argc == 2 && std::string_view(argv[1]) == "--version") {
        std::fputs(VersionText().c_str(), stdout);
        return 0;
    }
    if (options.identityText && !options.bPlan) {
        return ReportBadOptions("--identity: only with --plan");
    }
    return RunDownload(argc, argv, options);
}
