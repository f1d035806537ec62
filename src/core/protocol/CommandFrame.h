// SPDX-License-Identifier: MIT
// The packet form of an outgoing command: lead-in, command byte, length byte, payload, a zero
// byte and a 7-bit-safe CRC.
#pragma once

#include <cstddef>
#include <cstdint>

// Writes the frame of a command into pOut, which must hold wire::kSendBufferSize bytes, and
// its length (payload length + 9) into *pnFrameLength. A payload longer than
// wire::kMaxPacketPayload does not fit the send buffer: nothing is written, the length
// becomes 0 and the answer is false.
bool BuildCommandFrame(std::uint8_t nCommand, const std::uint8_t* pPayload, std::size_t nLength,
                       std::uint8_t* pOut, std::size_t* pnFrameLength);
