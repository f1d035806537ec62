// SPDX-License-Identifier: MIT
#include "cli/run/RunWaits.h"

#include "cli/process/Signals.h"
#include "core/engine/presence/ReaderWaits.h"

// Waits for readers to appear, with a countdown, and prepares the watch for a reader that returns
// during a download. The waits look once more at each poll through a predicate that also turns
// true on a cancel signal. A wait that ends early therefore does not prove that a reader came, and
// callers look at CancelSignal or at the collected readers instead. WaitBeforeOpening runs before
// the work, and Attach before the job starts.
bool WaitWithCountdown(std::FILE* pErr, bool bTerminal, const CountdownWait& fnWait) {
    bool bShown = false;
    const bool bThere = fnWait([&](int nSecondsLeft) {
        if (bTerminal) {
            std::fprintf(pErr, "\rWaiting for the reader: %3d s ", nSecondsLeft);
        } else if (!bShown) {
            // Without a terminal there is no line to redraw, so only the first report is printed,
            // with the full time that is left.
            std::fprintf(pErr, "Waiting up to %d s for the reader\n", nSecondsLeft);
        }
        bShown = true;
        std::fflush(pErr);
    });
    // On a cancel fnWait may return true as well, so neither closing text would be reliable; only
    // the open line is ended.
    if (bShown && bTerminal && CancelSignal() != 0) {
        std::fputs("\n", pErr);
    } else if (bShown && bTerminal) {
        // The trailing blanks overwrite what is left of the longer countdown line.
        std::fprintf(pErr, "\r%s\n",
                     bThere ? "The reader is there.         " : "No reader came.               ");
    }
    return bThere;
}

namespace {

// Whether the named readers that cannot be chosen now may still come: each of them has nothing
// attached under its name yet (none is a device refused for what it is), and there is one.
bool MissingReadersMayCome(IDeviceDirectory& directory, const ReaderChoiceRequest& request) {
    bool bMissing = false;
    for (const std::string& strName : request.named) {
        // Each name is tried alone, so that one missing reader does not hide the state of the
        // others. With A choosable and B not attached the result is true; with A choosable and C
        // attached but refused it is false.
        ReaderChoiceRequest one = request;
        one.named = {strName};
        std::vector<ReaderDevice> chosen;
        std::string strError;
        if (ChooseReaders(directory, one, chosen, strError)) {
            continue;
        }
        // The device is there and was still refused, so waiting would not change the answer.
        if (directory.Describe(request.nMode, ParseReaderName(strName).strValue).has_value()) {
            return false;
        }
        bMissing = true;
    }
    return bMissing;
}

}  // namespace

bool ChooseReadersWithin(IDeviceDirectory& directory, const ReaderChoiceRequest& request,
                         IClock& clock, int nSeconds,
                         const std::function<void(int nSecondsLeft)>& fnCountdown,
                         std::vector<ReaderDevice>& chosen, std::string& strError) {
    if (ChooseReaders(directory, request, chosen, strError)) {
        return true;
    }
    // Waiting makes sense only for names: with bAll there is no particular reader to expect.
    if (nSeconds <= 0 || request.bAll || !MissingReadersMayCome(directory, request)) {
        return false;
    }
    // A cancel ends the wait; the choice then stays refused.
    WaitForReader(
        clock, nSeconds,
        [&] { return CancelSignal() != 0 || ChooseReaders(directory, request, chosen, strError); },
        fnCountdown);
    // The wait's own result is not used, because it is also true after a cancel; only a filled
    // list counts as a choice.
    return !chosen.empty();
}

std::vector<ReaderDevice> ListReadersWithin(
    IDeviceDirectory& directory, const std::vector<int>& modes, std::uint16_t nVendorId,
    std::uint16_t nProductId, std::size_t nWanted, IClock& clock, int nSeconds,
    const std::function<void(int nSecondsLeft)>& fnCountdown) {
    std::vector<ReaderDevice> readers;
    const auto fnEnough = [&] {
        // The lambda runs again at each poll, so without the clear a reader would be counted once
        // per look.
        readers.clear();
        for (const int nMode : modes) {
            const std::vector<ReaderDevice> listed = directory.List(nMode, nVendorId, nProductId);
            readers.insert(readers.end(), listed.begin(), listed.end());
        }
        return readers.size() >= nWanted;
    };
    if (!fnEnough() && nSeconds > 0) {
        WaitForReader(
            clock, nSeconds, [&] { return CancelSignal() != 0 || fnEnough(); }, fnCountdown);
    }
    // After a timeout or a cancel this is the latest listing, which may hold fewer than nWanted
    // readers.
    return readers;
}

CReaderWaits::CReaderWaits(LoaderSettings& settings, const LinuxOptions& options)
    : m_settings(settings), m_options(options) {}

void CReaderWaits::WaitBeforeOpening(std::FILE* pErr, bool bTerminal) {
    // The first test asks whether a wait was requested at all, not whether it is above zero. With
    // an identity text no reader is contacted, so there is nothing to wait for.
    if (!m_options.nWaitSeconds || m_options.identityText) {
        return;
    }
    const auto fnReaderPresent = ReaderPresenceCheck(
        m_settings.m_link, m_settings.m_nConnectMode, m_settings.m_nSerialPortNum,
        BitsPerSecondFromIndex(m_settings.m_nBitsPerSecondIndex));
    // A cancel ends the wait like a reader that came; the run then opens nothing.
    const auto fnPresent = [&fnReaderPresent] { return CancelSignal() != 0 || fnReaderPresent(); };
    // The result is dropped: the work starts even if no reader came, and reports that itself.
    WaitWithCountdown(pErr, bTerminal, [&](const std::function<void(int)>& fnCountdown) {
        return WaitForReader(m_settings.m_link.Clock(), *m_options.nWaitSeconds, fnPresent,
                             fnCountdown);
    });
}

void CReaderWaits::Attach(CDownloadJob& job) {
    if (m_options.eFastReconnect == FastReconnect::Off) {
        return;
    }
    // m_pWatch keeps ownership and the job gets a bare pointer, so this object must outlive the
    // job's use of it.
    m_pWatch =
        MakeReturnWatch(m_settings.m_link, m_settings.m_nConnectMode, m_settings.m_nSerialPortNum,
                        m_options.eFastReconnect == FastReconnect::Probe);
    job.m_pReturnWatch = m_pWatch.get();
}
