// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

// Line settings handed to CSerialPort::Open.
struct SerialSettings {
    int nBitsPerSecond = 115200;
    std::uint8_t nDataBits = 8;
    char cParity = 'N';  // 'E', 'M', 'N', 'O', 'S'; any other letter keeps the port's parity
    bool bParityCheck = false;
    int nStopBits = 1;  // 1 one, 2 two, 3 one and a half; any other keeps the port's setting
    bool bXonXoff = false;
    bool bDtrRts = true;
};
