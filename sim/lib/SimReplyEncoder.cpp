// SPDX-License-Identifier: MIT
#include "sim/lib/SimReplyEncoder.h"

#include <iterator>

#include "core/protocol/Crc16.h"
#include "core/protocol/Scrambler.h"
#include "core/protocol/WireFormat.h"

namespace {

// Builds the bytes of one reply: first the payload, then for the packet forms the sync prefix, a
// header, the payload and a checksum, all appended in wire order to one growing vector. OuterCrc
// covers whatever the vector holds at that moment, so it has to run after the last byte it should
// cover and before its own bytes are added. Types '1', '2' and '4' send their numbers high byte
// first, while type '0' splits its value and length into 7-bit groups.
void PutBe16(std::vector<std::uint8_t>& out, std::uint16_t n) {
    out.push_back(static_cast<std::uint8_t>(n >> 8));
    out.push_back(static_cast<std::uint8_t>(n));
}

void PutBe32(std::vector<std::uint8_t>& out, std::uint32_t n) {
    PutBe16(out, static_cast<std::uint16_t>(n >> 16));
    PutBe16(out, static_cast<std::uint16_t>(n));
}

// CRC from 0 over the sync prefix and the packet so far: the sync-seeded CRC of the packet.
std::uint16_t OuterCrc(const std::vector<std::uint8_t>& wire) {
    return Crc16(0, wire.data(), wire.size());
}

void AppendType0(std::vector<std::uint8_t>& wire, const SimPacketHeader& header,
                 const std::vector<std::uint8_t>& payload) {
    const std::size_t nLength = payload.size();
    wire.push_back('0');
    wire.push_back(header.nSequence);
    const std::uint32_t nValue = header.nValue & 0x1FFFFF;
    // Three 7-bit bytes carry the 21 bits kept above, highest group first: 0x12345 goes out as 04
    // 46 45.
    wire.push_back(static_cast<std::uint8_t>((nValue >> 14) & 0x7F));
    wire.push_back(static_cast<std::uint8_t>((nValue >> 7) & 0x7F));
    wire.push_back(static_cast<std::uint8_t>(nValue & 0x7F));
    // Two 7-bit bytes hold lengths up to 16383; a payload of 200 bytes gives 01 48.
    wire.push_back(static_cast<std::uint8_t>((nLength >> 7) & 0x7F));
    wire.push_back(static_cast<std::uint8_t>(nLength & 0x7F));
    wire.insert(wire.end(), payload.begin(), payload.end());
    const std::uint16_t nCrc = OuterCrc(wire);
    // Each CRC byte loses its top bit, so bits 15 and 7 are not sent: 0xABCD goes out as 2B 4D.
    wire.push_back(static_cast<std::uint8_t>((nCrc >> 8) & 0x7F));
    wire.push_back(static_cast<std::uint8_t>(nCrc & 0x7F));
}

void AppendHeader(std::vector<std::uint8_t>& wire, char cType, const SimPacketHeader& header,
                  std::size_t nLength) {
    wire.push_back(static_cast<std::uint8_t>(cType));
    PutBe32(wire, header.nSourceId);
    wire.push_back(header.nSequence);
    PutBe32(wire, header.nValue);
    PutBe16(wire, static_cast<std::uint16_t>(nLength));
}

}  // namespace

std::vector<std::uint8_t> SimReplyPayload(char cType, const std::string& strText, bool bEndMark) {
    std::vector<std::uint8_t> payload(std::begin(wire::kReplyPrefix), std::end(wire::kReplyPrefix));
    payload.push_back(static_cast<std::uint8_t>(cType));
    payload.insert(payload.end(), strText.begin(), strText.end());
    if (bEndMark) {
        payload.push_back(wire::kReplyEnd);
    }
    return payload;
}

std::vector<std::uint8_t> SimEncodeReply(SimReplyForm form, const SimPacketHeader& header,
                                         char cType, const std::string& strText, bool bEndMark) {
    if (form == SimReplyForm::Unframed) {
        return SimReplyPayload(cType, strText, true);
    }
    const std::vector<std::uint8_t> payload = SimReplyPayload(cType, strText, bEndMark);
    // Counts the prefix, type letter and any end mark along with the text, but no checksum bytes.
    const std::size_t nLength = payload.size();
    std::vector<std::uint8_t> wire(std::begin(wire::kSync), std::end(wire::kSync));
    switch (form) {
        case SimReplyForm::Packet0:
            AppendType0(wire, header, payload);
            break;
        case SimReplyForm::Packet1:
            AppendHeader(wire, '1', header, nLength);
            wire.insert(wire.end(), payload.begin(), payload.end());
            PutBe16(wire, OuterCrc(wire));
            break;
        case SimReplyForm::Packet2: {
            AppendHeader(wire, '2', header, nLength);
            // Remembers where the payload begins, so that scrambling leaves the sync prefix and
            // header readable.
            const std::size_t nStart = wire.size();
            wire.insert(wire.end(), payload.begin(), payload.end());
            // The inner CRC is taken over the plain payload and added before scrambling, so it
            // gets scrambled too; hence the length plus 2 below.
            PutBe16(wire, Crc16(0, payload.data(), payload.size()));
            // The seed uses only values that the header carries unscrambled, so the receiver can
            // derive it from the packet.
            scrambler::Apply(scrambler::Seed(header.nSequence, static_cast<std::uint16_t>(nLength),
                                             header.nValue),
                             wire.data() + nStart, nLength + 2);
            // Covers the scrambled bytes, so the packet can be checked before it is unscrambled.
            PutBe16(wire, OuterCrc(wire));
            break;
        }
        case SimReplyForm::Packet4:
            AppendHeader(wire, '4', header, nLength);
            wire.insert(wire.end(), payload.begin(), payload.end());
            // Two bytes that only the CRC covers.
            wire.push_back(0x00);
            // The header's length does not count these two bytes.
            wire.push_back(0x00);
            PutBe16(wire, OuterCrc(wire));
            break;
        case SimReplyForm::Unframed:
            break;
    }
    return wire;
}

void SimCorruptCrc(std::vector<std::uint8_t>& bytes) {
    if (!bytes.empty()) {
        // An unframed reply has no CRC, so there the end mark is the byte that changes. A second
        // call restores the original byte.
        bytes.back() ^= 0x01;
    }
}
