// SPDX-License-Identifier: MIT
#include "cli/process/Signals.h"

#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>

namespace {

constexpr int kCancelSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
// The descriptors the second signal looks at stop here, so ending stays quick.
constexpr rlim_t kMaxScannedDescriptors = 65536;

volatile sig_atomic_t g_nSignal = 0;
volatile sig_atomic_t g_bEndLine = 0;
volatile sig_atomic_t g_nDescriptorLimit = 0;
volatile sig_atomic_t g_bResized = 0;

// Only serial ports are terminals among the descriptors the run opens (0 to 2 are its own
// stdio); on anything else the request fails and changes nothing.
void LiftExclusiveFlags() {
    for (int fd = STDERR_FILENO + 1; fd < g_nDescriptorLimit; ++fd) {
        ::ioctl(fd, TIOCNXCL);
    }
}

void OnCancelSignal(int nSignal) {
    if (g_nSignal != 0) {
        // The second one: free the ports, end the open line and go, with the shell's code.
        LiftExclusiveFlags();
        if (g_bEndLine != 0) {
            const char cNewline = '\n';
            [[maybe_unused]] const ssize_t n = ::write(STDOUT_FILENO, &cNewline, 1);
        }
        ::_exit(128 + nSignal);
    }
    g_nSignal = nSignal;
}

void OnWindowResize(int) {
    g_bResized = 1;
}

}  // namespace

void InstallRunSignals(bool bEndLineOnStdout) {
    g_bEndLine = bEndLineOnStdout ? 1 : 0;
    rlimit limit{};
    const rlim_t nLimit = ::getrlimit(RLIMIT_NOFILE, &limit) == 0 ? limit.rlim_cur : 1024;
    g_nDescriptorLimit = static_cast<sig_atomic_t>(std::min(nLimit, kMaxScannedDescriptors));

    struct sigaction action {};
    action.sa_handler = OnCancelSignal;
    sigemptyset(&action.sa_mask);
    // Both signals of a pair reach the handler one after the other, never nested.
    for (const int nSignal : kCancelSignals) {
        sigaddset(&action.sa_mask, nSignal);
    }
    // No SA_RESTART: a wait in poll ends early, and the run sees the request sooner.
    for (const int nSignal : kCancelSignals) {
        ::sigaction(nSignal, &action, nullptr);
    }
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGPIPE, &ignore, nullptr);
}

int CancelSignal() {
    return g_nSignal;
}

void WatchWindowSize() {
    struct sigaction action {};
    action.sa_handler = OnWindowResize;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGWINCH, &action, nullptr);
}

bool TakeWindowResize() {
    if (g_bResized == 0) {
        return false;
    }
    g_bResized = 0;
    return true;
}
