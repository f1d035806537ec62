// SPDX-License-Identifier: MIT
// Constants of the reader's wire format, shared by both sides.
#pragma once

#include <cstddef>
#include <cstdint>

namespace wire {

inline constexpr std::uint8_t kLeadIn[4] = {0xEE, 0xEE, 0xEE, 0xEE};  // opens outgoing frames
inline constexpr std::uint8_t kSync[3] = {0x01, 0x58, 0x52};          // opens incoming packets
// Opens every reply inside a payload, and every unframed reply.
inline constexpr std::uint8_t kReplyPrefix[6] = {0x01, 0x58, 0x1E, 0x61, 0x70, 0x2F};
inline constexpr std::uint8_t kReplyEnd = 0x04;
// The register after the CRC ran over the sync prefix from 0.
inline constexpr std::uint16_t kSyncSeededCrc = 0xCA91;

// Incoming packet types (the first byte after the sync prefix), the size of each type's header
// up to its payload and its whole overhead around the payload.
inline constexpr std::uint8_t kPacketType0 = '0';  // 7-bit length and CRC
inline constexpr std::uint8_t kPacketType1 = '1';  // with source ID
inline constexpr std::uint8_t kPacketType2 = '2';  // with source ID, scrambled
inline constexpr std::uint8_t kPacketType4 = '4';  // with source ID and two extra bytes
inline constexpr std::size_t kType0Header = 7;
inline constexpr std::size_t kType0Overhead = 9;
inline constexpr std::size_t kSourcedHeader = 12;  // types '1', '2', '4'
inline constexpr std::size_t kType1Overhead = 14;
inline constexpr std::size_t kType24Overhead = 16;  // types '2', '4'

inline constexpr std::size_t kAssemblyBufferSize = 4000;
inline constexpr std::size_t kReplyBufferSize = 4000;
inline constexpr std::size_t kSendBufferSize = 256;
inline constexpr std::size_t kMaxPacketPayload = kSendBufferSize - 9;  // 247
inline constexpr std::size_t kMaxRawPayload = kSendBufferSize - 2;     // 254

}  // namespace wire
