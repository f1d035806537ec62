// SPDX-License-Identifier: MIT
#include "core/transport/PortPaths.h"

#include "core/base/ConnectMode.h"

// Every mode except CONNECT_VCOM takes the ttyS prefix; port 3 then gives /dev/ttyS2.
std::string DefaultPortPath(int nMode, int nPort) {
    const char* prefix = nMode == CONNECT_VCOM ? "/dev/ttyACM" : "/dev/ttyS";
    return prefix + std::to_string(nPort - 1);
}
