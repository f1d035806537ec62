// SPDX-License-Identifier: MIT
// CRC-16/XMODEM: polynomial 0x1021, MSB first, no reflection, no final XOR.
#pragma once

#include <cstddef>
#include <cstdint>

std::uint16_t Crc16(std::uint16_t nInitial, const std::uint8_t* pData, std::size_t nCount);
