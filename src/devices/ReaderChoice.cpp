// SPDX-License-Identifier: MIT
#include "devices/ReaderChoice.h"

#include <cstdio>
#include <string_view>

#include "core/base/ConnectMode.h"
#include "devices/DeviceNodes.h"

namespace {

constexpr std::string_view kSysUsbDevices = "/sys/bus/usb/devices/";

std::string UsbId(std::uint16_t nVendorId, std::uint16_t nProductId) {
    char szId[16];
    std::snprintf(szId, sizeof szId, "%04x:%04x", nVendorId, nProductId);
    return szId;
}

// The port path a name gives, or empty when the name is a node.
std::string PortPathOf(std::string_view name) {
    if (name.starts_with(kSysUsbDevices)) {
        name.remove_prefix(kSysUsbDevices.size());
    } else if (name.find('/') != std::string_view::npos) {
        return {};
    }
    while (name.ends_with('/')) {
        name.remove_suffix(1);
    }
    return std::string(name);
}

bool SameReader(const ReaderDevice& a, const ReaderDevice& b) {
    return a.strNode == b.strNode && a.strPortPath == b.strPortPath;
}

bool ChooseNamed(IDeviceDirectory& directory, const ReaderChoiceRequest& request,
                 const std::vector<ReaderDevice>& listed, const std::string& strName,
                 ReaderDevice& chosen, std::string& strError) {
    const std::string strIds = UsbId(request.nVendorId, request.nProductId);
    const std::string strPortPath = PortPathOf(strName);
    if (request.nMode != CONNECT_USB && strPortPath.empty() && IsOwnTerminal(strName)) {
        strError = "--device " + strName +
                   ": this is the terminal pellorin runs in (its controlling terminal, or that "
                   "of its standard input, output or error), not a reader's port; it is not "
                   "opened";
        return false;
    }
    for (const ReaderDevice& device : listed) {
        const bool bMatch = strPortPath.empty() ? SameDeviceNode(strName, device.strNode)
                                                : device.strPortPath == strPortPath;
        if (bMatch) {
            chosen = device;
            return true;
        }
    }
    if (!strPortPath.empty()) {
        strError = "--device " + strName + ": no reader (USB ID " + strIds +
                   ") is attached at that USB port path";
        return false;
    }
    if (request.nMode == CONNECT_USB) {
        const std::optional<ReaderDevice> other = directory.Describe(request.nMode, strName);
        if (other) {
            strError = "--device " + strName + ": its USB ID " +
                       UsbId(other->nVendorId, other->nProductId) + " is not the reader's (" +
                       strIds +
                       "); it may be a keyboard and is not opened. If it is a reader, name its "
                       "IDs in the settings (UsbVendorId, UsbProductId)";
        } else {
            strError = "--device " + strName + ": no reader (USB ID " + strIds +
                       ") is attached under that node";
        }
        return false;
    }
    // A serial port: used as named, without a port path to find it again by.
    chosen = ReaderDevice{};
    chosen.nMode = request.nMode;
    chosen.strNode = strName;
    return true;
}

}  // namespace

bool ChooseReaders(IDeviceDirectory& directory, const ReaderChoiceRequest& request,
                   std::vector<ReaderDevice>& chosen, std::string& strError) {
    chosen.clear();
    if (request.bAll && !request.named.empty()) {
        strError = "--all and --device exclude each other";
        return false;
    }
    const std::vector<ReaderDevice> listed =
        directory.List(request.nMode, request.nVendorId, request.nProductId);
    if (request.bAll) {
        if (request.nMode == CONNECT_SERIAL) {
            strError = "--all: readers on RS-232 cannot be found; name each with --device";
            return false;
        }
        if (listed.empty()) {
            strError = "--all: no reader (USB ID " + UsbId(request.nVendorId, request.nProductId) +
                       ") is attached";
            return false;
        }
        chosen = listed;
        return true;
    }
    for (const std::string& strName : request.named) {
        ReaderDevice device;
        if (!ChooseNamed(directory, request, listed, strName, device, strError)) {
            chosen.clear();
            return false;
        }
        for (const ReaderDevice& earlier : chosen) {
            if (SameReader(earlier, device) || SameDeviceNode(earlier.strNode, device.strNode)) {
                strError = "--device " + strName + ": this reader is named twice";
                chosen.clear();
                return false;
            }
        }
        chosen.push_back(device);
    }
    return true;
}

std::string FindReaderAgain(IDeviceDirectory& directory, const ReaderDevice& reader) {
    if (reader.strPortPath.empty()) {
        return reader.strNode;
    }
    for (const ReaderDevice& device :
         directory.List(reader.nMode, reader.nVendorId, reader.nProductId)) {
        if (device.strPortPath == reader.strPortPath &&
            (reader.strSerial.empty() || device.strSerial == reader.strSerial)) {
            return device.strNode;
        }
    }
    return {};
}

void BindLinkToReader(CReaderLink& link, IDeviceDirectory& directory, const ReaderDevice& reader) {
    if (reader.nMode == CONNECT_USB) {
        link.SetUsbNodeResolver(
            [&directory, reader] { return FindReaderAgain(directory, reader); });
    } else {
        link.SetPortPathMapper(
            [&directory, reader](int, int) { return FindReaderAgain(directory, reader); });
    }
}

bool BindLinkToNamedReader(CReaderLink& link, IDeviceDirectory& directory, std::uint16_t nVendorId,
                           std::uint16_t nProductId, const std::string& strName,
                           std::string& strError) {
    ReaderChoiceRequest request;
    request.nVendorId = nVendorId;
    request.nProductId = nProductId;
    request.named = {strName};
    std::vector<ReaderDevice> chosen;
    request.nMode = CONNECT_USB;
    if (ChooseReaders(directory, request, chosen, strError)) {
        BindLinkToReader(link, directory, chosen.front());
        return true;
    }
    // A HID device with other IDs stays refused; anything else may be a serial port.
    if (directory.Describe(CONNECT_USB, strName).has_value()) {
        return false;
    }
    request.nMode = CONNECT_VCOM;
    if (!ChooseReaders(directory, request, chosen, strError)) {
        return false;
    }
    BindLinkToReader(link, directory, chosen.front());
    return true;
}
