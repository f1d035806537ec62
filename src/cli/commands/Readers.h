// SPDX-License-Identifier: MIT
// A download (-f ... -c ...) into the readers of --device or --all. One reader runs as a single
// download bound to it; several run in parallel, one job each, with a row each and a summary.
#pragma once

#include "cli/options/TerminalCommand.h"

// The exit code is 0 when every reader succeeded, else the code of the first failed one in list
// order.
int RunReaders(const TerminalCommand& command);
