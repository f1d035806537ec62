// SPDX-License-Identifier: MIT
#include "core/transport/hidapi/HidrawScan.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <charconv>
#include <fstream>
#include <iterator>
#include <system_error>
#include <utility>

namespace fs = std::filesystem;

namespace {

// Bus types of <linux/input.h> whose HID devices are listed.
constexpr unsigned kBusUsb = 0x03;
// With kBusUsb above, these are the only values of the first HID_ID field that HidIdsFromUevent
// lets through; a device on another bus never reaches the list.
constexpr unsigned kBusBluetooth = 0x05;
constexpr unsigned kBusI2c = 0x18;
constexpr unsigned kBusSpi = 0x1C;

// The whole file; nothing when it cannot be opened (the device has gone).
std::optional<std::string> ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    // Read up to the end of the stream instead of by file size, because sysfs reports a nominal
    // size that does not match the text.
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
        return std::nullopt;
    }
    return text;
}

// The value of a "KEY=value" line, or nothing when no line has the key.
std::optional<std::string_view> UeventValue(std::string_view text, std::string_view key) {
    // Takes one line per pass off the front of the view. The result points into the caller's text,
    // so that text must outlive it.
    while (!text.empty()) {
        const std::size_t nEnd = std::min(text.find('\n'), text.size());
        const std::string_view line = text.substr(0, nEnd);
        // The size test keeps line[key.size()] in range, and the '=' test stops a longer key that
        // merely begins with this one. "KEY=" gives an empty value, which differs from nothing.
        if (line.size() > key.size() && line.substr(0, key.size()) == key &&
            line[key.size()] == '=') {
            return line.substr(key.size() + 1);
        }
        // The newline goes too, except after a last line without one, where removing one more
        // character would run past the end.
        text.remove_prefix(nEnd == text.size() ? nEnd : nEnd + 1);
    }
    return std::nullopt;
}

// One hexadecimal field of "bus:vendor:product"; the rest of the text stays in text.
bool TakeHex(std::string_view& text, unsigned long& nValue) {
    const char* pEnd = text.data() + text.size();
    // from_chars takes no "0x" and no leading blanks, stops at the first character that is not a
    // hex digit, and fails on overflow. On failure text stays as it was.
    const auto [pNext, ec] = std::from_chars(text.data(), pEnd, nValue, 16);
    if (ec != std::errc() || pNext == text.data()) {
        return false;
    }
    text.remove_prefix(static_cast<std::size_t>(pNext - text.data()));
    return true;
}

}  // namespace

std::optional<HidIds> HidIdsFromUevent(std::string_view text) {
    const std::optional<std::string_view> id = UeventValue(text, "HID_ID");
    // Only the presence of the name and serial lines counts: a device with an empty "HID_UNIQ=" is
    // accepted.
    if (!id || !UeventValue(text, "HID_NAME") || !UeventValue(text, "HID_UNIQ")) {
        return std::nullopt;
    }
    // For example "0003:00001234:0000ABCD" gives bus 3, vendor 0x1234 and product 0xABCD.
    std::string_view rest = *id;
    unsigned long nBus = 0;
    unsigned long nVendor = 0;
    unsigned long nProduct = 0;
    if (!TakeHex(rest, nBus) || rest.empty() || rest[0] != ':') {
        return std::nullopt;
    }
    rest.remove_prefix(1);
    if (!TakeHex(rest, nVendor) || rest.empty() || rest[0] != ':') {
        return std::nullopt;
    }
    rest.remove_prefix(1);
    // The fields are wider than 16 bits, so the range is checked before the casts below; otherwise
    // 0x00011234 would pass as 0x1234.
    if (!TakeHex(rest, nProduct) || nVendor > 0xFFFF || nProduct > 0xFFFF) {
        return std::nullopt;
    }
    if (nBus != kBusUsb && nBus != kBusBluetooth && nBus != kBusI2c && nBus != kBusSpi) {
        return std::nullopt;
    }
    return HidIds{static_cast<std::uint16_t>(nVendor), static_cast<std::uint16_t>(nProduct)};
}

std::vector<HidDeviceEntry> ScanHidraw(const fs::path& sysRoot, const fs::path& devRoot) {
    struct Found {
        fs::path place;  // the node's directory in the device tree, which orders the list
        HidDeviceEntry entry;
    };
    std::vector<Found> found;
    std::error_code ec;
    // The error_code forms do not throw on file system errors: a missing class directory gives an
    // empty list, and a failed step ends the scan with what was found so far.
    for (fs::directory_iterator it(sysRoot / "class" / "hidraw", ec), end; !ec && it != end;
         it.increment(ec)) {
        const fs::path node = it->path();
        // Class entries are symbolic links; the resolved path shows where the device sits in the
        // tree.
        fs::path place = fs::canonical(node, ec);
        if (ec) {
            // The loop condition shares ec, so a vanished node's error is cleared and costs only
            // that node.
            ec.clear();
            continue;
        }
        const std::optional<std::string> nodeEvent = ReadFile(node / "uevent");
        const std::optional<std::string> deviceEvent = ReadFile(node / "device" / "uevent");
        if (!nodeEvent || !deviceEvent) {
            continue;
        }
        // name is a view into nodeEvent, which lives until the end of this pass.
        const std::optional<std::string_view> name = UeventValue(*nodeEvent, "DEVNAME");
        const std::optional<HidIds> ids = HidIdsFromUevent(*deviceEvent);
        if (!name || name->empty() || !ids) {
            continue;
        }
        Found f;
        f.place = std::move(place);
        f.entry.nVendorId = ids->nVendorId;
        f.entry.nProductId = ids->nProductId;
        f.entry.strPath = (devRoot / *name).string();
        found.push_back(std::move(f));
    }
    // Directory order is unspecified, so sorting makes the list repeatable. Paths compare as text,
    // part by part: "1-10" comes before "1-2".
    std::sort(found.begin(), found.end(),
              [](const Found& a, const Found& b) { return a.place < b.place; });
    std::vector<HidDeviceEntry> entries;
    entries.reserve(found.size());
    for (Found& f : found) {
        entries.push_back(std::move(f.entry));
    }
    return entries;
}

std::optional<HidIds> HidIdsOfNode(const std::string& strNode, const fs::path& sysRoot) {
    struct stat info {};
    // st_rdev means something only for a device node, so anything but a character device is turned
    // away.
    if (::stat(strNode.c_str(), &info) != 0 || !S_ISCHR(info.st_mode)) {
        return std::nullopt;
    }
    // Major 240 and minor 3 give "240:3", and so sysRoot/dev/char/240:3/device/uevent.
    const std::string strNumber =
        std::to_string(major(info.st_rdev)) + ":" + std::to_string(minor(info.st_rdev));
    const std::optional<std::string> text =
        ReadFile(sysRoot / "dev" / "char" / strNumber / "device" / "uevent");
    return text ? HidIdsFromUevent(*text) : std::nullopt;
}
