// SPDX-License-Identifier: MIT
// The download of a run with one reader: the job, the event view with its sinks (terminal bars
// or lines, JSON Lines, the log), the removal watch, the cancel signals, and the outcome.
#include <unistd.h>

#include <string>

#include "cli/options/LinuxOptions.h"
#include "cli/output/JsonEventSink.h"
#include "cli/process/Signals.h"
#include "cli/process/UsbRemovalWatch.h"
#include "cli/run/OneReaderRun.h"
#include "cli/views/CEventView.h"
#include "cli/views/FrontTexts.h"
#include "cli/views/TerminalView.h"
#include "core/app/FailureDetail.h"
#include "core/app/PermissionHint.h"
#include "core/engine/job/CDownloadJob.h"

int DownloadOneReader(OneReaderRun& run) {
    const LinuxOptions& options = run.command.options;
    LoaderSettings& settings = run.settings;
    COutputStream& out = run.out;
    COutputStream& err = run.err;

    CEventView events(settings, settings.m_link.Clock());
    TerminalViewOptions viewOptions;
    viewOptions.bQuiet = options.bQuiet || options.bJson;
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

    DoneEvent done;
    done.nCode = settings.m_nExitCode;
    done.bOk = settings.m_nExitCode == RS_OK;
    done.strResult = events.ResultText();
    if (!done.bOk) {
        done.strMessage = FormatFinalMessage(job.FinalStatus());
        done.strDetail = FailureDetail(settings, job.FinalStatus());
        done.strHint = PermissionHint(settings.m_nConnectMode, settings.m_link.LastOpenErrno());
    }
    const std::string strBusyHint = bCancelNoticed ? BusyReaderHint(strPhaseAtCancel) : "";
    if (!strBusyHint.empty()) {
        done.strHint = strBusyHint;
    }
    done.strLogError = run.log.FileWriteError();
    events.EmitDone(done);
    return settings.m_nExitCode;
}
