// SPDX-License-Identifier: MIT
#include "cli/run/RunWaits.h"

#include "cli/process/Signals.h"
#include "core/engine/presence/ReaderWaits.h"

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
    const auto fnReaderPresent =
        ReaderPresenceCheck(m_settings.m_link, m_backend, m_usbIds.nVendorId, m_usbIds.nProductId,
                            m_settings.m_nConnectMode, m_settings.m_nSerialPortNum,
                            BitsPerSecondFromIndex(m_settings.m_nBitsPerSecondIndex), PortPath());
    // A cancel ends the wait like a reader that came; the run then opens nothing.
    const auto fnPresent = [&fnReaderPresent] { return CancelSignal() != 0 || fnReaderPresent(); };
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
    if (bShown && bTerminal && CancelSignal() != 0) {
        std::fputs("\n", pErr);
    } else if (bShown && bTerminal) {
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
