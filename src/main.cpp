// SPDX-License-Identifier: MIT
// The program's entry: a command-line run in the terminal.
#include "cli/TerminalRun.h"

int main(int argc, char** argv) {
    return RunTerminal(argc, argv);
}
