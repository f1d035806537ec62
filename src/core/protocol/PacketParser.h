// SPDX-License-Identifier: MIT
// Turns the received byte stream into packets: hunts for the sync prefix, collects the packet
// by the length in its header and hands every packet and every byte that belongs to none to a
// sink. Works in place in a buffer given at initialisation; nothing is allocated.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/protocol/SequenceAccessors.h"

// Called for each complete packet (from its type byte on, bIsPacket true) and for stray bytes
// (bIsPacket false). The bytes may be changed in place; they are valid only during the call.
using PacketSink = void (*)(void* pContext, std::uint8_t* pData, std::size_t nCount,
                            bool bIsPacket);

class PacketParser {
public:
    // Stores the buffer, the sink and the sequence accessors, computes the sync-seeded CRC and
    // starts hunting. The sequence memories behind the accessors are not touched.
    void Init(std::uint8_t* pBuffer, std::size_t nSize, PacketSink fnSink, void* pSinkContext,
              const SequenceAccessors& accessors);

    // Runs a block of received bytes through the parser. A packet in progress at the end of
    // the block continues with the next block.
    void Feed(const std::uint8_t* pData, std::size_t nCount);

    // The validator's view of the per-source sequence memories.
    const SequenceAccessors& Accessors() const { return m_accessors; }
    std::uint16_t SyncSeededCrc() const { return m_nSyncCrc; }

    // 0 to 2 while hunting, 3 while collecting a packet.
    int MatchedCount() const { return m_nMatched; }
    std::size_t StoredCount() const { return m_nWritePos; }

private:
    // Stores one header byte; learns the packet's total once the header is complete, or drops
    // the packet when its type is unknown or its total cannot fit the buffer.
    void CollectHeaderByte(std::uint8_t nByte);
    void Hunt();
    void Stray(const std::uint8_t* pData, std::size_t nCount);

    std::uint8_t* m_pBuffer = nullptr;
    std::size_t m_nSize = 0;
    PacketSink m_fnSink = nullptr;
    void* m_pSinkContext = nullptr;
    SequenceAccessors m_accessors;
    std::uint16_t m_nSyncCrc = 0;
    int m_nMatched = 0;
    std::size_t m_nWritePos = 0;
    std::size_t m_nTotal = 0;      // 0 until the header is complete
    std::uint8_t m_stray[3] = {};  // stray bytes are handed over from here, never from input
};
