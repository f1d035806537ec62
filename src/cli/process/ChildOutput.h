// SPDX-License-Identifier: MIT
// Runs a program with an argument vector (no shell: no word of it is read as a command) and
// collects what it writes on stdout and stderr, its input on /dev/null.
#pragma once

#include <string>
#include <vector>

struct ChildOutput {
    bool bStarted = false;   // false: the program could not be started (strOutput says why)
    int nExitCode = -1;      // 128 + signal for one that a signal ended
    bool bTimedOut = false;  // stopped after the time limit
    std::string strOutput;
};

// words[0] is looked up in PATH when it holds no '/'. A child still running after nLimitMs is
// killed.
ChildOutput RunCollectingOutput(const std::vector<std::string>& words, int nLimitMs);
