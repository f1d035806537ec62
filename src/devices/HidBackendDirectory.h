// SPDX-License-Identifier: MIT
// The readers that a HID back-end enumerates (the simulated bus in tests): USB only, with the
// port path and serial string that the back-end reports.
#pragma once

#include "core/transport/HidBackend.h"
#include "devices/ReaderDevice.h"

class CHidBackendDirectory final : public IDeviceDirectory {
public:
    explicit CHidBackendDirectory(IHidBackend& backend) : m_backend(backend) {}

    std::vector<ReaderDevice> List(int nMode, std::uint16_t nVendorId,
                                   std::uint16_t nProductId) override;
    std::optional<ReaderDevice> Describe(int nMode, const std::string& strNode) override;

private:
    IHidBackend& m_backend;
};
