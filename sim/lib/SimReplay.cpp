// SPDX-License-Identifier: MIT
#include "sim/lib/SimReplay.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <utility>

#include "core/base/Log.h"
#include "core/protocol/SessionRecord.h"

namespace {

// Bytes shown for what came in place of a send: the send's length and a little more.
constexpr std::size_t kShownExtra = 16;
// A read that returned at once found the reply waiting: it is played this long before that
// read began, so that a read which only takes what is there finds it, as it did. A read that
// waited longer got it as it came: it is played this long before that read returned.
constexpr std::int64_t kBeforeReadMs = 10;
constexpr std::int64_t kBeforeReturnMs = 2;
// A close and an opening closer together than this are a reopening, not an absence.
constexpr std::int64_t kAwayMinMs = 100;
// A reader that was away is back this long before the host's recorded opening: the host looks
// for it at intervals (100 ms or more) and found it at the first look after its return.
constexpr std::int64_t kBackBeforeOpenMs = 50;

std::string Hex(const std::vector<std::uint8_t>& bytes) {
    return bytes.empty() ? "(nothing)" : HexBytes(bytes.data(), bytes.size());
}

}  // namespace

std::optional<CSimReplay> CSimReplay::Load(const std::string& strPath, double dSpeed,
                                           std::string& strError) {
    std::ifstream in(strPath);
    if (!in) {
        strError = strPath + ": cannot be read";
        return std::nullopt;
    }
    CSimReplay replay;
    replay.m_dSpeed = dSpeed > 0 ? dSpeed : 1.0;
    std::int64_t nClosedMs = -1;
    std::string strLine;
    for (int nLine = 1; std::getline(in, strLine); ++nLine) {
        if (strLine.empty()) {
            continue;
        }
        SessionEntry entry;
        std::string strWhy;
        if (!ParseSessionEntry(strLine, entry, strWhy)) {
            strError = strPath + ":" + std::to_string(nLine) + ": " + strWhy;
            return std::nullopt;
        }
        Step* pLast = replay.m_steps.empty() ? nullptr : &replay.m_steps.back();
        switch (entry.event) {
            case SessionEvent::Send:
            case SessionEvent::Repeat:
                if (!entry.bOk) {
                    // It never reached the reader: it had gone.
                    if (pLast != nullptr) {
                        pLast->bRemoved = true;
                    }
                    break;
                }
                replay.m_steps.push_back({});
                pLast = &replay.m_steps.back();
                pLast->nLine = nLine;
                pLast->nTimeMs = entry.nTimeMs;
                if (entry.event == SessionEvent::Send) {
                    pLast->send = std::move(entry.bytes);
                } else {
                    pLast->nRepeat = entry.nCount;
                    pLast->nLength = entry.nLength;
                    pLast->nDigest = entry.nDigest;
                    pLast->replies.push_back({std::move(entry.bytes), entry.nReplyMs});
                }
                nClosedMs = -1;
                break;
            case SessionEvent::Receive:
                if (pLast != nullptr && pLast->nRepeat == 0) {
                    const std::int64_t nEarliest =
                        pLast->replies.empty() ? 0 : pLast->replies.back().nDelayMs;
                    const std::int64_t nRead = entry.nTimeMs - pLast->nTimeMs;
                    const std::int64_t nFrom = entry.nFromMs - pLast->nTimeMs;
                    const std::int64_t nBefore = entry.nFromMs < 0 ? nRead
                                                 : nRead - nFrom > kBeforeReadMs
                                                     ? nRead - kBeforeReturnMs
                                                     : nFrom - kBeforeReadMs;
                    pLast->replies.push_back(
                        {std::move(entry.bytes),
                         std::clamp(nBefore, nEarliest, std::max(nEarliest, nRead))});
                }
                break;
            case SessionEvent::Removal:
                if (pLast != nullptr) {
                    pLast->bRemoved = true;
                }
                break;
            case SessionEvent::Close:
                if (nClosedMs < 0) {
                    nClosedMs = entry.nTimeMs;
                }
                break;
            case SessionEvent::Open:
                if (entry.bOk && nClosedMs >= 0 && entry.nTimeMs - nClosedMs >= kAwayMinMs &&
                    pLast != nullptr && !pLast->bRemoved) {
                    pLast->nAwayUntilMs = entry.nTimeMs - pLast->nTimeMs;
                }
                if (entry.bOk) {
                    nClosedMs = -1;
                }
                break;
            case SessionEvent::Identity:
                if (replay.m_strIdentity.empty()) {
                    replay.m_strIdentity = entry.strText;
                }
                break;
            case SessionEvent::Start:
            case SessionEvent::Arrival:
            case SessionEvent::End:
                break;
        }
    }
    if (replay.m_steps.empty()) {
        strError = strPath + ": no sends recorded";
        return std::nullopt;
    }
    return replay;
}

std::int64_t CSimReplay::Scaled(std::int64_t nMs) const {
    return static_cast<std::int64_t>(static_cast<double>(nMs) / m_dSpeed);
}

void CSimReplay::Feed(const std::uint8_t* pData, std::size_t nCount, std::int64_t nNowMs,
                      SimReplayActions& actions) {
    for (std::size_t i = 0; i < nCount && !Diverged(); ++i) {
        if (m_nStep == m_steps.size()) {
            Diverge("after the last send of the recording", {}, pData + i, nCount - i);
            return;
        }
        const Step& step = m_steps[m_nStep];
        if (step.nRepeat == 0) {
            if (pData[i] != step.send[m_received.size()]) {
                Diverge("at line " + std::to_string(step.nLine) + " (send " +
                            std::to_string(m_nStep + 1) + "), byte " +
                            std::to_string(m_received.size() + 1),
                        step.send, pData + i, nCount - i);
                return;
            }
            m_received.push_back(pData[i]);
            if (m_received.size() == step.send.size()) {
                CompleteSend(step, nNowMs, actions);
                if (step.bRemoved) {
                    return;  // what follows never reached the reader
                }
            }
            continue;
        }
        if (m_nMember == 0 && m_received.empty()) {
            m_nDigest = kSessionDigestStart;
        }
        m_received.push_back(pData[i]);
        if (m_received.size() < static_cast<std::size_t>(step.nLength)) {
            continue;
        }
        m_nDigest = SessionDigest(m_nDigest, m_received.data(), m_received.size());
        const Reply& reply = step.replies.front();
        if (!reply.bytes.empty()) {
            actions.chunks.push_back({reply.bytes, nNowMs + Scaled(reply.nDelayMs), true});
            m_lastReply = reply.bytes;
        }
        if (++m_nMember < step.nRepeat) {
            m_received.clear();
            continue;
        }
        if (m_nDigest != step.nDigest) {
            char szWhere[160];
            std::snprintf(szWhere, sizeof szWhere,
                          "in the %d sends of %d bytes at line %d (sends %zu to %zu): their digest "
                          "is %016llx, recorded %016llx; the last of them",
                          step.nRepeat, step.nLength, step.nLine, m_nStep + 1,
                          m_nStep + static_cast<std::size_t>(step.nRepeat),
                          static_cast<unsigned long long>(m_nDigest),
                          static_cast<unsigned long long>(step.nDigest));
            const std::vector<std::uint8_t> last = std::move(m_received);
            m_received.clear();
            Diverge(szWhere, {}, last.data(), last.size());
            return;
        }
        CompleteSend(step, nNowMs, actions);
        if (step.bRemoved) {
            return;
        }
    }
}

void CSimReplay::CompleteSend(const Step& step, std::int64_t nNowMs, SimReplayActions& actions) {
    std::int64_t nAfterMs = nNowMs;
    if (step.nRepeat == 0) {
        for (const Reply& reply : step.replies) {
            // Each recorded read is a read of its own, as it came.
            actions.chunks.push_back({reply.bytes, nNowMs + Scaled(reply.nDelayMs), true});
            nAfterMs = std::max(nAfterMs, actions.chunks.back().m_nDueMs);
            m_lastReply = reply.bytes;
        }
    }
    actions.bUnplug = step.bRemoved;
    if (!step.bRemoved && step.nAwayUntilMs >= 0) {
        actions.nAwayUntilMs =
            std::max(nAfterMs, nNowMs + Scaled(step.nAwayUntilMs - kBackBeforeOpenMs));
    }
    m_received.clear();
    m_nMember = 0;
    ++m_nStep;
}

void CSimReplay::Diverge(const std::string& strWhere, const std::vector<std::uint8_t>& expected,
                         const std::uint8_t* pRest, std::size_t nRest) {
    std::vector<std::uint8_t> received = m_received;
    const std::size_t nShown = std::max(expected.size(), received.size()) + kShownExtra;
    received.insert(
        received.end(), pRest,
        pRest + std::min(nRest, nShown > received.size() ? nShown - received.size() : 0));
    m_strDivergence = "replay diverged " + strWhere + ": expected " + Hex(expected) +
                      ", received " + Hex(received);
}
