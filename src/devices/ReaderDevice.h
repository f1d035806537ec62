// SPDX-License-Identifier: MIT
// One attached reader as the system sees it, and where to look for readers: the names a user
// can pick a reader by (its node, its USB port path, its serial string).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct ReaderDevice {
    int nMode = 0;            // CONNECT_USB or CONNECT_VCOM (CONNECT_SERIAL when named by path)
    std::string strNode;      // /dev/hidrawN, /dev/ttyACMn, or a path the user gave
    std::string strPortPath;  // "1-1.2" as in /sys/bus/usb/devices; empty when not on USB
    std::string strSerial;    // the USB serial-number string; empty when the device has none
    std::uint16_t nVendorId = 0;
    std::uint16_t nProductId = 0;
};

class IDeviceDirectory {
public:
    virtual ~IDeviceDirectory() = default;
    // The attached devices of the mode with both USB IDs, in a stable order (by port path).
    virtual std::vector<ReaderDevice> List(int nMode, std::uint16_t nVendorId,
                                           std::uint16_t nProductId) = 0;
    // What the directory knows of one node of the mode, whatever its USB IDs; nothing when it
    // does not know the node.
    virtual std::optional<ReaderDevice> Describe(int nMode, const std::string& strNode) = 0;
};
