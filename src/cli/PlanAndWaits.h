// SPDX-License-Identifier: MIT
// The terminal run's plan (--plan, --identity) and its reader waits (--wait before the first
// opening, --fast-reconnect during reboot and reformat waits).
#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "cli/LinuxOptions.h"
#include "cli/OutputStream.h"
#include "core/app/LoaderSettings.h"
#include "core/app/PersistedSettings.h"
#include "core/engine/CDownloadJob.h"
#include "core/engine/ReaderPresence.h"

// Shows what the download of the settings' file would do (lines, or one JSON object with
// --json) and returns the code the run would end with (a bad --identity text: kUsageExitCode).
// With --identity no reader is contacted. strDevice: the serial device path, empty for USB.
int RunPlan(LoaderSettings& settings, const LinuxOptions& options, COutputStream& out,
            COutputStream& err, const std::string& strDevice);

// The identity text as the reader gives it (30 characters) into a ReaderInfo; false when it
// does not have 30 characters.
bool ParseIdentityOption(const std::string& strText, ReaderInfo& info);

// The waits a run asked for, wired to one job.
class CReaderWaits {
public:
    CReaderWaits(LoaderSettings& settings, IHidBackend& backend, const ISettingsStore& store,
                 UsbIds usbIds, const LinuxOptions& options);

    // --wait: waits for the reader with a one-line countdown on pErr. A reader that does not
    // come in time is not reported here: the run's opening then fails with its own code.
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
