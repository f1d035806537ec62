// SPDX-License-Identifier: MIT
#include "gui/HidrawEvent.h"

#include <charconv>
#include <cstdint>

#include "gui/DeviceMonitor.h"

namespace {

// Maps an action and a device path to an arrival or removal code for one reader, and to 0 for
// everything else. The path is cut down to the folder above its last "/hidraw/", and that name
// must fit a fixed pattern before its IDs are compared with the reader's.
std::optional<std::uint16_t> HexField(std::string_view text) {
    if (text.size() != 4) {
        return std::nullopt;
    }
    std::uint16_t nValue = 0;
    const auto [pEnd, error] = std::from_chars(text.data(), text.data() + text.size(), nValue, 16);
    // Parsing stops at the first character that is not a hex digit, so "12G4" would pass as 0x12
    // without the check of the end.
    if (error != std::errc() || pEnd != text.data() + text.size()) {
        return std::nullopt;
    }
    return nValue;
}

// "BBBB:VVVV:PPPP.NNNN"
std::optional<UsbIds> UsbIdsFromFolder(std::string_view folder) {
    // Four groups of four and three separators make 19; testing the length first keeps the indexes
    // in range.
    if (folder.size() != 19 || folder[4] != ':' || folder[9] != ':' || folder[14] != '.') {
        return std::nullopt;
    }
    const auto bus = HexField(folder.substr(0, 4));
    const auto vendor = HexField(folder.substr(5, 4));
    const auto product = HexField(folder.substr(10, 4));
    const auto instance = HexField(folder.substr(15, 4));
    // Bus and instance are checked for form only and then dropped.
    if (!bus || !vendor || !product || !instance) {
        return std::nullopt;
    }
    return UsbIds{*vendor, *product};
}

}  // namespace

std::optional<UsbIds> UsbIdsFromDevpath(std::string_view devpath) {
    // .../<HID device>/hidraw/hidrawN: the HID device is the folder above "hidraw".
    constexpr std::string_view kClassFolder = "/hidraw/";
    // In "/devices/0003:1234:5678.0001/hidraw/hidraw0" this leads to vendor 0x1234 and product
    // 0x5678.
    const std::size_t nClass = devpath.rfind(kClassFolder);
    if (nClass == std::string_view::npos || nClass == 0) {
        return std::nullopt;
    }
    const std::string_view parent = devpath.substr(0, nClass);
    const std::size_t nSlash = parent.rfind('/');
    return UsbIdsFromFolder(nSlash == std::string_view::npos ? parent : parent.substr(nSlash + 1));
}

int ReaderDeviceEvent(std::string_view action, std::string_view devpath, UsbIds reader) {
    int nEvent = 0;
    if (action == "add") {
        nEvent = DBT_DEVICEARRIVAL;
    } else if (action == "remove") {
        nEvent = DBT_DEVICEREMOVECOMPLETE;
    } else {
        return 0;
    }
    const std::optional<UsbIds> ids = UsbIdsFromDevpath(devpath);
    if (!ids || ids->nVendorId != reader.nVendorId || ids->nProductId != reader.nProductId) {
        return 0;
    }
    return nEvent;
}
