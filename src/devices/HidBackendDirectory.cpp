// SPDX-License-Identifier: MIT
#include "devices/HidBackendDirectory.h"

#include "core/base/ConnectMode.h"
#include "devices/DeviceOrder.h"

namespace {

// Turns the back-end's HID entries into reader records, enumerating afresh on every lookup so that
// no stale list is kept. List filters by both USB IDs and sorts, while Describe goes by the node
// alone.
ReaderDevice FromEntry(const HidDeviceEntry& entry) {
    ReaderDevice device;
    device.nMode = CONNECT_USB;
    device.strNode = entry.strPath;
    device.strPortPath = entry.strPortPath;
    device.strSerial = entry.strSerial;
    device.nVendorId = entry.nVendorId;
    device.nProductId = entry.nProductId;
    return device;
}

}  // namespace

std::vector<ReaderDevice> CHidBackendDirectory::List(int nMode, std::uint16_t nVendorId,
                                                     std::uint16_t nProductId) {
    std::vector<ReaderDevice> devices;
    // HID entries exist for USB only, so another mode gets an empty list, not an error.
    if (nMode != CONNECT_USB) {
        return devices;
    }
    for (const HidDeviceEntry& entry : m_backend.Enumerate()) {
        if (entry.nVendorId == nVendorId && entry.nProductId == nProductId) {
            devices.push_back(FromEntry(entry));
        }
    }
    SortByPortPath(devices);
    return devices;
}

std::optional<ReaderDevice> CHidBackendDirectory::Describe(int nMode, const std::string& strNode) {
    if (nMode == CONNECT_USB) {
        for (const HidDeviceEntry& entry : m_backend.Enumerate()) {
            // The IDs are not compared, so a caller can tell a device with foreign IDs from a node
            // that is not there.
            if (entry.strPath == strNode) {
                return FromEntry(entry);
            }
        }
    }
    return std::nullopt;
}
