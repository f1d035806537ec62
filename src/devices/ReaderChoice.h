// SPDX-License-Identifier: MIT
// Which readers a run uses when the user names them (--device, --all), how a reader is found
// again after it rebooted under a new node, and how a link is bound to that one reader.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/link/CReaderLink.h"
#include "devices/ReaderDevice.h"

struct ReaderChoiceRequest {
    int nMode = 0;
    std::uint16_t nVendorId = 0;
    std::uint16_t nProductId = 0;
    std::vector<std::string> named;  // reader names (see ParseReaderName), in the user's order
    bool bAll = false;               // every listed reader of the mode
};

// A device's USB vendor and product ID as the system writes them ("1fc9:5a71").
std::string UsbIdText(std::uint16_t nVendorId, std::uint16_t nProductId);

// How a name given to --device picks its reader. The explicit forms serial:TEXT (the USB serial
// string that --list shows, as it is or written out), port:PATH (1-1.2, or below
// /sys/bus/usb/devices/) and node:PATH (a device node or a link to one) say what they name; the
// prefix is matched without regard to case. A bare name without '/' (or below
// /sys/bus/usb/devices/) is a USB port path, any other a node.
struct ReaderName {
    enum class Form { Node, PortPath, Serial };
    Form eForm = Form::Node;
    std::string strValue;  // the node, the port path or the serial string
};
ReaderName ParseReaderName(const std::string& strName);

// The readers of the request: each named one in the order given, or all listed ones. A serial
// string must name exactly one listed reader. On USB a node must be a listed reader: a hidraw node
// with other IDs (a keyboard, say) is refused. In the serial modes a node that is not listed is
// taken as it is (a port without USB, a pseudo-terminal), unless it is the program's own terminal.
// A name matches a listed node also through a link (/dev/serial/by-id/...). False with a one-line
// reason when a reader is missing or refused; the reason for a missing one names the forms a reader
// may be named by.
bool ChooseReaders(IDeviceDirectory& directory, const ReaderChoiceRequest& request,
                   std::vector<ReaderDevice>& chosen, std::string& strError);

// The node under which the reader is attached now: the listed device at its port path, and
// with its serial string when it has one, so that another reader put in its place is never
// taken for it. A reader without a port path keeps its node. Empty when it is not attached.
std::string FindReaderAgain(IDeviceDirectory& directory, const ReaderDevice& reader);

// Makes the link open this reader only, looked up again at every opening. The directory must
// outlive the link's use of it.
void BindLinkToReader(CReaderLink& link, IDeviceDirectory& directory, const ReaderDevice& reader);

// For the wizard, whose mode the user picks later: binds the link to the named reader in the
// mode that has it. A USB reader (node or port path) binds the USB opening; otherwise a
// virtual COM reader, or any other device path, replaces the COM port of both serial modes.
// False with the reason when the name is a HID device that is not the reader's or no reader.
bool BindLinkToNamedReader(CReaderLink& link, IDeviceDirectory& directory, std::uint16_t nVendorId,
                           std::uint16_t nProductId, const std::string& strName,
                           std::string& strError);
