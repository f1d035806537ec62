// SPDX-License-Identifier: MIT
// --plan (with --identity, no reader): what the download of the command line would do, with
// nothing sent.
#pragma once

#include "cli/options/TerminalCommand.h"

// The exit code is the one the download would end with; a bad --identity text gives
// kUsageExitCode.
int RunPlan(const TerminalCommand& command);
