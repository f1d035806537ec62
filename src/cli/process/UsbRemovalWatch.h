// SPDX-License-Identifier: MIT
// What the wizard's device monitor does for a terminal run, which has none: while a timed wait
// runs on a USB link, it looks now and then whether the device the link holds is still among
// the HID devices, and once it is gone marks the link closed, so that the reconnect step opens the
// reader anew instead of writing to the handle of a device that rebooted.
#pragma once

#include <cstdint>

#include "core/link/CReaderLink.h"
#include "core/transport/HidBackend.h"

class CUsbRemovalWatch {
public:
    static constexpr int kDefaultIntervalMs = 500;

    CUsbRemovalWatch(IHidBackend& backend, CReaderLink& link, std::uint16_t nVendorId,
                     std::uint16_t nProductId, int nIntervalMs = kDefaultIntervalMs);

    // Called at every progress report; looks at the bus at most once per interval.
    void Check();

private:
    IHidBackend& m_backend;
    CReaderLink& m_link;
    std::uint16_t m_nVendorId;
    std::uint16_t m_nProductId;
    int m_nIntervalMs;
    std::int64_t m_nLastCheckMs = -1;
};
