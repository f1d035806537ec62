// SPDX-License-Identifier: MIT
// Writes a recording of the session from the link's tap: one line per event, each written to
// the file as soon as it is known, so a run that dies leaves everything before. An exchange
// (a send and what came back before the next) waits for the next event to be written; a run
// of three or more alike exchanges (same length, same answer: a file's data blocks) keeps its
// first and last in full and the ones between as repeat lines of their count and digest.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/base/Clock.h"
#include "core/link/LinkEndpoint.h"
#include "core/protocol/SessionRecord.h"

class CSessionRecorder final : public ILinkTap {
public:
    // Writes to fd (not owned), times from the clock's now on; the first line names strProgram.
    CSessionRecorder(int fd, IClock& clock, const std::string& strProgram);
    ~CSessionRecorder() override;  // Finish(-1) when not finished
    CSessionRecorder(const CSessionRecorder&) = delete;
    CSessionRecorder& operator=(const CSessionRecorder&) = delete;

    // Writes what is held and the run's exit code.
    void Finish(int nExitCode);
    // errno of the first write that failed, 0 while all went out.
    int WriteErrno() const { return m_nWriteErrno; }

    void Opened(int nMode, bool bOk) override;
    void Closed() override;
    void Removed() override;
    void Sent(const std::uint8_t* pData, int nCount, bool bOk) override;
    void Received(const std::uint8_t* pData, int nCount, std::int64_t nReadFromMs) override;
    void Identified(const std::string& strText) override;

private:
    struct Exchange {
        SessionEntry send;
        std::vector<SessionEntry> replies;
    };
    // The exchanges in a run are alike enough for a repeat line.
    static bool Alike(const Exchange& a, const Exchange& b);
    std::int64_t Now() const;
    void Event(SessionEntry entry);
    // Ends the exchange in progress: written, or held as a possible member of a run.
    void EndExchange();
    void FlushRun();
    void WriteExchange(const Exchange& exchange);
    void WriteLine(const SessionEntry& entry);

    int m_fd;
    IClock& m_clock;
    std::int64_t m_nStartMs;
    int m_nWriteErrno = 0;
    bool m_bFinished = false;
    bool m_bRemoved = false;
    std::optional<Exchange> m_current;  // sent, its answers still coming
    std::optional<Exchange> m_last;     // the last exchange ended, not yet written
    bool m_bLastWritten = false;        // m_last is the run's first and already written
    SessionEntry m_run;                 // the repeat of the run's middle so far (nCount 0: none)
    std::int64_t m_nRunReplyMs = 0;
};
