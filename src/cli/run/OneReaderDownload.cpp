// SPDX-License-Identifier: MIT
// The download of a run with one reader: the job, the event view with its sinks (terminal bars
// or lines, JSON Lines, the log), the removal watch, the cancel signals, and the outcome. A
// reader named with --device or found by --all ends its JSON Lines with its summary object, as
// a run over several readers does.
#include <unistd.h>

#include <string>

#include "cli/multi/ReaderJobs.h"
#include "cli/options/LinuxOptions.h"
#include "cli/output/JsonEventSink.h"
#include "cli/process/Signals.h"
#include "cli/process/UsbRemovalWatch.h"
#include "cli/run/OneReaderRun.h"
#include "cli/views/CEventView.h"
#include "cli/views/FrontTexts.h"
#include "cli/views/TerminalView.h"
#include "core/engine/job/CDownloadJob.h"

int DownloadOneReader(OneReaderRun& run) {
    const LinuxOptions& options = run.command.options;
    LoaderSettings& settings = run.settings;
    COutputStream& out = run.out;
    COutputStream& err = run.err;

    CEventView events(settings, settings.m_link.Clock());
    TerminalViewOptions viewOptions;
    viewOptions.bQuiet = options.bQuiet || options.bJson;
    viewOptions.bVersions = options.bSkipCurrent;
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

    if (run.pReader != nullptr) {
        events.SetSource(run.pReader->device.strNode, run.pReader->device.strPortPath);
    } else {
        events.SetSource(run.SerialDevice(), {});
    }
    events.EmitStart(StartEventOf(settings));

    CUsbRemovalWatch watch(run.hidBackend, settings.m_link, run.usbIds.nVendorId,
                           run.usbIds.nProductId);
    CDownloadJob job(settings, events, DefaultTempFolder());
    bool bCancelNoticed = false;
    std::string strPhaseAtCancel;
    events.SetPumpHook([&] {
        watch.Check();
        if (CancelSignal() != 0 && !bCancelNoticed) {
            bCancelNoticed = true;
            strPhaseAtCancel = events.CurrentPhase();
            job.Cancel();
            terminal.EndBarLine();
            err.Write(WrapToWidth(std::string(FrontText(FrontTextId::Cancelling)),
                                  viewOptions.nErrorColumns) +
                      "\n");
        }
    });
    run.waits->Attach(job);
    if (CancelSignal() != 0) {
        // The signal came before the download began: the job opens nothing.
        bCancelNoticed = true;
        job.Cancel();
    }
    job.OnStartDownload();

    const std::string strBusyHint = bCancelNoticed ? BusyReaderHint(strPhaseAtCancel) : "";
    events.EmitDone(DoneEventOf(settings, job.FinalStatus(), events.ResultText(), strBusyHint,
                                run.log.FileWriteError(), job.Versions()));
    if (options.bJson && run.pReader != nullptr) {
        ReaderOutcome outcome;
        outcome.device = run.pReader->device;
        outcome.nReaderId = settings.m_readerInfo.m_nSerialNumber;
        outcome.nCode = settings.m_nExitCode;
        outcome.strMessage = OutcomeMessage(outcome.nCode, job.FinalStatus(), events.ResultText());
        outcome.versions = job.Versions();
        if (outcome.nCode == RS_OK && outcome.versions.NothingToDo()) {
            outcome.strMessage = NothingToDoText();
        }
        json.OnSummary(SummaryEventOf(outcome, events.ElapsedS()));
    }
    return settings.m_nExitCode;
}
