// SPDX-License-Identifier: MIT
// --list: one line per attached reader (mode, node, USB port path, serial string). With
// --identify each reader is also opened (the handshake, without the final 'W') and its line
// gets the reader ID, the versions, the OEM ID and whether it runs its application or its
// bootloader, or the status message of a reader that does not answer. Nothing else is sent.
// With --json each reader is one JSON object instead; with --wait the list waits until a reader
// (or --wait-count of them) is attached.
#pragma once

#include <cstdio>
#include <string>

#include "cli/multi/ReaderIdentity.h"
#include "cli/options/TerminalCommand.h"
#include "cli/output/RunEvents.h"

// One line of the list, without the line feed.
std::string FormatListLine(const ReaderListEntry& entry, bool bIdentify);
// The same reader as the JSON reader object of --list --json.
ListedReaderEvent ReaderEventOf(const ReaderListEntry& entry, bool bIdentify, double dElapsedS);

// --list [--identify] [--json] [--wait[=S]] [--wait-count N] [--device NAME ...]
// [-c usb|serial|vcom]: the attached readers, as lines or one JSON reader object each. The exit
// code is 0; the opening's code of the mode (2 USB, 3 the serial modes) when no reader is there
// or fewer than --wait-count came; else the code of the first reader that could not be
// identified.
int RunList(const TerminalCommand& command);
