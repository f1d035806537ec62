// SPDX-License-Identifier: MIT
// The HID device list read straight from sysfs: every hidraw node with the IDs of its HID
// device, in the order udev lists them. A device that leaves while the list is read loses its
// files midway; it is then left out, never read further.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/transport/HidBackend.h"

struct HidIds {
    std::uint16_t nVendorId = 0;
    std::uint16_t nProductId = 0;
};

// The IDs in a HID device's uevent text. Nothing when the ID, name or serial line is missing or
// the bus is not one whose devices are listed (USB, Bluetooth, I2C, SPI).
std::optional<HidIds> HidIdsFromUevent(std::string_view text);

// The hidraw nodes under sysRoot/class/hidraw, each with the IDs of its HID device and its node
// path under devRoot, sorted by the device's place in the sysfs tree.
std::vector<HidDeviceEntry> ScanHidraw(const std::filesystem::path& sysRoot,
                                       const std::filesystem::path& devRoot);

// The IDs of the HID device behind a hidraw node, found through the node's device number.
std::optional<HidIds> HidIdsOfNode(const std::string& strNode,
                                   const std::filesystem::path& sysRoot);
