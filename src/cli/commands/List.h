// SPDX-License-Identifier: MIT
// --list: one line per attached reader (mode, node, USB port path, serial string). With
// --identify each reader is also opened (the handshake, without the final 'W') and its line
// gets the reader ID, the versions, the OEM ID and whether it runs its application or its
// bootloader, or the status message of a reader that does not answer. Nothing else is sent.
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "cli/options/TerminalCommand.h"
#include "core/app/LoaderSettings.h"
#include "core/base/ReaderInfo.h"
#include "core/transport/HidBackend.h"
#include "devices/ReaderDevice.h"

struct ReaderListEntry {
    ReaderDevice device;
    bool bIdentified = false;
    ReaderInfo info;        // when identified
    int nCode = 0;          // the handshake's status code when --identify was asked
    std::string strStatus;  // its message when it failed
};

// Opens each reader on a link of its own (all at once) and reads who it is. fnPrepare fills a
// fresh record (stored settings, USB IDs); the link is then bound to the reader.
std::vector<ReaderListEntry> IdentifyReaders(const std::vector<ReaderDevice>& readers,
                                             IDeviceDirectory& directory, IHidBackend& hidBackend,
                                             const std::function<void(LoaderSettings&)>& fnPrepare);

// One line of the list, without the line feed.
std::string FormatListLine(const ReaderListEntry& entry, bool bIdentify);

// --list [--identify] [--device PATH ...] [-c usb|serial|vcom]: the attached readers. The exit
// code is 0, or the code of the first reader that could not be identified.
int RunList(const TerminalCommand& command);
