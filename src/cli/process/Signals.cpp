// SPDX-License-Identifier: MIT
#include "cli/process/Signals.h"

#include <signal.h>
#include <unistd.h>

namespace {

volatile sig_atomic_t g_nSignal = 0;

void OnCancelSignal(int nSignal) {
    if (g_nSignal != 0) {
        // The second one: end the open line and go, with the shell's code for the signal.
        const char cNewline = '\n';
        [[maybe_unused]] const ssize_t n = ::write(STDOUT_FILENO, &cNewline, 1);
        ::_exit(128 + nSignal);
    }
    g_nSignal = nSignal;
}

}  // namespace

void InstallRunSignals() {
    struct sigaction action {};
    action.sa_handler = OnCancelSignal;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a wait in poll ends early, and the run sees the request sooner.
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGPIPE, &ignore, nullptr);
}

int CancelSignal() {
    return g_nSignal;
}
