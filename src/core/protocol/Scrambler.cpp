// SPDX-License-Identifier: MIT
#include "core/protocol/Scrambler.h"

namespace scrambler {

std::uint32_t Seed(std::uint8_t nSequence, std::uint16_t nLength, std::uint32_t nValue) {
    std::uint32_t seed = nSequence;
    seed = ((seed << 8) ^ nLength) << 8;
    return seed ^ nValue ^ kKey;
}

void Apply(std::uint32_t nSeed, std::uint8_t* pData, std::size_t nCount) {
    std::uint32_t reg = nSeed;
    for (std::size_t i = 0; i < nCount; ++i) {
        if (reg == 0) {
            reg = kNonZero;
        }
        for (int step = 0; step < kStepsPerByte; ++step) {
            std::uint32_t bit = 0;
            for (int tap : kTaps) {
                bit ^= (reg >> tap) & 1u;
            }
            reg = (reg >> 1) | (bit << 31);
        }
        pData[i] ^= static_cast<std::uint8_t>(reg & 0xFF);
    }
}

}  // namespace scrambler
