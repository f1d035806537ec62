// SPDX-License-Identifier: MIT
// The reply taken out of the last accepted packet: the reply type byte and the text, their
// length, and whether a packet was accepted since the buffer was last cleared.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/protocol/WireFormat.h"

struct ReplyBuffer {
    std::uint8_t m_data[wire::kReplyBufferSize] = {};
    std::size_t m_nLength = 0;
    bool m_bPacketComplete = false;

    void Clear();
    // Copies a reply to the start of the buffer, cut to the buffer's size, and sets its length.
    void Set(const std::uint8_t* pData, std::size_t nCount);
};
