// SPDX-License-Identifier: MIT
// Builds incoming packets the way the reader sends them, for tests, the fuzz seeds and the
// benchmarks: sync prefix, header of the packet's type, payload, CRCs, and type '2' scrambled.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/protocol/Crc16.h"
#include "core/protocol/Scrambler.h"
#include "core/protocol/WireFormat.h"

using Bytes = std::vector<std::uint8_t>;

struct PacketSpec {
    std::uint8_t nType = wire::kPacketType1;
    std::uint32_t nSource = 0x0A0B0C0D;
    std::uint8_t nSequence = 0x01;
    std::uint32_t nValue = 0x12345678;  // 21 bits of it for type '0'
    Bytes payload;
    bool bBadCrc = false;       // the last CRC byte is off by one
    bool bBadInnerCrc = false;  // type '2': the clear inner CRC is off by one
    bool bWithSync = true;
};

inline void PutBigEndian(Bytes& out, std::uint32_t nValue, int nBytes) {
    for (int i = nBytes - 1; i >= 0; --i) {
        out.push_back(static_cast<std::uint8_t>(nValue >> (8 * i)));
    }
}

// The payload of a reply: the reply prefix, the type letter, the text and the optional end mark.
inline Bytes ReplyPayload(char cType, const std::string& text, bool bEndMark = true) {
    Bytes out(std::begin(wire::kReplyPrefix), std::end(wire::kReplyPrefix));
    out.push_back(static_cast<std::uint8_t>(cType));
    out.insert(out.end(), text.begin(), text.end());
    if (bEndMark) {
        out.push_back(wire::kReplyEnd);
    }
    return out;
}

inline Bytes BuildPacket(const PacketSpec& spec) {
    const std::size_t nPayload = spec.payload.size();
    Bytes p;
    p.push_back(spec.nType);
    if (spec.nType == wire::kPacketType0) {
        p.push_back(spec.nSequence);
        for (int shift : {14, 7, 0}) {
            p.push_back(static_cast<std::uint8_t>((spec.nValue >> shift) & 0x7F));
        }
        p.push_back(static_cast<std::uint8_t>((nPayload >> 7) & 0x7F));
        p.push_back(static_cast<std::uint8_t>(nPayload & 0x7F));
        p.insert(p.end(), spec.payload.begin(), spec.payload.end());
        const std::uint16_t crc = Crc16(wire::kSyncSeededCrc, p.data(), p.size());
        p.push_back(static_cast<std::uint8_t>((crc >> 8) & 0x7F));
        p.push_back(static_cast<std::uint8_t>(crc & 0x7F));
    } else {
        PutBigEndian(p, spec.nSource, 4);
        p.push_back(spec.nSequence);
        PutBigEndian(p, spec.nValue, 4);
        PutBigEndian(p, static_cast<std::uint32_t>(nPayload), 2);
        p.insert(p.end(), spec.payload.begin(), spec.payload.end());
        if (spec.nType == wire::kPacketType2) {
            const std::uint16_t inner = Crc16(0, spec.payload.data(), nPayload);
            PutBigEndian(p, spec.bBadInnerCrc ? inner + 1u : inner, 2);
            scrambler::Apply(
                scrambler::Seed(spec.nSequence, static_cast<std::uint16_t>(nPayload), spec.nValue),
                p.data() + wire::kSourcedHeader, nPayload + 2);
        } else if (spec.nType == wire::kPacketType4) {
            p.push_back(0x5C);  // the two bytes only the outer CRC covers
            p.push_back(0xA3);
        }
        PutBigEndian(p, Crc16(wire::kSyncSeededCrc, p.data(), p.size()), 2);
    }
    if (spec.bBadCrc) {
        // Stays within 7 bits for type '0', so only the CRC comparison can catch it.
        p.back() = static_cast<std::uint8_t>((p.back() + 1) & 0x7F);
    }
    if (spec.bWithSync) {
        p.insert(p.begin(), std::begin(wire::kSync), std::end(wire::kSync));
    }
    return p;
}

inline Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& part : parts) {
        out.insert(out.end(), part.begin(), part.end());
    }
    return out;
}
