// SPDX-License-Identifier: MIT
#include "core/protocol/ReplyBuffer.h"

#include <algorithm>
#include <cstring>

// Empties and refills the reply; Set leaves the packet-complete flag and any older bytes past the
// new length untouched.
void ReplyBuffer::Clear() {
    std::memset(m_data, 0, sizeof m_data);
    m_nLength = 0;
    m_bPacketComplete = false;
}

void ReplyBuffer::Set(const std::uint8_t* pData, std::size_t nCount) {
    m_nLength = std::min(nCount, sizeof m_data);
    if (m_nLength > 0) {
        std::memmove(m_data, pData, m_nLength);
    }
}
