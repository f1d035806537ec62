// SPDX-License-Identifier: MIT
#include "cli/run/OneReaderRun.h"

#include <unistd.h>

#include "cli/options/CommandLineReason.h"
#include "cli/options/TerminalUsage.h"
#include "cli/output/RunHeader.h"
#include "cli/process/Signals.h"
#include "core/app/CommandLine.h"
#include "core/app/Title.h"
#include "core/base/ConnectMode.h"
#include "devices/ReaderChoice.h"
#include "devices/UdevDirectory.h"

// Sets up a run with one reader and hands it to a work function, whose exit code it returns.
// RunOneReader fills one OneReaderRun in a fixed order: settings, link, conflict checks, log,
// recording, signals, the wait for the reader, then the work. Each step relies on earlier ones,
// and a refused command line or a file that cannot be opened returns before the signal handlers
// are installed and the work starts. SerialDevice and HeaderFactsOf derive the device path and the
// log header from that same record.
OneReaderRun::OneReaderRun(const TerminalCommand& command, IHidBackend& hidBackend,
                           const NamedReader* pReader)
    : command(command), hidBackend(hidBackend), pReader(pReader), settings(hidBackend) {}

std::string OneReaderRun::SerialDevice() const {
    if (settings.m_nConnectMode != CONNECT_SERIAL && settings.m_nConnectMode != CONNECT_VCOM) {
        return {};
    }
    return settings.m_link.PortPath(settings.m_nConnectMode, settings.m_nSerialPortNum);
}

namespace {

// What the log file's header says of this run. The reader the link opens: the named one, the
// node of a serial mode as udev knows it, or on USB every reader that the link may pick.
RunHeaderFacts HeaderFactsOf(const OneReaderRun& run) {
    RunHeaderFacts facts =
        RunFactsOf(run.command.options, run.store, run.usbIds, run.settings.m_strFilePath);
    facts.nMode = run.settings.m_nConnectMode;
    if (run.pReader != nullptr) {
        // A named reader is already described, so the udev lookup below is skipped.
        facts.devices.push_back(run.pReader->device);
        return facts;
    }
    CUdevDirectory directory;
    const std::string strNode = run.SerialDevice();
    if (!strNode.empty()) {
        ReaderDevice device;
        device.nMode = facts.nMode;
        device.strNode = strNode;
        // When udev has no description of the node, the header still gets the mode and the path.
        facts.devices.push_back(directory.Describe(facts.nMode, strNode).value_or(device));
    } else if (facts.nMode == CONNECT_USB) {
        // More than one reader may be listed here, or none, so the label says "attached" rather
        // than naming the one in use.
        facts.devices = directory.List(CONNECT_USB, facts.nVendorId, facts.nProductId);
        facts.strDeviceLabel = "attached reader";
    }
    return facts;
}

}  // namespace

int RunOneReader(const TerminalCommand& command, IHidBackend& hidBackend,
                 const NamedReader* pReader, OneReaderWork fnWork) {
    OneReaderRun run(command, hidBackend, pReader);
    LoaderSettings& settings = run.settings;
    settings.m_strTitle = ProgramTitle();
    // The stored settings first; the options override them for this run.
    LoadSettings(settings, run.store);
    if (ReadCommandLine(command.argc, command.argv, settings) != CommandLineOutcome::Accepted) {
        return ReportBadOptions(CommandLineReason(command.argc, command.argv));
    }
    settings.m_bSkipCurrent = command.options.bSkipCurrent;
    // Comes after the command line is read, so that the link takes the overridden settings;
    // binding to a named reader then narrows the link set up here.
    run.usbIds = ConnectLinkToSettings(settings.m_link, run.store);
    if (pReader != nullptr) {
        BindLinkToReader(settings.m_link, *pReader->pDirectory, pReader->device);
    }

    // Both conflict checks need the final m_strFilePath, and both come before anything is opened,
    // so a refused name leaves no log or recording begun.
    const std::string strLogConflict =
        LogFileConflict(command.options.strLogFile, settings.m_strFilePath);
    if (!strLogConflict.empty()) {
        return ReportBadOptions(strLogConflict);
    }
    const std::string& strRecordFile = command.options.strRecordFile;
    const std::string strRecordConflict =
        CSessionRecording::Conflict(strRecordFile, settings.m_strFilePath);
    if (!strRecordConflict.empty()) {
        return ReportBadOptions(strRecordConflict);
    }
    if (!run.log.Open(command.options, run.err)) {
        return kCannotCreateExitCode;
    }
    // The facts are gathered only when there is a file to write them to, which spares the device
    // lookup otherwise.
    if (run.log.HasFile()) {
        run.log.WriteFileHeader(RunHeaderText(HeaderFactsOf(run)));
    }
    if (!strRecordFile.empty() && !run.recording.Open(strRecordFile, settings.m_link, run.err)) {
        return kCannotCreateExitCode;
    }
    settings.m_link.SetLog(run.log.Sink());
    // From here on a signal cancels: the wait and the plan end early, and the port is freed.
    InstallRunSignals(!command.options.bJson && ::isatty(STDOUT_FILENO) == 1);

    // waits is empty until here, and DownloadOneReader dereferences it, so this must come before
    // fnWork.
    run.waits.emplace(settings, command.options);
    // The countdown goes to stderr, which leaves stdout to the work's own output.
    run.waits->WaitBeforeOpening(stderr, ::isatty(STDERR_FILENO) == 1);
    const int nExitCode = fnWork(run);
    run.recording.Finish(nExitCode, run.err);
    return nExitCode;
}
