// SPDX-License-Identifier: MIT
// The reader waits a terminal run asks for: --wait before the first opening (and before a reader
// named with --device can be chosen), --fast-reconnect during reboot and reformat waits. Both
// look for the reader that the run's link opens (the named one with --device), so the wait, the
// return and the opening agree on the reader.
#pragma once

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cli/options/LinuxOptions.h"
#include "core/app/LoaderSettings.h"
#include "core/engine/job/CDownloadJob.h"
#include "core/engine/presence/ReaderPresence.h"
#include "devices/ReaderChoice.h"

// A wait for the reader that reports the seconds left to fnCountdown; true when it came.
using CountdownWait = std::function<bool(const std::function<void(int nSecondsLeft)>& fnCountdown)>;
// Runs fnWait with --wait's countdown on pErr: one line redrawn in place on a terminal, else a
// single line when the wait starts. Returns what fnWait returned.
bool WaitWithCountdown(std::FILE* pErr, bool bTerminal, const CountdownWait& fnWait);

// ChooseReaders for a run that waits up to nSeconds: while named readers are not attached yet
// the choice is asked for again, as WaitForReader asks, until every one is there. A name refused
// for what it is (a HID device with other IDs), a reader named twice and --all are answered at
// once.
bool ChooseReadersWithin(IDeviceDirectory& directory, const ReaderChoiceRequest& request,
                         IClock& clock, int nSeconds,
                         const std::function<void(int nSecondsLeft)>& fnCountdown,
                         std::vector<ReaderDevice>& chosen, std::string& strError);

// The attached readers of the modes (in mode order, each by port path) once there are at least
// nWanted of them, waiting up to nSeconds for more while fewer are there; a cancel signal ends
// the wait. Returns what is attached when the wait ends, which may be fewer.
std::vector<ReaderDevice> ListReadersWithin(
    IDeviceDirectory& directory, const std::vector<int>& modes, std::uint16_t nVendorId,
    std::uint16_t nProductId, std::size_t nWanted, IClock& clock, int nSeconds,
    const std::function<void(int nSecondsLeft)>& fnCountdown);

// The waits a run asked for, wired to one job.
class CReaderWaits {
public:
    CReaderWaits(LoaderSettings& settings, const LinuxOptions& options);

    // --wait: waits for the reader with a one-line countdown on pErr. A reader that does not
    // come in time is not reported here: the run's opening then fails with its own code. A
    // cancel signal ends the wait at once (CancelSignal tells the run).
    void WaitBeforeOpening(std::FILE* pErr, bool bTerminal);
    // --fast-reconnect: hands the job a return watch for the run's connection mode.
    void Attach(CDownloadJob& job);

private:
    LoaderSettings& m_settings;
    const LinuxOptions& m_options;
    std::unique_ptr<IReaderReturnWatch> m_pWatch;
};
