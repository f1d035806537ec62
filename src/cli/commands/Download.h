// SPDX-License-Identifier: MIT
// The command of the specified command line: one download (-f ... -c ...) into the reader of
// the stored or given connection settings.
#pragma once

#include "cli/options/TerminalCommand.h"

// The exit code is the final status code of the download.
int RunDownload(const TerminalCommand& command);
