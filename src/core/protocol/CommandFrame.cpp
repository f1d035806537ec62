// SPDX-License-Identifier: MIT
#include "core/protocol/CommandFrame.h"

#include <cstring>

#include "core/protocol/Crc16.h"
#include "core/protocol/WireFormat.h"

// Lays the frame out front to back, since the CRC is taken over bytes already in pOut. A null
// payload is accepted only with length 0. Each CRC half loses its top bit, so 0x8F91 goes out as
// 0x0F, 0x11. With 2 payload bytes the CRC covers 5 bytes and the frame is 11 long.
bool BuildCommandFrame(std::uint8_t nCommand, const std::uint8_t* pPayload, std::size_t nLength,
                       std::uint8_t* pOut, std::size_t* pnFrameLength) {
    if (nLength > wire::kMaxPacketPayload || (nLength > 0 && pPayload == nullptr)) {
        *pnFrameLength = 0;
        return false;
    }
    constexpr std::size_t kBody = sizeof wire::kLeadIn;  // the command byte's offset
    std::memcpy(pOut, wire::kLeadIn, sizeof wire::kLeadIn);
    pOut[kBody] = nCommand;
    pOut[kBody + 1] = static_cast<std::uint8_t>(nLength & 0xFF);
    if (nLength > 0) {
        std::memcpy(pOut + kBody + 2, pPayload, nLength);
    }
    pOut[kBody + 2 + nLength] = 0x00;
    // The CRC covers command, length, payload and the zero byte, not the lead-in.
    const std::uint16_t crc = Crc16(0, pOut + kBody, nLength + 3);
    pOut[kBody + 3 + nLength] = static_cast<std::uint8_t>((crc >> 8) & 0x7F);
    pOut[kBody + 4 + nLength] = static_cast<std::uint8_t>(crc & 0x7F);
    *pnFrameLength = nLength + 9;
    return true;
}
