// SPDX-License-Identifier: MIT
// One output of a terminal run (stdout, stderr or a log file). A write that fails (the reader
// of a pipe went away: EPIPE with SIGPIPE ignored) closes the stream for the rest of the run,
// so the download goes on and its exit code stays the run's status.
#pragma once

#include <atomic>
#include <cstdio>
#include <string_view>

class COutputStream {
public:
    explicit COutputStream(std::FILE* pFile) : m_pFile(pFile) {}

    // Writes and flushes; does nothing once a write has failed.
    void Write(std::string_view text);
    bool IsBroken() const { return m_bBroken; }
    // errno of the write that failed (ENOSPC, EPIPE); 0 while none has.
    int ErrorNumber() const { return m_nErrno; }
    std::FILE* File() const { return m_pFile; }

private:
    std::FILE* m_pFile;
    // Read by other threads than the writing one (a log shared by several readers).
    std::atomic<bool> m_bBroken{false};
    std::atomic<int> m_nErrno{0};
};
