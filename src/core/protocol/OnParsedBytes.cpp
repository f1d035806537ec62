// SPDX-License-Identifier: MIT
#include "core/protocol/OnParsedBytes.h"

#include <cstring>

#include "core/protocol/WireFormat.h"

void OnParsedBytes(void* pContext, std::uint8_t* pData, std::size_t nCount, bool bIsPacket) {
    if (!bIsPacket) {
        return;
    }
    const auto& target = *static_cast<ParsedBytesTarget*>(pContext);
    PacketPayload payload;
    if (!ValidatePacket(pData, nCount, *target.m_pParser, *target.m_pType0, payload)) {
        return;
    }
    // A repeat ends nothing: over USB it may come alone in a later report, and the receive
    // must go on reading for the reply it is waiting for. An empty payload is a packet.
    if (payload.bRepeat) {
        return;
    }
    target.m_pReply->m_bPacketComplete = true;
    if (payload.nLength < sizeof wire::kReplyPrefix) {
        return;
    }
    const std::uint8_t* pPayload = pData + payload.nOffset;
    if (std::memcmp(pPayload, wire::kReplyPrefix, sizeof wire::kReplyPrefix) != 0) {
        return;
    }
    const std::uint8_t* pReply = pPayload + sizeof wire::kReplyPrefix;
    std::size_t nReply = payload.nLength - sizeof wire::kReplyPrefix;
    if (nReply > 0 && pReply[nReply - 1] == wire::kReplyEnd) {
        --nReply;
    }
    target.m_pReply->Set(pReply, nReply);
}
