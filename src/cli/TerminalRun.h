// SPDX-License-Identifier: MIT
// A command-line run without a display: the options, the download job with a terminal view,
// the outcome, and the exit code.
#pragma once

#include <string>

#include "devices/ReaderDevice.h"

class IHidBackend;
struct LinuxOptions;

// Exit code of an invalid command line (the usual code for a usage error).
inline constexpr int kUsageExitCode = 64;
// Exit code of a log file that cannot be created (the usual code for it).
inline constexpr int kCannotCreateExitCode = 73;

// The whole terminal run of the process's arguments (the Linux options already taken out into
// options); returns the process exit code: the final status code of the download, 0 for help
// and version, kUsageExitCode for a bad command line.
int RunTerminal(int argc, char** argv, const LinuxOptions& options);

// A malformed Linux option: "pellorin: REASON" and the usage on stderr; returns kUsageExitCode.
int ReportBadOptions(const std::string& strReason);

// One reader named with --device or found by --all, and where to look for it again.
struct NamedReader {
    IDeviceDirectory* pDirectory = nullptr;
    ReaderDevice device;
};

// The download of one reader as the specified command line runs it; with pReader the link
// opens only that reader and every event names it.
int RunSingleDownload(int argc, char** argv, const LinuxOptions& options, IHidBackend& hidBackend,
                      const NamedReader* pReader);
