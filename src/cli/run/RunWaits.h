// SPDX-License-Identifier: MIT
// The reader waits a terminal run asks for: --wait before the first opening, --fast-reconnect
// during reboot and reformat waits.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "cli/options/LinuxOptions.h"
#include "core/app/LoaderSettings.h"
#include "core/app/PersistedSettings.h"
#include "core/engine/job/CDownloadJob.h"
#include "core/engine/presence/ReaderPresence.h"

// The waits a run asked for, wired to one job.
class CReaderWaits {
public:
    CReaderWaits(LoaderSettings& settings, IHidBackend& backend, const ISettingsStore& store,
                 UsbIds usbIds, const LinuxOptions& options);

    // --wait: waits for the reader with a one-line countdown on pErr. A reader that does not
    // come in time is not reported here: the run's opening then fails with its own code. A
    // cancel signal ends the wait at once (CancelSignal tells the run).
    void WaitBeforeOpening(std::FILE* pErr, bool bTerminal);
    // --fast-reconnect: hands the job a return watch for the run's connection mode.
    void Attach(CDownloadJob& job);

private:
    std::string PortPath() const;

    LoaderSettings& m_settings;
    IHidBackend& m_backend;
    const ISettingsStore& m_store;
    UsbIds m_usbIds;
    const LinuxOptions& m_options;
    std::unique_ptr<IReaderReturnWatch> m_pWatch;
};
