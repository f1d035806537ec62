// SPDX-License-Identifier: MIT
// Constants of the reader's wire format, shared by both sides.
#pragma once

#include <cstddef>
#include <cstdint>

namespace wire {

inline constexpr std::uint8_t kLeadIn[4] = {0xEE, 0xEE, 0xEE, 0xEE};  // opens outgoing frames
inline constexpr std::uint8_t kSync[3] = {0x01, 0x58, 0x52};           // opens incoming packets
// Opens every reply inside a payload, and every unframed reply.
inline constexpr std::uint8_t kReplyPrefix[6] = {0x01, 0x58, 0x1E, 0x61, 0x70, 0x2F};
inline constexpr std::uint8_t kReplyEnd = 0x04;
// The register after the CRC ran over the sync prefix from 0.
inline constexpr std::uint16_t kSyncSeededCrc = 0xCA91;

inline constexpr std::size_t kAssemblyBufferSize = 4000;
inline constexpr std::size_t kReplyBufferSize = 4000;
inline constexpr std::size_t kSendBufferSize = 256;
inline constexpr std::size_t kMaxPacketPayload = kSendBufferSize - 9;  // 247
inline constexpr std::size_t kMaxRawPayload = kSendBufferSize - 2;     // 254

}  // namespace wire
