// SPDX-License-Identifier: MIT
#include "cli/PlanAndWaits.h"

#include <cstring>

#include "cli/TerminalRun.h"
#include "core/base/ConnectMode.h"
#include "core/base/Messages.h"
#include "core/engine/PlanReport.h"
#include "core/engine/ReaderWaits.h"
#include "core/link/IdentityText.h"

namespace {

constexpr std::size_t kIdentityTextLength = 30;
constexpr std::size_t kStatusLineSize = 200;

const char* StepName(DownloadStep step) {
    switch (step) {
        case STEP_SEND:
            return "send";
        case STEP_BATCH_REBOOT:
            return "batch reboot";
        case STEP_EXPECT_REBOOT:
            return "expect reboot";
        case STEP_AWAIT_INSTALL:
            return "await install";
        case STEP_AWAIT_STORE:
            return "await store";
        case STEP_REBOOT_WAIT:
            return "reboot wait";
        case STEP_FIXED_REBOOT_WAIT:
            return "fixed reboot wait";
        case STEP_FIXED_INSTALL_WAIT:
            return "fixed install wait";
        case STEP_REFORMAT_WAIT:
            return "reformat wait";
        case STEP_RECONNECT:
            return "reconnect";
        case STEP_NONE:
            break;
    }
    return "";
}

// Waits that end on the reader's reply are "up to" their length; the others last it (or, with
// --fast-reconnect, end when the reader is back).
bool IsPolledWait(DownloadStep step) {
    return step == STEP_AWAIT_INSTALL || step == STEP_AWAIT_STORE;
}

std::string Seconds(int nMs) {
    char szText[32];
    std::snprintf(szText, sizeof szText, "%d.%03d s", nMs / 1000, nMs % 1000);
    return szText;
}

std::string Join(const std::vector<std::string>& parts) {
    std::string strText;
    for (const std::string& strPart : parts) {
        strText += (strText.empty() ? "" : ", ") + strPart;
    }
    return strText;
}

void PrintFile(std::FILE* pOut, const PlannedFile& file, int nIndex) {
    std::fprintf(pOut, "%2d. %s: %s", nIndex, file.strName.c_str(), file.strKind.c_str());
    if (!file.actions.empty()) {
        std::fprintf(pOut, "; %s", Join(file.actions).c_str());
    }
    if (file.nBatchCommands > 0) {
        std::fprintf(pOut, "; %d commands", file.nBatchCommands);
    } else {
        std::fprintf(pOut, "; %lld bytes, %lld blocks", file.nBytes, file.nBlocks);
    }
    std::fputc('\n', pOut);
    if (file.nCode != RS_OK) {
        std::fprintf(pOut, "    refused, code %d: %s\n", file.nCode, file.strMessage.c_str());
    }
    if (!file.strNote.empty()) {
        std::fprintf(pOut, "    %s\n", file.strNote.c_str());
    }
    if (!file.bSent) {
        return;
    }
    for (const PlannedStep& step : file.steps) {
        std::string strWait;
        if (step.time.nWaitSeconds > 0) {
            strWait = (IsPolledWait(step.step) ? "wait up to " : "wait ") +
                      std::to_string(step.time.nWaitSeconds) + " s";
        }
        std::fprintf(pOut, "    %-18s %-16s %12s\n", StepName(step.step), strWait.c_str(),
                     Seconds(step.time.nExpectedMs).c_str());
    }
    std::fprintf(pOut, "    %-35s %12s\n", "file", Seconds(file.time.nExpectedMs).c_str());
}

void PrintReport(std::FILE* pOut, const LoaderSettings& settings, const PlanReport& report,
                 bool bFromText) {
    char szLine[kStatusLineSize] = {};
    ::FormatStatusLine(settings.m_nConnectMode, report.identity, szLine, sizeof szLine);
    const char* pszLine = szLine[0] == '\n' ? szLine + 1 : szLine;
    std::fprintf(pOut, "Plan for %s (nothing is sent)\n", settings.m_strFileName.c_str());
    std::fprintf(pOut, "Reader: %s%s\n", pszLine, bFromText ? " (from --identity)" : "");
    if (report.bPackage && !report.strModelFolder.empty()) {
        std::fprintf(pOut, "Package: model folder %s/, %s\n", report.strModelFolder.c_str(),
                     report.bOrderFile ? "in the order of order.txt" : "in name order");
    }
    if (!report.strRadioChip.empty()) {
        std::fprintf(pOut, "Radio chip: %s\n", report.strRadioChip.c_str());
    }
    if (report.nConnectMs > 0) {
        std::fprintf(pOut, "    %-35s %12s\n", "connect", Seconds(report.nConnectMs).c_str());
    }
    int nIndex = 0;
    for (const PlannedFile& file : report.files) {
        PrintFile(pOut, file, ++nIndex);
    }
    std::fprintf(pOut, "Total: %s expected, at most %s\n",
                 Seconds(report.total.nExpectedMs).c_str(),
                 Seconds(report.total.nLongestMs).c_str());
    if (report.nCode == RS_OK) {
        std::fprintf(pOut, "The download would succeed (exit code 0).\n");
    } else {
        std::fprintf(pOut, "The download would end with code %d: %s\n", report.nCode,
                     report.strMessage.c_str());
    }
}

}  // namespace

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

int RunPlan(CDownloadJob& job, LoaderSettings& settings, const LinuxOptions& options,
            std::FILE* pOut, std::FILE* pErr) {
    const bool bFromText = options.identityText.has_value();
    if (bFromText && !ParseIdentityOption(*options.identityText, settings.m_readerInfo)) {
        return ReportBadOptions("--identity: \"" + *options.identityText +
                                "\" is not the reader's 30-character identity text");
    }
    ReaderTimes readerTimes;
    readerTimes.bFastReconnect = options.eFastReconnect != FastReconnect::Off;
    readerTimes.bProbe = options.eFastReconnect == FastReconnect::Probe;
    PlanReport report;
    job.PlanDownload(report, readerTimes, !bFromText);
    settings.m_link.Close(true);
    PrintReport(pOut, settings, report, bFromText);
    if (report.nCode != RS_OK && pErr != pOut) {
        std::fprintf(pErr, "%s\n", report.strMessage.c_str());
    }
    return report.nCode;
}

CReaderWaits::CReaderWaits(LoaderSettings& settings, IHidBackend& backend,
                           const ISettingsStore& store, UsbIds usbIds, const LinuxOptions& options)
    : m_settings(settings),
      m_backend(backend),
      m_store(store),
      m_usbIds(usbIds),
      m_options(options) {}

std::string CReaderWaits::PortPath() const {
    return PortPathFromSettings(m_store, m_settings.m_nConnectMode, m_settings.m_nSerialPortNum);
}

void CReaderWaits::WaitBeforeOpening(std::FILE* pErr, bool bTerminal) {
    if (!m_options.nWaitSeconds || m_options.identityText) {
        return;
    }
    const auto fnPresent =
        ReaderPresenceCheck(m_settings.m_link, m_backend, m_usbIds.nVendorId, m_usbIds.nProductId,
                            m_settings.m_nConnectMode, m_settings.m_nSerialPortNum,
                            BitsPerSecondFromIndex(m_settings.m_nBitsPerSecondIndex), PortPath());
    bool bShown = false;
    const bool bThere = WaitForReader(
        m_settings.m_link.Clock(), *m_options.nWaitSeconds, fnPresent, [&](int nSecondsLeft) {
            if (bTerminal) {
                std::fprintf(pErr, "\rWaiting for the reader: %3d s ", nSecondsLeft);
            } else if (!bShown) {
                std::fprintf(pErr, "Waiting up to %d s for the reader\n", nSecondsLeft);
            }
            bShown = true;
            std::fflush(pErr);
        });
    if (bShown && bTerminal) {
        std::fprintf(pErr, "\r%s\n",
                     bThere ? "The reader is there.         " : "No reader came.               ");
    }
}

void CReaderWaits::Attach(CDownloadJob& job) {
    if (m_options.eFastReconnect == FastReconnect::Off) {
        return;
    }
    m_pWatch =
        MakeReturnWatch(m_settings.m_nConnectMode, m_options.eFastReconnect == FastReconnect::Probe,
                        m_backend, m_usbIds.nVendorId, m_usbIds.nProductId, PortPath());
    job.m_pReturnWatch = m_pWatch.get();
}
