// SPDX-License-Identifier: MIT
#include "core/protocol/Crc16.h"

#include <array>

namespace {

constexpr std::uint16_t kPolynomial = 0x1021;
constexpr int kSlices = 8;

// kTables[0] is the usual byte-wise table. kTables[k][v] is the register after byte v followed
// by k zero bytes, starting from 0; with them eight bytes take eight independent look-ups.
using Tables = std::array<std::array<std::uint16_t, 256>, kSlices>;

constexpr Tables MakeTables() {
    Tables tables{};
    for (unsigned n = 0; n < 256; ++n) {
        unsigned reg = n << 8;
        for (int bit = 0; bit < 8; ++bit) {
            reg = (reg & 0x8000) ? (reg << 1) ^ kPolynomial : reg << 1;
        }
        tables[0][n] = static_cast<std::uint16_t>(reg);
    }
    for (int k = 1; k < kSlices; ++k) {
        for (unsigned n = 0; n < 256; ++n) {
            const std::uint16_t prev = tables[k - 1][n];
            tables[k][n] = static_cast<std::uint16_t>((prev << 8) ^ tables[0][prev >> 8]);
        }
    }
    return tables;
}

constexpr Tables kTables = MakeTables();

}  // namespace

std::uint16_t Crc16(std::uint16_t nInitial, const std::uint8_t* pData, std::size_t nCount) {
    std::uint16_t crc = nInitial;
    std::size_t i = 0;
    // The register folds into the first two bytes of each group of eight.
    for (; i + kSlices <= nCount; i += kSlices) {
        const std::uint8_t* p = pData + i;
        crc = static_cast<std::uint16_t>(kTables[7][p[0] ^ (crc >> 8)] ^
                                         kTables[6][p[1] ^ (crc & 0xFF)] ^ kTables[5][p[2]] ^
                                         kTables[4][p[3]] ^ kTables[3][p[4]] ^ kTables[2][p[5]] ^
                                         kTables[1][p[6]] ^ kTables[0][p[7]]);
    }
    for (; i < nCount; ++i) {
        crc = static_cast<std::uint16_t>((crc << 8) ^ kTables[0][((crc >> 8) ^ pData[i]) & 0xFF]);
    }
    return crc;
}
