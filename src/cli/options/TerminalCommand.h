// SPDX-License-Identifier: MIT
// What every command of the terminal front end is given: the process's arguments (the Linux
// options already taken out of them) and those options as parsed.
#pragma once

struct LinuxOptions;

struct TerminalCommand {
    int argc = 0;
    char** argv = nullptr;
    const LinuxOptions& options;
};
