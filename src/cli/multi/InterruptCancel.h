// SPDX-License-Identifier: MIT
// Ctrl+C (SIGINT) and SIGTERM while several readers download: the first sets a flag that every
// job reads at its next progress report, so each ends cleanly with "cancelled" and releases its
// reader. The handlers are in place for the object's life and restored after it.
#pragma once

#include <atomic>
#include <csignal>

class CInterruptCancel {
public:
    CInterruptCancel();
    ~CInterruptCancel();
    CInterruptCancel(const CInterruptCancel&) = delete;
    CInterruptCancel& operator=(const CInterruptCancel&) = delete;

    const std::atomic<bool>& Flag() const;

private:
    struct sigaction m_oldInt {};
    struct sigaction m_oldTerm {};
};
