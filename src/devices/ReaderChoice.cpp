// SPDX-License-Identifier: MIT
#include "devices/ReaderChoice.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string_view>

#include "core/base/ConnectMode.h"
#include "core/base/ShownText.h"
#include "devices/DeviceNodes.h"

namespace {

// Turns the names given with --device, or the --all switch, into attached readers, and ties a link
// to one of them. ChooseReaders takes one listing from the directory and resolves each name
// against it: ParseReaderName decides which form the name has, and ChooseNamed matches it by
// serial string, port path or node. The chosen ReaderDevice then goes to BindLinkToReader, whose
// callback runs FindReaderAgain, so the node is looked up afresh from the port path. Failures
// travel back as false plus a one-line reason in strError.
constexpr std::string_view kSysUsbDevices = "/sys/bus/usb/devices/";

// Appended to the refusal of a reader that is not found, so that the user learns how else a
// reader may be named.
constexpr std::string_view kNameForms =
    " (--device takes a node such as /dev/hidraw3, a USB port path such as 1-1.2, or "
    "serial:TEXT, port:PATH, node:PATH)";

// Text outside the sysfs directory comes back unchanged, trailing slashes included, and
// ParseReaderName relies on that to tell whether something was stripped.
// "/sys/bus/usb/devices/1-1.2/" loses the directory, then the final slash, and becomes "1-1.2".
// The result is a view into the caller's text, which must outlive it.
std::string_view WithoutSysPrefix(std::string_view name) {
    if (name.starts_with(kSysUsbDevices)) {
        name.remove_prefix(kSysUsbDevices.size());
        while (name.ends_with('/')) {
            name.remove_suffix(1);
        }
    }
    return name;
}

// Compares the stored strings without touching the file system, so it also recognises a repeated
// reader whose node does not exist there, where SameDeviceNode answers false.
bool SameReader(const ReaderDevice& a, const ReaderDevice& b) {
    return a.strNode == b.strNode && a.strPortPath == b.strPortPath;
}

// Counts the matches instead of stopping at the first, because a serial string shared by two
// readers has to be refused as ambiguous. On false, chosen may already hold one of the matches, so
// the caller must go by the return value.
bool ChooseBySerial(const ReaderChoiceRequest& request, const std::vector<ReaderDevice>& listed,
                    const std::string& strName, const std::string& strSerial, ReaderDevice& chosen,
                    std::string& strError) {
    if (strSerial.empty()) {
        strError = "--device " + strName + ": name the USB serial string, as --list shows it";
        return false;
    }
    std::size_t nFound = 0;
    for (const ReaderDevice& device : listed) {
        // The serial string as it is, or as --list writes it out.
        if (!device.strSerial.empty() &&
            (device.strSerial == strSerial || EscapeReaderText(device.strSerial) == strSerial)) {
            chosen = device;
            ++nFound;
        }
    }
    if (nFound == 1) {
        return true;
    }
    if (nFound > 1) {
        strError = "--device " + strName + ": " + std::to_string(nFound) +
                   " readers carry this USB serial string; name one by port:PATH or node:PATH";
        return false;
    }
    strError = "--device " + strName + ": no reader (USB ID " +
               UsbIdText(request.nVendorId, request.nProductId) +
               ") with this USB serial string is attached" + std::string(kNameForms);
    return false;
}

bool ChooseNamed(IDeviceDirectory& directory, const ReaderChoiceRequest& request,
                 const std::vector<ReaderDevice>& listed, const std::string& strName,
                 ReaderDevice& chosen, std::string& strError) {
    const ReaderName name = ParseReaderName(strName);
    // Serial text leaves here, before the checks below, which treat the value as a port path or a
    // node.
    if (name.eForm == ReaderName::Form::Serial) {
        return ChooseBySerial(request, listed, strName, name.strValue, chosen, strError);
    }
    const std::string strIds = UsbIdText(request.nVendorId, request.nProductId);
    const bool bPortPath = name.eForm == ReaderName::Form::PortPath;
    const std::string& strNode = name.strValue;
    // Catches an empty name too, since ParseReaderName turns it into an empty port path. Without
    // this check an empty value would equal the empty strPortPath of a listed device that has
    // none.
    if (bPortPath && (name.strValue.empty() || name.strValue.find('/') != std::string::npos)) {
        strError = "--device " + strName + ": not a USB port path such as 1-1.2";
        return false;
    }
    // Stands before the search through the listed devices, so the program's own terminal is
    // refused even when it is itself a listed port. USB mode needs no such check, as only listed
    // nodes are accepted there.
    if (request.nMode != CONNECT_USB && !bPortPath && IsOwnTerminal(strNode)) {
        strError = "--device " + strName +
                   ": this is the terminal pellorin runs in (its controlling terminal, or that "
                   "of its standard input, output or error), not a reader's port; it is not "
                   "opened";
        return false;
    }
    for (const ReaderDevice& device : listed) {
        const bool bMatch = bPortPath ? device.strPortPath == name.strValue
                                      : SameDeviceNode(strNode, device.strNode);
        if (bMatch) {
            chosen = device;
            return true;
        }
    }
    if (bPortPath) {
        strError = "--device " + strName + ": no reader (USB ID " + strIds +
                   ") is attached at that USB port path" + std::string(kNameForms);
        return false;
    }
    if (request.nMode == CONNECT_USB) {
        // Describe ignores the USB IDs, unlike List, so it separates a known device with other IDs
        // from a node the directory does not know, and each gets its own reason.
        const std::optional<ReaderDevice> other = directory.Describe(request.nMode, strNode);
        if (other) {
            strError = "--device " + strName + ": its USB ID " +
                       UsbIdText(other->nVendorId, other->nProductId) + " is not the reader's (" +
                       strIds +
                       "); it may be a keyboard and is not opened. If it is a reader, name its "
                       "IDs in the settings (UsbVendorId, UsbProductId)";
        } else {
            strError = "--device " + strName + ": no reader (USB ID " + strIds +
                       ") is attached under that node" + std::string(kNameForms);
        }
        return false;
    }
    // A serial port: used as named, without a port path to find it again by.
    chosen = ReaderDevice{};
    // Only the mode and the node are filled in. The port path stays empty, which makes
    // FindReaderAgain hand this node back unchanged.
    chosen.nMode = request.nMode;
    chosen.strNode = strNode;
    return true;
}

}  // namespace

// Each ID is padded to four lower-case hex digits, so 0x1fc9 and 0x00ab give "1fc9:00ab". That is
// nine characters and the terminator, which fits the buffer.
std::string UsbIdText(std::uint16_t nVendorId, std::uint16_t nProductId) {
    char szId[16];
    std::snprintf(szId, sizeof szId, "%04x:%04x", nVendorId, nProductId);
    return szId;
}

ReaderName ParseReaderName(const std::string& strName) {
    struct Prefix {
        std::string_view text;
        ReaderName::Form eForm;
    };
    constexpr Prefix kPrefixes[] = {{"serial:", ReaderName::Form::Serial},
                                    {"port:", ReaderName::Form::PortPath},
                                    {"node:", ReaderName::Form::Node}};
    for (const Prefix& prefix : kPrefixes) {
        // The length test must come first, because std::equal reads as many characters of the name
        // as the prefix has. Only the user's characters are lowered, so the prefixes in the table
        // must be lower case: "PORT:1-1.2" matches "port:", while the case of the value after the
        // prefix is kept.
        if (strName.size() >= prefix.text.size() &&
            std::equal(prefix.text.begin(), prefix.text.end(), strName.begin(), [](char a, char b) {
                return a == std::tolower(static_cast<unsigned char>(b));
            })) {
            std::string strValue = strName.substr(prefix.text.size());
            if (prefix.eForm == ReaderName::Form::PortPath) {
                // The view points into strValue itself, so it is copied to a new string before the
                // assignment replaces the text.
                strValue = std::string(WithoutSysPrefix(strValue));
            }
            return {prefix.eForm, std::move(strValue)};
        }
    }
    // A bare name: a USB port path when it has no '/' or lies below /sys/bus/usb/devices/.
    const std::string_view portPath = WithoutSysPrefix(strName);
    // A shorter view means the sysfs directory was stripped. By the second test a bare "ttyACM0"
    // counts as a port path, whereas "/dev/ttyACM0" goes on to be a node.
    if (portPath.size() != strName.size() || portPath.find('/') == std::string_view::npos) {
        return {ReaderName::Form::PortPath, std::string(portPath)};
    }
    return {ReaderName::Form::Node, strName};
}

// All names are resolved against the same listing. On failure chosen is left empty, even if
// earlier names were found. With neither bAll nor a name, the result is true with nothing chosen.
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
            strError = "--all: no reader (USB ID " +
                       UsbIdText(request.nVendorId, request.nProductId) + ") is attached";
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
            // The names may differ and still mean one reader, for example a port path and the node
            // of the same device, so the resolved devices are compared and not the texts.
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
        // A reader recorded without a serial string is recognised by its port path alone.
        if (device.strPortPath == reader.strPortPath &&
            (reader.strSerial.empty() || device.strSerial == reader.strSerial)) {
            return device.strNode;
        }
    }
    return {};
}

void BindLinkToReader(CReaderLink& link, IDeviceDirectory& directory, const ReaderDevice& reader) {
    if (reader.nMode == CONNECT_USB) {
        // The callback holds its own copy of the reader but only a reference to the directory.
        link.SetUsbNodeResolver(
            [&directory, reader] { return FindReaderAgain(directory, reader); });
    } else {
        // Both arguments of the mapper are ignored: whatever port is asked for, the link gets the
        // named reader's node.
        link.SetPortPathMapper(
            [&directory, reader](int, int) { return FindReaderAgain(directory, reader); });
    }
}

// Tries USB first and virtual COM second. The order matters because the serial mode accepts
// unlisted nodes, so it would also take a hidraw node that USB has to judge.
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
        // The request carries exactly one name, so a successful choice holds exactly one reader
        // and front() is valid.
        BindLinkToReader(link, directory, chosen.front());
        return true;
    }
    // A HID device with other IDs stays refused; anything else may be a serial port.
    if (directory.Describe(CONNECT_USB, ParseReaderName(strName).strValue).has_value()) {
        // strError still carries the reason from the USB attempt.
        return false;
    }
    request.nMode = CONNECT_VCOM;
    if (!ChooseReaders(directory, request, chosen, strError)) {
        return false;
    }
    BindLinkToReader(link, directory, chosen.front());
    return true;
}
