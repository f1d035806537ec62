// SPDX-License-Identifier: MIT
// The usage of the program in a shell, and the refusal of a bad command line with its exit code.
#pragma once

#include <cstdio>
#include <string>

// Exit code of an invalid command line (the usual code for a usage error).
inline constexpr int kUsageExitCode = 64;

// The usage text for a shell, with the Linux options and the reader options after it.
void PrintUsage(std::FILE* pOut);

// A malformed command line: "pellorin: REASON" and the usage on stderr; returns kUsageExitCode.
int ReportBadOptions(const std::string& strReason);
