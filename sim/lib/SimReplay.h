// SPDX-License-Identifier: MIT
// A recorded session played back as the reader's side: the host's bytes are matched against
// the sends of the recording, and each matched send brings the replies that followed it (at
// their recorded delays, divided by the speed), the removal of the reader, or its absence while
// the recording shows it rebooting. The first byte that differs ends the playback with one
// line that says where (the recording's line, the send and byte), what was expected and what
// came; the reader then answers as it normally would. No I/O after loading, not thread-safe.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sim/lib/SimReader.h"

// What the recording says happens after the bytes fed: replies due on the reader's clock,
// then (once the last is out, at once without replies) the reader is unplugged, or away until
// nAwayUntilMs as in a reboot.
struct SimReplayActions {
    std::vector<SimChunk> chunks;
    bool bUnplug = false;
    std::int64_t nAwayUntilMs = -1;
};

class CSimReplay {
public:
    // The recording in strPath, played at dSpeed times its pace. Null with a reason when the
    // file cannot be read or holds no sends.
    static std::optional<CSimReplay> Load(const std::string& strPath, double dSpeed,
                                          std::string& strError);

    // The host's bytes at nNowMs; adds what the recording answers to actions.
    void Feed(const std::uint8_t* pData, std::size_t nCount, std::int64_t nNowMs,
              SimReplayActions& actions);
    bool Diverged() const { return !m_strDivergence.empty(); }
    // The line that tells of the first divergence; empty while the host follows the recording.
    const std::string& Divergence() const { return m_strDivergence; }
    // The identity text the recorded reader answered first; empty when none was recorded.
    const std::string& IdentityText() const { return m_strIdentity; }
    // The last reply played, empty before the first: its form tells the reader how to go on.
    const std::vector<std::uint8_t>& LastReply() const { return m_lastReply; }
    // The sends of the recording were all matched.
    bool Finished() const { return m_nStep == m_steps.size(); }

private:
    struct Reply {
        std::vector<std::uint8_t> bytes;
        std::int64_t nDelayMs = 0;  // after the send
    };
    struct Step {
        int nLine = 0;
        std::int64_t nTimeMs = 0;
        std::vector<std::uint8_t> send;  // a plain send's bytes
        int nRepeat = 0;                 // a repeat: so many sends of nLength bytes
        int nLength = 0;
        std::uint64_t nDigest = 0;
        std::vector<Reply> replies;  // of a repeat: one reply for every send
        bool bRemoved = false;       // the reader went away after it
        // The host closed the line after it and opened it again this long after it: the reader
        // was away in between (a reboot) or may have been.
        std::int64_t nAwayUntilMs = -1;
    };

    void CompleteSend(const Step& step, std::int64_t nNowMs, SimReplayActions& actions);
    void Diverge(const std::string& strWhere, const std::vector<std::uint8_t>& expected,
                 const std::uint8_t* pRest, std::size_t nRest);
    std::int64_t Scaled(std::int64_t nMs) const;

    std::vector<Step> m_steps;
    double m_dSpeed = 1.0;
    std::string m_strIdentity;
    std::size_t m_nStep = 0;
    std::vector<std::uint8_t> m_received;  // of the current send
    int m_nMember = 0;                     // of the current repeat
    std::uint64_t m_nDigest = 0;
    std::vector<std::uint8_t> m_lastReply;
    std::string m_strDivergence;
};
