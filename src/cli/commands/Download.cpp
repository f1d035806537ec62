// SPDX-License-Identifier: MIT
#include "cli/commands/Download.h"

#include "cli/run/OneReaderRun.h"
#include "core/transport/hidapi/HidapiBackend.h"

// Runs one download with no reader named, over a backend that lives for the call.
int RunDownload(const TerminalCommand& command) {
    CHidapiBackend hidBackend;
    return RunOneReader(command, hidBackend, nullptr, DownloadOneReader);
}
