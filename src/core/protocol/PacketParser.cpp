// SPDX-License-Identifier: MIT
#include "core/protocol/PacketParser.h"

#include <algorithm>
#include <cstring>

#include "core/protocol/Crc16.h"
#include "core/protocol/WireFormat.h"

namespace {

constexpr int kSyncLength = static_cast<int>(sizeof wire::kSync);

}  // namespace

void PacketParser::Init(std::uint8_t* pBuffer, std::size_t nSize, PacketSink fnSink,
                        void* pSinkContext, const SequenceAccessors& accessors) {
    m_pBuffer = pBuffer;
    m_nSize = nSize;
    m_fnSink = fnSink;
    m_pSinkContext = pSinkContext;
    m_accessors = accessors;
    m_nSyncCrc = Crc16(0, wire::kSync, sizeof wire::kSync);
    Hunt();
}

void PacketParser::Feed(const std::uint8_t* pData, std::size_t nCount) {
    std::size_t i = 0;
    while (i < nCount) {
        if (m_nMatched < kSyncLength) {
            const std::uint8_t nByte = pData[i++];
            if (nByte == wire::kSync[m_nMatched]) {
                ++m_nMatched;
                continue;
            }
            // The byte that broke a partial match is not tried as the start of a new prefix.
            if (m_nMatched > 0) {
                Stray(wire::kSync, static_cast<std::size_t>(m_nMatched));
            }
            Stray(&nByte, 1);
            m_nMatched = 0;
            continue;
        }
        if (m_nTotal == 0) {
            CollectHeaderByte(pData[i++]);
        } else {
            // The header is in and the total fits the buffer: take the body in one copy.
            const std::size_t nTake = std::min(nCount - i, m_nTotal - m_nWritePos);
            std::memcpy(m_pBuffer + m_nWritePos, pData + i, nTake);
            m_nWritePos += nTake;
            i += nTake;
        }
        if (m_nTotal != 0 && m_nWritePos == m_nTotal) {
            const std::size_t nPacket = m_nWritePos;
            Hunt();
            m_fnSink(m_pSinkContext, m_pBuffer, nPacket, true);
        }
    }
}

void PacketParser::CollectHeaderByte(std::uint8_t nByte) {
    if (m_nWritePos == m_nSize) {
        // A buffer too small for even the header: the packet can never complete.
        Hunt();
        return;
    }
    m_pBuffer[m_nWritePos++] = nByte;
    const std::uint8_t nType = m_pBuffer[0];
    std::size_t nTotal = 0;
    if (nType == wire::kPacketType0) {
        if (m_nWritePos == wire::kType0Header) {
            nTotal = ((static_cast<std::size_t>(m_pBuffer[5]) << 7) | m_pBuffer[6]) +
                     wire::kType0Overhead;
        }
    } else if (nType == wire::kPacketType1 || nType == wire::kPacketType2 ||
               nType == wire::kPacketType4) {
        if (m_nWritePos == wire::kSourcedHeader) {
            const std::size_t nLength =
                (static_cast<std::size_t>(m_pBuffer[10]) << 8) | m_pBuffer[11];
            nTotal = nLength +
                     (nType == wire::kPacketType1 ? wire::kType1Overhead : wire::kType24Overhead);
        }
    } else {
        // Unknown type: the prefix and the type byte vanish without reaching the sink.
        Hunt();
        return;
    }
    if (nTotal > m_nSize) {
        // Could never complete in the buffer: drop it now and hunt in what follows.
        Hunt();
        return;
    }
    m_nTotal = nTotal;
}

void PacketParser::Hunt() {
    m_nMatched = 0;
    m_nWritePos = 0;
    m_nTotal = 0;
}

void PacketParser::Stray(const std::uint8_t* pData, std::size_t nCount) {
    std::memcpy(m_stray, pData, nCount);
    m_fnSink(m_pSinkContext, m_stray, nCount, false);
}
