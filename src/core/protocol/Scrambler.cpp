// SPDX-License-Identifier: MIT
#include "core/protocol/Scrambler.h"

#include <array>

namespace scrambler {

namespace {

// One step of the register: shift right, the XOR of the tap bits enters at bit 31.
constexpr std::uint32_t Step(std::uint32_t reg) {
    std::uint32_t bit = 0;
    for (int tap : kTaps) {
        bit ^= (reg >> tap) & 1u;
    }
    return (reg >> 1) | (bit << 31);
}

constexpr std::uint32_t Steps(std::uint32_t reg, int nSteps) {
    for (int step = 0; step < nSteps; ++step) {
        reg = Step(reg);
    }
    return reg;
}

// The steps are linear over the register's bits, so a run of them splits into one table per
// register byte whose entries XOR together. kAhead[k] holds the steps of k + 1 bytes, so that
// the register values of the next four bytes all come from the current one.
using ByteTables = std::array<std::array<std::uint32_t, 256>, 4>;
constexpr int kLookahead = 4;

constexpr std::uint32_t Advance(const ByteTables& tables, std::uint32_t reg) {
    return tables[0][reg & 0xFF] ^ tables[1][(reg >> 8) & 0xFF] ^ tables[2][(reg >> 16) & 0xFF] ^
           tables[3][reg >> 24];
}

constexpr std::array<ByteTables, kLookahead> MakeTables() {
    std::array<ByteTables, kLookahead> ahead{};
    for (int nByte = 0; nByte < 4; ++nByte) {
        for (std::uint32_t v = 0; v < 256; ++v) {
            ahead[0][nByte][v] = Steps(v << (8 * nByte), kStepsPerByte);
        }
    }
    // k + 1 bytes of steps are one byte's steps after k bytes'.
    for (int k = 1; k < kLookahead; ++k) {
        for (int nByte = 0; nByte < 4; ++nByte) {
            for (std::uint32_t v = 0; v < 256; ++v) {
                ahead[k][nByte][v] = Advance(ahead[0], ahead[k - 1][nByte][v]);
            }
        }
    }
    return ahead;
}

constexpr std::array<ByteTables, kLookahead> kAhead = MakeTables();

// One byte: the replacement of a zero register, the steps, the low byte XORed in.
void ApplyOne(std::uint32_t& reg, std::uint8_t& nByte) {
    if (reg == 0) {
        reg = kNonZero;
    }
    reg = Advance(kAhead[0], reg);
    nByte ^= static_cast<std::uint8_t>(reg & 0xFF);
}

}  // namespace

std::uint32_t Seed(std::uint8_t nSequence, std::uint16_t nLength, std::uint32_t nValue) {
    std::uint32_t seed = nSequence;
    seed = ((seed << 8) ^ nLength) << 8;
    return seed ^ nValue ^ kKey;
}

void Apply(std::uint32_t nSeed, std::uint8_t* pData, std::size_t nCount) {
    static_assert(kLookahead == 4, "the loop below takes four bytes at a time");
    std::uint32_t reg = nSeed;
    std::size_t i = 0;
    for (; i + kLookahead <= nCount; i += kLookahead) {
        if (reg == 0) {
            reg = kNonZero;
        }
        const std::uint32_t r1 = Advance(kAhead[0], reg);
        const std::uint32_t r2 = Advance(kAhead[1], reg);
        const std::uint32_t r3 = Advance(kAhead[2], reg);
        const std::uint32_t r4 = Advance(kAhead[3], reg);
        if (r1 == 0 || r2 == 0 || r3 == 0) {
            // A register that becomes 0 restarts from the replacement value: go byte by byte.
            // With bit 0 among the taps the steps are invertible and this never happens; it
            // keeps the stream right for any choice of taps.
            for (int k = 0; k < kLookahead; ++k) {
                ApplyOne(reg, pData[i + k]);
            }
            continue;
        }
        pData[i] ^= static_cast<std::uint8_t>(r1 & 0xFF);
        pData[i + 1] ^= static_cast<std::uint8_t>(r2 & 0xFF);
        pData[i + 2] ^= static_cast<std::uint8_t>(r3 & 0xFF);
        pData[i + 3] ^= static_cast<std::uint8_t>(r4 & 0xFF);
        reg = r4;
    }
    for (; i < nCount; ++i) {
        ApplyOne(reg, pData[i]);
    }
}

}  // namespace scrambler
