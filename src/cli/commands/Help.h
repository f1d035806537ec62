// SPDX-License-Identifier: MIT
// The command that answers without a download: the usage for -h/--help, the version for
// --version, and, with no arguments at all (no display for the wizard), the options of an
// unattended download.
#pragma once

#include "cli/options/TerminalCommand.h"

// Whether the command line asks only for help or the version, or holds no arguments.
bool IsHelpCommand(const TerminalCommand& command);

// Prints the answer; returns 0 for help and version, kUsageExitCode without arguments.
int RunHelp(const TerminalCommand& command);
