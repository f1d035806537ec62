// SPDX-License-Identifier: MIT
// The device side of a simulated HID device: what a simulated reader implements to sit on the
// simulated HID bus.
#pragma once

#include <cstddef>
#include <cstdint>

class ISimHidPeer {
public:
    virtual ~ISimHidPeer() = default;
    // The host wrote one output report (65 bytes, report ID in byte 0).
    virtual void OnOutputReport(const std::uint8_t* pReport, std::size_t nCount) = 0;
    // The host wants an input report now: fills 65 bytes (report ID 0 in byte 0) and answers
    // true when one is due at the bus clock's current time, false when none is.
    virtual bool TakeInputReport(std::uint8_t* pReport, std::size_t nCount) = 0;
    // When the next input report will be due (bus clock milliseconds), or -1 when none is
    // pending. Lets a read with a time limit advance a virtual clock straight to it.
    virtual std::int64_t NextInputDueMs() const = 0;
};
