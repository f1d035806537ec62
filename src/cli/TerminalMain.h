// SPDX-License-Identifier: MIT
// The terminal front end's entry: picks the command for the parsed options and runs it.
#pragma once

struct LinuxOptions;

// The whole terminal run of the process's arguments (the Linux options already taken out into
// options); returns the process exit code: the final status code of the download, 0 for help
// and version, kUsageExitCode for a bad command line.
int RunTerminal(int argc, char** argv, const LinuxOptions& options);
