// SPDX-License-Identifier: MIT
#include "core/transport/simhid/SimHidQueuePeer.h"

#include <algorithm>
#include <cstring>

// Keeps two independent queues: input reports wait in m_input until the clock reaches the front
// one's due time, while output reports pile up in m_output until cleared. Only the front of
// m_input is looked at, so a report is never handed out ahead of an earlier one.
CSimHidQueuePeer::CSimHidQueuePeer(const IClock& clock) : m_clock(clock) {}

void CSimHidQueuePeer::QueueInput(const std::uint8_t* pData, std::size_t nCount,
                                  std::int64_t nDueMs) {
    Pending pending{};
    pending.report.fill(0);
    const std::size_t nData = std::min(nCount, pending.report.size() - 1);
    if (pData != nullptr && nData > 0) {
        std::memcpy(pending.report.data() + 1, pData, nData);
    }
    // Due times never fall along the queue: behind a report due at 50, one asked for at 20 is due
    // at 50. So the front holds the earliest time, which NextInputDueMs relies on.
    pending.nDueMs = m_input.empty() ? nDueMs : std::max(nDueMs, m_input.back().nDueMs);
    m_input.push_back(pending);
}

void CSimHidQueuePeer::OnOutputReport(const std::uint8_t* pReport, std::size_t nCount) {
    m_output.emplace_back(pReport, pReport + nCount);
}

bool CSimHidQueuePeer::TakeInputReport(std::uint8_t* pReport, std::size_t nCount) {
    if (m_input.empty() || m_input.front().nDueMs > m_clock.NowMs()) {
        return false;
    }
    const Report& report = m_input.front().report;
    std::memcpy(pReport, report.data(), std::min(nCount, report.size()));
    m_input.pop_front();
    return true;
}

std::int64_t CSimHidQueuePeer::NextInputDueMs() const {
    return m_input.empty() ? -1 : m_input.front().nDueMs;
}
