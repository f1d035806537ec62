// SPDX-License-Identifier: MIT
// The plan of a run with one reader (--plan, --identity): what the download would do, shown as
// lines or as one JSON object, without sending anything.
#include <cstring>

#include "cli/options/LinuxOptions.h"
#include "cli/options/TerminalUsage.h"
#include "cli/output/PlanOutput.h"
#include "cli/process/Signals.h"
#include "cli/run/OneReaderRun.h"
#include "core/engine/job/CDownloadJob.h"
#include "core/engine/plan/Planner.h"
#include "core/link/IdentityText.h"

namespace {

constexpr std::size_t kIdentityTextLength = 30;

// The identity text as the reader gives it (30 characters) into a ReaderInfo; false when it
// does not have 30 characters.
bool ParseIdentityOption(const std::string& strText, ReaderInfo& info) {
    if (strText.size() != kIdentityTextLength) {
        return false;
    }
    char szText[kIdentityTextBufferSize] = {};
    std::memcpy(szText, strText.data(), strText.size());
    RepairIdentityText(szText);
    info = ReaderInfo{};
    ScanIdentityText(szText, info);
    return true;
}

// Shows what the download of the settings' file would do and returns the code the run would
// end with. strDevice: the serial device path, empty for USB.
int RunPlan(LoaderSettings& settings, const LinuxOptions& options, COutputStream& out,
            COutputStream& err, const std::string& strDevice) {
    const bool bFromText = options.identityText.has_value();
    if (bFromText && !ParseIdentityOption(*options.identityText, settings.m_readerInfo)) {
        return ReportBadOptions("--identity: \"" + *options.identityText +
                                "\" is not the reader's 30-character identity text");
    }
    ReaderTimes readerTimes;
    readerTimes.bFastReconnect = options.eFastReconnect != FastReconnect::Off;
    readerTimes.bProbe = options.eFastReconnect == FastReconnect::Probe;
    PlanReport report;
    if (CancelSignal() == 0) {
        PlanDownload(settings, DefaultTempFolder(), readerTimes, !bFromText, report);
    }
    // A signal before or during the plan shows nothing of it: the run was cancelled.
    if (CancelSignal() != 0) {
        ReaderStatus cancelled;
        cancelled.m_nCode = RS_CANCELLED;
        if (options.bJson || !options.bQuiet) {
            err.Write(FormatFinalMessage(cancelled) + "\n");
        }
        return RS_CANCELLED;
    }

    const PlanShown shown{settings.m_nConnectMode,
                          settings.m_strFileName,
                          settings.m_strFilePath,
                          strDevice,
                          bFromText,
                          {}};
    if (options.bJson) {
        out.Write(PlanJson(report, shown));
    } else {
        out.Write(PlanText(report, shown));
    }
    if (report.nCode != RS_OK && (options.bJson || !options.bQuiet)) {
        err.Write(report.strMessage + "\n");
    }
    return report.nCode;
}

}  // namespace

int PlanOneReader(OneReaderRun& run) {
    const int nCode =
        RunPlan(run.settings, run.command.options, run.out, run.err, run.SerialDevice());
    run.log.ReportFileWriteError(run.err);
    return nCode;
}
