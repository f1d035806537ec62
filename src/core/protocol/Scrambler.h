// SPDX-License-Identifier: MIT
// The scrambler of type '2' packets: a 32-bit linear-feedback shift register whose low byte is
// XORed into each byte. Scrambling and unscrambling are the same operation; the reader and the
// simulated reader use these constants and this function.
#pragma once

#include <cstddef>
#include <cstdint>

namespace scrambler {

inline constexpr std::uint32_t kKey = 0x5A17C3E9u;
// Tap bit positions of the old register; their XOR enters at bit 31.
inline constexpr int kTaps[4] = {31, 21, 1, 0};
inline constexpr int kStepsPerByte = 8;
// Replaces a register that has become 0, which would otherwise stay 0.
inline constexpr std::uint32_t kNonZero = 0xACE1ACE1u;

// The register's start value for a packet.
std::uint32_t Seed(std::uint8_t nSequence, std::uint16_t nLength, std::uint32_t nValue);

// XORs the register stream into nCount bytes in place.
void Apply(std::uint32_t nSeed, std::uint8_t* pData, std::size_t nCount);

}  // namespace scrambler
