// SPDX-License-Identifier: MIT
#include "core/protocol/Crc16.h"

#include <array>

namespace {

constexpr std::array<std::uint16_t, 256> MakeTable() {
    std::array<std::uint16_t, 256> table{};
    for (unsigned n = 0; n < 256; ++n) {
        unsigned reg = n << 8;
        for (int bit = 0; bit < 8; ++bit) {
            reg = (reg & 0x8000) ? (reg << 1) ^ 0x1021 : reg << 1;
        }
        table[n] = static_cast<std::uint16_t>(reg);
    }
    return table;
}

constexpr auto kTable = MakeTable();

}  // namespace

std::uint16_t Crc16(std::uint16_t nInitial, const std::uint8_t* pData, std::size_t nCount) {
    std::uint16_t crc = nInitial;
    for (std::size_t i = 0; i < nCount; ++i) {
        crc = static_cast<std::uint16_t>((crc << 8) ^ kTable[((crc >> 8) ^ pData[i]) & 0xFF]);
    }
    return crc;
}
