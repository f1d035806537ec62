// SPDX-License-Identifier: MIT
#include "devices/UdevDirectory.h"

#include <libudev.h>

#include <algorithm>
#include <charconv>
#include <memory>
#include <string_view>

#include "core/base/ConnectMode.h"
#include "devices/DeviceOrder.h"

namespace {

// Walks the hidraw or tty nodes that libudev enumerates and builds a reader record for each one
// that has a USB device above it. ForEachNode does the walk and passes each record to a visitor;
// List keeps those with matching IDs and sorts them, Describe picks one by node. Each call makes a
// new udev context and scan, so the result reflects the devices present at that time.
struct UdevDeleter {
    void operator()(udev* p) const { udev_unref(p); }
    void operator()(udev_enumerate* p) const { udev_enumerate_unref(p); }
    void operator()(udev_device* p) const { udev_device_unref(p); }
};
template <typename T>
using UdevPtr = std::unique_ptr<T, UdevDeleter>;

const char* SubsystemOf(int nMode) {
    // Every mode but CONNECT_USB maps to tty, so List and Describe turn other modes away before
    // they get here.
    return nMode == CONNECT_USB ? "hidraw" : "tty";
}

std::uint16_t HexId(const char* pText) {
    std::uint16_t nValue = 0;
    if (pText != nullptr) {
        const std::string_view text(pText);
        // Parsing stops at the first character that is not a hex digit: "00ff" gives 255. A
        // missing or unreadable text leaves 0.
        std::from_chars(text.data(), text.data() + text.size(), nValue, 16);
    }
    return nValue;
}

// The node's reader record from its USB device (the parent with idVendor and idProduct);
// nothing for a node that does not sit on USB.
std::optional<ReaderDevice> FromDevice(int nMode, udev_device* pDevice) {
    const char* pNode = udev_device_get_devnode(pDevice);
    // The parent belongs to the child and is released with it.
    udev_device* pUsb = udev_device_get_parent_with_subsystem_devtype(pDevice, "usb", "usb_device");
    // Ports without a USB parent, such as built-in serial ports and pseudo-terminals, drop out
    // here.
    if (pNode == nullptr || pUsb == nullptr) {
        return std::nullopt;
    }
    ReaderDevice device;
    device.nMode = nMode;
    // The strings are copied because libudev's pointers are valid only as long as the device
    // object, which ForEachNode releases after each entry.
    device.strNode = pNode;
    device.strPortPath = udev_device_get_sysname(pUsb);
    const char* pSerial = udev_device_get_sysattr_value(pUsb, "serial");
    device.strSerial = pSerial != nullptr ? pSerial : "";
    device.nVendorId = HexId(udev_device_get_sysattr_value(pUsb, "idVendor"));
    device.nProductId = HexId(udev_device_get_sysattr_value(pUsb, "idProduct"));
    return device;
}

template <typename Visit>
void ForEachNode(int nMode, Visit visit) {
    // Declared first and so released last, after the enumeration and devices made from it.
    const UdevPtr<udev> pUdev(udev_new());
    if (!pUdev) {
        return;
    }
    const UdevPtr<udev_enumerate> pEnum(udev_enumerate_new(pUdev.get()));
    if (!pEnum) {
        return;
    }
    udev_enumerate_add_match_subsystem(pEnum.get(), SubsystemOf(nMode));
    udev_enumerate_scan_devices(pEnum.get());
    udev_list_entry* pEntry = nullptr;
    udev_list_entry_foreach(pEntry, udev_enumerate_get_list_entry(pEnum.get())) {
        const UdevPtr<udev_device> pDevice(
            udev_device_new_from_syspath(pUdev.get(), udev_list_entry_get_name(pEntry)));
        // A device unplugged between the scan and this lookup yields null and is skipped.
        if (pDevice) {
            if (std::optional<ReaderDevice> device = FromDevice(nMode, pDevice.get())) {
                visit(std::move(*device));
            }
        }
    }
}

}  // namespace

std::vector<ReaderDevice> CUdevDirectory::List(int nMode, std::uint16_t nVendorId,
                                               std::uint16_t nProductId) {
    std::vector<ReaderDevice> devices;
    if (nMode != CONNECT_USB && nMode != CONNECT_VCOM) {
        return devices;
    }
    ForEachNode(nMode, [&](ReaderDevice device) {
        if (device.nVendorId == nVendorId && device.nProductId == nProductId) {
            devices.push_back(std::move(device));
        }
    });
    SortByPortPath(devices);
    return devices;
}

std::optional<ReaderDevice> CUdevDirectory::Describe(int nMode, const std::string& strNode) {
    std::optional<ReaderDevice> found;
    if (nMode != CONNECT_USB && nMode != CONNECT_VCOM) {
        return found;
    }
    ForEachNode(nMode, [&](ReaderDevice device) {
        // The visitor cannot stop the walk, so the first match is kept and later nodes are
        // ignored.
        if (!found && device.strNode == strNode) {
            found = std::move(device);
        }
    });
    return found;
}
