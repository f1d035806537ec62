// SPDX-License-Identifier: MIT
// How the packet validator reaches the per-source sequence memories: get and set of the low
// channel (sequence bit 7 clear) and of the high channel (bit 7 set), keyed by the source ID.
#pragma once

#include <cstdint>

// Start values of a channel that has seen no packet yet. Neither can be a sequence byte of its
// own channel, so the first packet on a channel is never a repeat.
inline constexpr std::uint8_t kLowChannelStart = 0x80;
inline constexpr std::uint8_t kHighChannelStart = 0x00;

struct SequenceAccessors {
    std::uint8_t (*fnGetLow)(void* pContext, std::uint32_t nSource) = nullptr;
    void (*fnSetLow)(void* pContext, std::uint32_t nSource, std::uint8_t nSequence) = nullptr;
    std::uint8_t (*fnGetHigh)(void* pContext, std::uint32_t nSource) = nullptr;
    void (*fnSetHigh)(void* pContext, std::uint32_t nSource, std::uint8_t nSequence) = nullptr;
    void* pContext = nullptr;
};
