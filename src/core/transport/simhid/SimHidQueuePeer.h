// SPDX-License-Identifier: MIT
// The simplest device behind the simulated HID bus: it keeps every output report it is sent and
// hands out the input reports queued for it, each from its due time on, in queue order.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

#include "core/base/Clock.h"
#include "core/transport/simhid/SimHidPeer.h"

class CSimHidQueuePeer final : public ISimHidPeer {
public:
    using Report = std::array<std::uint8_t, 65>;

    explicit CSimHidQueuePeer(const IClock& clock);

    // Queues one input report: report ID 0, then up to 64 data bytes, zeros after them. It is
    // due at nDueMs on the bus clock (not before the report queued ahead of it).
    void QueueInput(const std::uint8_t* pData, std::size_t nCount, std::int64_t nDueMs = 0);
    std::size_t PendingInputCount() const { return m_input.size(); }

    // Output reports received so far, 65 bytes each as the host wrote them.
    const std::vector<std::vector<std::uint8_t>>& OutputReports() const { return m_output; }
    void ClearOutput() { m_output.clear(); }

    // ISimHidPeer.
    void OnOutputReport(const std::uint8_t* pReport, std::size_t nCount) override;
    bool TakeInputReport(std::uint8_t* pReport, std::size_t nCount) override;
    std::int64_t NextInputDueMs() const override;

private:
    struct Pending {
        Report report;
        std::int64_t nDueMs;
    };

    const IClock& m_clock;
    std::deque<Pending> m_input;
    std::vector<std::vector<std::uint8_t>> m_output;
};
