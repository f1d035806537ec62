// SPDX-License-Identifier: MIT
// The parser's sink on the receiving side: validates each packet and takes the reply out of
// an accepted packet's payload into the reply buffer.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/protocol/PacketParser.h"
#include "core/protocol/ReplyBuffer.h"
#include "core/protocol/ValidatePacket.h"

// The sink's context: whose memories the validator uses and which reply it fills.
struct ParsedBytesTarget {
    const PacketParser* m_pParser = nullptr;
    Type0Sequence* m_pType0 = nullptr;
    ReplyBuffer* m_pReply = nullptr;
};

// A PacketSink; pContext is a ParsedBytesTarget. Stray bytes are ignored.
void OnParsedBytes(void* pContext, std::uint8_t* pData, std::size_t nCount, bool bIsPacket);
