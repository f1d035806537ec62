// SPDX-License-Identifier: MIT
#include "core/protocol/ValidatePacket.h"

#include "core/protocol/Crc16.h"
#include "core/protocol/Scrambler.h"
#include "core/protocol/WireFormat.h"

namespace {

// Dispatches on the packet's first byte to one of two checkers, which test the length first and
// then the CRC. Sequence memory changes only after those checks pass, so a damaged packet cannot
// make its undamaged resend look like a repeat. A repeat is still accepted, but with payload
// length 0, and payload is written only on success.
constexpr std::uint8_t kHighChannelBit = 0x80;

std::uint16_t BigEndian16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>((p[0] << 8) | p[1]);
}

std::uint32_t BigEndian32(const std::uint8_t* p) {
    // Widened before shifting, because a byte of 0x80 or more shifted by 24 would overflow a
    // signed int.
    return (static_cast<std::uint32_t>(p[0]) << 24) | (static_cast<std::uint32_t>(p[1]) << 16) |
           (static_cast<std::uint32_t>(p[2]) << 8) | p[3];
}

// Remembers the sequence byte on its channel; true when it equals the one remembered before.
bool IsRepeat(std::uint8_t& nMemory, std::uint8_t nSequence) {
    const bool bRepeat = nSequence == nMemory;
    nMemory = nSequence;
    return bRepeat;
}

bool IsRepeat(const SequenceAccessors& accessors, std::uint32_t nSource, std::uint8_t nSequence) {
    // The top bit picks the channel: 0x85 is compared with the high slot, 0x05 with the low one.
    // The old value is fetched before the store replaces it.
    const bool bHigh = (nSequence & kHighChannelBit) != 0;
    const std::uint8_t nLast = bHigh ? accessors.fnGetHigh(accessors.pContext, nSource)
                                     : accessors.fnGetLow(accessors.pContext, nSource);
    if (bHigh) {
        accessors.fnSetHigh(accessors.pContext, nSource, nSequence);
    } else {
        accessors.fnSetLow(accessors.pContext, nSource, nSequence);
    }
    return nSequence == nLast;
}

bool ValidateType0(const std::uint8_t* p, std::size_t nLength, std::uint16_t nSyncCrc,
                   Type0Sequence& type0, PacketPayload& payload) {
    if (nLength < wire::kType0Overhead) {
        return false;
    }
    // Seven bits per byte, top bits ignored: 0x81, 0x05 gives 1 * 128 + 5 = 133, so nLength must
    // be 142.
    const std::size_t nPayload = (static_cast<std::size_t>(p[5] & 0x7F) << 7) | (p[6] & 0x7F);
    if (nPayload + wire::kType0Overhead != nLength) {
        return false;
    }
    const std::size_t nCrcAt = wire::kType0Header + nPayload;
    const std::uint16_t crc = Crc16(nSyncCrc, p, nCrcAt);
    // Only the low seven bits of each CRC half are sent: 0xCA91 must arrive as 0x4A, 0x11.
    if (p[nCrcAt] != ((crc >> 8) & 0x7F) || p[nCrcAt + 1] != (crc & 0x7F)) {
        return false;
    }
    const std::uint8_t nSequence = p[1];
    // The conditional yields a reference, so IsRepeat updates the caller's type0 directly.
    const bool bRepeat =
        IsRepeat((nSequence & kHighChannelBit) ? type0.nHigh : type0.nLow, nSequence);
    payload.nOffset = wire::kType0Header;
    payload.nLength = bRepeat ? 0 : nPayload;
    payload.bRepeat = bRepeat;
    return true;
}

// Types '1', '2' and '4': length, outer CRC over everything before it, then the sequence check.
bool ValidateSourced(std::uint8_t* p, std::size_t nLength, const PacketParser& parser,
                     PacketPayload& payload) {
    const std::size_t nOverhead =
        p[0] == wire::kPacketType1 ? wire::kType1Overhead : wire::kType24Overhead;
    // Guarantees that the header reads below and nLength - 2 stay within the packet.
    if (nLength < nOverhead) {
        return false;
    }
    const std::size_t nPayload = BigEndian16(p + 10);
    if (nPayload + nOverhead != nLength) {
        return false;
    }
    const std::size_t nCrcAt = nLength - 2;
    if (Crc16(parser.SyncSeededCrc(), p, nCrcAt) != BigEndian16(p + nCrcAt)) {
        return false;
    }
    const std::uint8_t nSequence = p[5];
    const bool bRepeat = IsRepeat(parser.Accessors(), BigEndian32(p + 1), nSequence);
    if (p[0] == wire::kPacketType2) {
        // Payload and inner CRC are scrambled; the repeat memory keeps its update even if the
        // inner check fails.
        std::uint8_t* pScrambled = p + wire::kSourcedHeader;
        // Unscrambling rewrites bytes the outer CRC covers, so it has to follow that check. The
        // extra 2 bytes are the inner CRC. Repeats pass through here too and can still be
        // rejected.
        scrambler::Apply(
            scrambler::Seed(nSequence, static_cast<std::uint16_t>(nPayload), BigEndian32(p + 6)),
            pScrambled, nPayload + 2);
        if (Crc16(0, pScrambled, nPayload) != BigEndian16(pScrambled + nPayload)) {
            return false;
        }
    }
    payload.nOffset = wire::kSourcedHeader;
    payload.nLength = bRepeat ? 0 : nPayload;
    payload.bRepeat = bRepeat;
    return true;
}

}  // namespace

bool ValidatePacket(std::uint8_t* pPacket, std::size_t nLength, const PacketParser& parser,
                    Type0Sequence& type0, PacketPayload& payload) {
    // An empty packet has no type byte to read.
    if (nLength == 0) {
        return false;
    }
    switch (pPacket[0]) {
        case wire::kPacketType0:
            return ValidateType0(pPacket, nLength, parser.SyncSeededCrc(), type0, payload);
        case wire::kPacketType1:
        case wire::kPacketType2:
        case wire::kPacketType4:
            return ValidateSourced(pPacket, nLength, parser, payload);
        default:
            return false;
    }
}
