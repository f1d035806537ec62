// SPDX-License-Identifier: MIT
#include "cli/multi/InterruptCancel.h"

namespace {

// A signal handler can reach only a static; lock-free, so setting it is safe in the handler.
std::atomic<bool> g_bInterrupted{false};
static_assert(std::atomic<bool>::is_always_lock_free);

void OnInterrupt(int) {
    g_bInterrupted.store(true);
}

}  // namespace

CInterruptCancel::CInterruptCancel() {
    g_bInterrupted.store(false);
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, &m_oldInt);
    sigaction(SIGTERM, &action, &m_oldTerm);
}

CInterruptCancel::~CInterruptCancel() {
    sigaction(SIGINT, &m_oldInt, nullptr);
    sigaction(SIGTERM, &m_oldTerm, nullptr);
}

const std::atomic<bool>& CInterruptCancel::Flag() const {
    return g_bInterrupted;
}
