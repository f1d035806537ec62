// SPDX-License-Identifier: MIT
// Turns a COM port number into a device path. The application layer hands in the user's own
// mapping; without one, RS-232 port n is /dev/ttyS<n-1> and virtual COM port n /dev/ttyACM<n-1>.
#pragma once

#include <functional>
#include <string>

using PortPathMapper = std::function<std::string(int nMode, int nPort)>;

std::string DefaultPortPath(int nMode, int nPort);
