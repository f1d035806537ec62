// SPDX-License-Identifier: MIT
// What a device name leads to: whether two names (a node, a link such as
// /dev/serial/by-id/...) are the same device, and whether a name is one of the terminals the
// program itself runs in.
#pragma once

#include <string>

// Both names lead to the same device: the same device number for device nodes (two nodes of
// one device, or a link and its node), the same file otherwise. False when either is missing.
bool SameDeviceNode(const std::string& strA, const std::string& strB);

// The name leads to the program's own terminal: /dev/tty, the controlling terminal under any
// of its names, or the terminal of standard input, output or error. Frames written there go to
// the user's screen, and opening it as a port would leave that terminal in raw mode.
bool IsOwnTerminal(const std::string& strName);
