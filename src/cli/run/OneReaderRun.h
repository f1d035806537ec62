// SPDX-License-Identifier: MIT
// A run with one reader, shared by the commands that download or plan: the settings record
// (the stored settings, then the command line), the link bound to a named reader, the run's
// outputs and log, and the wait before the first opening. Then its work: the download with the
// terminal's views, or the plan.
#pragma once

#include <cstdio>
#include <optional>
#include <string>

#include "cli/options/TerminalCommand.h"
#include "cli/output/OutputStream.h"
#include "cli/output/RunLog.h"
#include "cli/output/SessionRecording.h"
#include "cli/run/RunWaits.h"
#include "core/app/LoaderSettings.h"
#include "core/app/PersistedSettings.h"
#include "devices/ReaderDevice.h"
#include "settings/CQSettingsStore.h"

class IHidBackend;

// One reader named with --device or found by --all, and where to look for it again.
struct NamedReader {
    IDeviceDirectory* pDirectory = nullptr;
    ReaderDevice device;
};

// What the run has set up before its work starts.
struct OneReaderRun {
    OneReaderRun(const TerminalCommand& command, IHidBackend& hidBackend,
                 const NamedReader* pReader);

    // The device path that the link opens in a serial mode (the named reader's with --device);
    // empty for USB.
    std::string SerialDevice() const;

    const TerminalCommand& command;
    IHidBackend& hidBackend;
    const NamedReader* pReader;
    LoaderSettings settings;
    const CQSettingsStore store;
    UsbIds usbIds;
    COutputStream out{stdout};
    COutputStream err{stderr};
    CRunLog log;
    CSessionRecording recording;
    std::optional<CReaderWaits> waits;
};

// The work of a run once it is set up; returns the process exit code.
using OneReaderWork = int (*)(OneReaderRun& run);

// The download with the terminal's views (bars or lines, --json, the log); the exit code is the
// final status code of the download.
int DownloadOneReader(OneReaderRun& run);
// What the download would do (lines, or one JSON object with --json); the code the run would end
// with (a bad --identity text: kUsageExitCode). With --identity no reader is contacted.
int PlanOneReader(OneReaderRun& run);

// Sets the run up for the command line and does fnWork; with pReader the link opens only that
// reader and every event names it. A command line the download parser refuses ends with
// kUsageExitCode, a log file that cannot be created with kCannotCreateExitCode.
int RunOneReader(const TerminalCommand& command, IHidBackend& hidBackend,
                 const NamedReader* pReader, OneReaderWork fnWork);
