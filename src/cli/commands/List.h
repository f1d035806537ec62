// SPDX-License-Identifier: MIT
// --list: one line per attached reader (mode, node, USB port path, serial string). With
// --identify each reader is also opened (the handshake, without the final 'W') and its line
// gets the reader ID, the versions, the OEM ID and whether it runs its application or its
// bootloader, or the status message of a reader that does not answer. Nothing else is sent.
#pragma once

#include <cstdio>
#include <string>

#include "cli/multi/ReaderIdentity.h"
#include "cli/options/TerminalCommand.h"

// One line of the list, without the line feed.
std::string FormatListLine(const ReaderListEntry& entry, bool bIdentify);

// --list [--identify] [--device PATH ...] [-c usb|serial|vcom]: the attached readers. The exit
// code is 0, or the code of the first reader that could not be identified.
int RunList(const TerminalCommand& command);
