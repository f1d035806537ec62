// SPDX-License-Identifier: MIT
#include "core/protocol/Scrambler.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The register stepped bit by bit, straight from its definition.
std::vector<std::uint8_t> Keystream(std::uint32_t reg, std::size_t nCount) {
    std::vector<std::uint8_t> out;
    for (std::size_t i = 0; i < nCount; ++i) {
        if (reg == 0) {
            reg = scrambler::kNonZero;
        }
        for (int step = 0; step < scrambler::kStepsPerByte; ++step) {
            std::uint32_t bit = 0;
            for (int tap : scrambler::kTaps) {
                bit ^= (reg >> tap) & 1u;
            }
            reg = (reg >> 1) | (bit << 31);
        }
        out.push_back(static_cast<std::uint8_t>(reg));
    }
    return out;
}

}  // namespace

// The sequence byte and the length overlap: (sequence << 8 XOR length) << 8.
TEST(Scrambler, SeedFoldsSequenceLengthValueAndKey) {
    EXPECT_EQ(scrambler::Seed(0xAB, 0x1234, 0), 0x00B93400u ^ scrambler::kKey);
    EXPECT_EQ(scrambler::Seed(0, 0, 0x01020304), 0x01020304u ^ scrambler::kKey);
    EXPECT_EQ(scrambler::Seed(0xFF, 0xFFFF, 0xFFFFFFFF), 0xFFFF00FFu ^ scrambler::kKey);
}

// Lengths on both sides of the four-byte groups; seed 0 starts from the replacement value.
TEST(Scrambler, StreamMatchesTheBitwiseRegister) {
    for (std::uint32_t nSeed : {0u, 1u, 0x80000000u, 0xFFFFFFFFu, scrambler::Seed(7, 300, 99)}) {
        for (std::size_t nLength : {1u, 2u, 3u, 4u, 5u, 7u, 301u}) {
            SCOPED_TRACE(testing::Message() << "seed " << nSeed << " length " << nLength);
            std::vector<std::uint8_t> data(nLength, 0);
            scrambler::Apply(nSeed, data.data(), data.size());
            EXPECT_EQ(data, Keystream(nSeed, nLength));
            scrambler::Apply(nSeed, data.data(), data.size());
            EXPECT_EQ(data, std::vector<std::uint8_t>(nLength, 0)) << "applying twice restores";
        }
    }
}
