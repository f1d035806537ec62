// SPDX-License-Identifier: MIT
// --station -f PACKAGE -c usb|vcom [--device PATH ...] [--skip-current] [--journal PATH] [--again]
// [--json]: a bench that downloads the package into every reader as it is plugged in, each in a
// job of its own, and keeps a journal of every run. Runs until a signal stops it; the exit code is
// then 11.
#pragma once

#include "cli/options/TerminalCommand.h"

int RunStation(const TerminalCommand& command);
