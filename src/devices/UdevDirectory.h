// SPDX-License-Identifier: MIT
// The attached readers as libudev reports them: hidraw nodes (USB) and tty nodes (virtual COM)
// whose USB device carries the reader's vendor and product ID.
#pragma once

#include "devices/ReaderDevice.h"

class CUdevDirectory final : public IDeviceDirectory {
public:
    std::vector<ReaderDevice> List(int nMode, std::uint16_t nVendorId,
                                   std::uint16_t nProductId) override;
    std::optional<ReaderDevice> Describe(int nMode, const std::string& strNode) override;
};
