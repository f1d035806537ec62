// SPDX-License-Identifier: MIT
#include "cli/PlanAndWaits.h"

#include <cstring>

#include "cli/PlanOutput.h"
#include "cli/TerminalRun.h"
#include "core/engine/PlanReport.h"
#include "core/engine/ReaderWaits.h"
#include "core/engine/plan/Planner.h"
#include "core/link/IdentityText.h"

namespace {

// Carries out the parts of a terminal run around the download itself: showing its plan, and
// waiting for a reader. RunPlan fills in the reader's identity if one was given as text, lets the
// job plan, closes the link and then prints. CReaderWaits is used in two steps, WaitBeforeOpening
// ahead of the first opening and Attach to give the job its return watch.
constexpr std::size_t kIdentityTextLength = 30;

}  // namespace

bool ParseIdentityOption(const std::string& strText, ReaderInfo& info) {
    // Counts bytes, and is the only test that can fail: what the scan makes of the text does not
    // change the result.
    if (strText.size() != kIdentityTextLength) {
        return false;
    }
    char szText[kIdentityTextBufferSize] = {};
    std::memcpy(szText, strText.data(), strText.size());
    RepairIdentityText(szText);
    // Cleared first, so that fields the scan does not set keep nothing from an earlier reader.
    info = ReaderInfo{};
    ScanIdentityText(szText, info);
    return true;
}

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
    PlanDownload(settings, DefaultTempFolder(), readerTimes, !bFromText, report);

    const PlanShown shown{settings.m_nConnectMode, settings.m_strFileName, settings.m_strFilePath,
                          strDevice, bFromText};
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

// All arguments except the USB ids are kept as references and have to outlive this object.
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
    // A plan from an identity text needs no reader, so there is nothing to wait for even with
    // --wait.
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
            // On a terminal the carriage return redraws the countdown in place; elsewhere a single
            // line is printed, on the first call only.
            if (bTerminal) {
                std::fprintf(pErr, "\rWaiting for the reader: %3d s ", nSecondsLeft);
            } else if (!bShown) {
                std::fprintf(pErr, "Waiting up to %d s for the reader\n", nSecondsLeft);
            }
            bShown = true;
            std::fflush(pErr);
        });
    // Replaces the countdown, hence only if one was drawn. The trailing blanks wipe out what is
    // left of the longer line.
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
    // The job gets a bare pointer while this object keeps the ownership, so it must live as long
    // as the job may use the watch. A second Attach destroys the watch handed out before.
    job.m_pReturnWatch = m_pWatch.get();
}
