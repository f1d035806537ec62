// SPDX-License-Identifier: MIT
#include "core/protocol/Crc16.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/protocol/WireFormat.h"

namespace {

// CRC-16/XMODEM bit by bit, straight from its definition.
std::uint16_t BitwiseCrc(std::uint16_t crc, const std::vector<std::uint8_t>& data) {
    for (std::uint8_t nByte : data) {
        crc ^= static_cast<std::uint16_t>(nByte << 8);
        for (int bit = 0; bit < 8; ++bit) {
            // The shift is done in int, so the cast is what drops the bit pushed out at the top;
            // without it crc would not stay a 16-bit register.
            crc = static_cast<std::uint16_t>((crc & 0x8000) ? (crc << 1) ^ 0x1021 : crc << 1);
        }
    }
    return crc;
}

}  // namespace

TEST(Crc16, KnownVectors) {
    const std::uint8_t check[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    EXPECT_EQ(Crc16(0, check, sizeof check), 0x31C3);
    EXPECT_EQ(Crc16(0, wire::kSync, sizeof wire::kSync), wire::kSyncSeededCrc);
}

// This CRC has no final XOR, so its result is also its running state. Starting from the value
// after 0x01 0x58 0x52 and feeding only the last three bytes must equal one run over all six.
TEST(Crc16, SeededValueEqualsRunningOverThePrefix) {
    const std::uint8_t whole[] = {0x01, 0x58, 0x52, '1', 'a', 'b'};
    EXPECT_EQ(Crc16(wire::kSyncSeededCrc, whole + 3, 3), Crc16(0, whole, sizeof whole));
}

// Every length around the eight-byte groups, from several initial values.
TEST(Crc16, MatchesTheBitwiseDefinitionAtEveryLength) {
    std::vector<std::uint8_t> data;
    for (std::size_t n = 0; n <= 40; ++n) {
        for (std::uint16_t nInitial : {0x0000, 0xCA91, 0xFFFF, 0x8001}) {
            // At length 0 both sides must return the initial value unchanged. The data grows by
            // one byte after each round, so round n checks exactly n bytes.
            EXPECT_EQ(Crc16(nInitial, data.data(), data.size()), BitwiseCrc(nInitial, data))
                << "length " << n << " initial " << nInitial;
        }
        data.push_back(static_cast<std::uint8_t>(n * 73 + 0x9D));
    }
}
