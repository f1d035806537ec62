// SPDX-License-Identifier: MIT
// Turns one reply (type letter and text) into the bytes the reader sends: unframed, or in a
// packet of type '0', '1', '2' or '4' behind the sync prefix.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sim/lib/SimReaderConfig.h"

struct SimPacketHeader {
    std::uint8_t nSequence = 0;
    std::uint32_t nSourceId = 0;
    std::uint32_t nValue = 0;  // types '1', '2', '4'; type '0' keeps its low 21 bits
};

// Reply prefix, type and text, then the end mark when bEndMark.
std::vector<std::uint8_t> SimReplyPayload(char cType, const std::string& strText, bool bEndMark);

// The bytes on the wire. Unframed ignores the header and always ends with the end mark.
std::vector<std::uint8_t> SimEncodeReply(SimReplyForm form, const SimPacketHeader& header,
                                         char cType, const std::string& strText, bool bEndMark);

// Spoils the packet's (outer) CRC in place; the low bit of the last byte flips, so a 7-bit CRC
// byte stays 7-bit.
void SimCorruptCrc(std::vector<std::uint8_t>& bytes);
