// SPDX-License-Identifier: MIT
// Checks one stored packet by its type: length, CRC, repeat by sequence byte; a type '2'
// packet is unscrambled in place and its inner CRC checked.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/protocol/PacketParser.h"
#include "core/protocol/SequenceAccessors.h"

// The last sequence byte of each channel for type '0' packets, which carry no source ID.
struct Type0Sequence {
    std::uint8_t nLow = kLowChannelStart;
    std::uint8_t nHigh = kHighChannelStart;
};

// Where an accepted packet's payload starts, and how many bytes to deliver (0 for a repeat).
struct PacketPayload {
    std::size_t nOffset = 0;
    std::size_t nLength = 0;
    bool bRepeat = false;  // the same sequence byte as the channel's last packet
};

// pPacket starts at the type byte. Uses the parser's sync-seeded CRC and sequence accessors.
// Answers true when the packet is accepted and fills payload.
bool ValidatePacket(std::uint8_t* pPacket, std::size_t nLength, const PacketParser& parser,
                    Type0Sequence& type0, PacketPayload& payload);
