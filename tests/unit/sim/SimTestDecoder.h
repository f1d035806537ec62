// SPDX-License-Identifier: MIT
// A small decoder of the reader's replies for the simulator's tests, written apart from the
// host's parser so that the two sides check each other.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/protocol/Crc16.h"
#include "core/protocol/Scrambler.h"

// Decodes replies and frames commands for the simulator's tests. TestDecode tells an unframed
// reply from a packet by the leading bytes, checks length and CRCs for the packet's type, and
// hands the payload to TestSplitPayload, which fills in type, text and end mark. A failed check
// gives an empty result, so callers cannot tell a damaged reply from a missing one.
// TestPacketCommand and TestRawCommand build the opposite direction.
struct DecodedReply {
    char cPacketType = 0;  // '0', '1', '2', '4', or 0 for an unframed reply
    std::uint8_t nSequence = 0;
    // Stays 0 for unframed replies and packet type '0'.
    std::uint32_t nSourceId = 0;
    char cType = 0;
    std::string strText;  // without the end mark
    bool bEndMark = false;
    // Counts the three lead bytes of a packet too, so a caller can cut off this reply and decode
    // the next.
    std::size_t nWireLength = 0;
};

// Opens every payload the decoder accepts. An unframed reply starts with it directly, and its
// third byte, 0x1E against 0x52, sets it apart from a packet.
inline const std::vector<std::uint8_t> kTestReplyPrefix = {0x01, 0x58, 0x1E, 0x61, 0x70, 0x2F};

// Reads a big-endian number, so 0x12 0x34 gives 0x1234. The caller makes sure that nBytes are
// readable; more than four would push the first ones out.
inline std::uint32_t TestBe(const std::uint8_t* p, int nBytes) {
    std::uint32_t n = 0;
    for (int i = 0; i < nBytes; ++i) {
        n = (n << 8) | p[i];
    }
    return n;
}

// Splits a payload "prefix, type, text[, 0x04]" into the reply.
inline bool TestSplitPayload(const std::uint8_t* p, std::size_t n, DecodedReply& reply) {
    // Six prefix bytes and the type byte are the least a payload can have.
    if (n < 7 || !std::equal(kTestReplyPrefix.begin(), kTestReplyPrefix.end(), p)) {
        return false;
    }
    reply.cType = static_cast<char>(p[6]);
    // With n equal to 7 the last byte is the type itself, so it is not taken for an end mark.
    reply.bEndMark = p[n - 1] == 0x04 && n > 7;
    reply.strText.assign(p + 7, p + n - (reply.bEndMark ? 1 : 0));
    return true;
}

// Decodes the first reply at the start of bytes; nothing when it is malformed or fails a CRC.
inline std::optional<DecodedReply> TestDecode(const std::vector<std::uint8_t>& bytes) {
    DecodedReply reply;
    const std::uint8_t* p = bytes.data();
    const std::size_t n = bytes.size();
    if (n >= 7 && std::equal(kTestReplyPrefix.begin(), kTestReplyPrefix.end(), p)) {
        // Starts after the type byte and stops at the first 0x04, the only boundary this form has.
        for (std::size_t i = 7; i < n; ++i) {
            if (p[i] == 0x04) {
                reply.nWireLength = i + 1;
                // The result can be ignored: prefix and length have already been checked.
                TestSplitPayload(p, i + 1, reply);
                return reply;
            }
        }
        return std::nullopt;
    }
    if (n < 4 || p[0] != 0x01 || p[1] != 0x58 || p[2] != 0x52) {
        return std::nullopt;
    }
    const std::uint8_t* q = p + 3;  // the packet from its type byte
    const std::size_t m = n - 3;
    reply.cPacketType = static_cast<char>(q[0]);
    std::vector<std::uint8_t> payload;
    std::size_t nTotal = 0;
    if (q[0] == '0') {
        // Seven header bytes and two CRC bytes.
        if (m < 9) {
            return std::nullopt;
        }
        // Two 7-bit halves, high one first: 0x01 0x05 gives 128 + 5 = 133.
        const std::size_t nLength = ((q[5] & 0x7Fu) << 7) | (q[6] & 0x7Fu);
        nTotal = nLength + 9;
        if (m < nTotal) {
            return std::nullopt;
        }
        // The CRC also covers the three lead bytes, so it starts at p, not q.
        const std::uint16_t nCrc = Crc16(0, p, 3 + 7 + nLength);
        // Only 14 of the 16 CRC bits travel; the top bit of each byte is masked off before
        // comparing.
        if (q[7 + nLength] != ((nCrc >> 8) & 0x7F) || q[8 + nLength] != (nCrc & 0x7F)) {
            return std::nullopt;
        }
        reply.nSequence = q[1];
        payload.assign(q + 7, q + 7 + nLength);
    } else if (q[0] == '1' || q[0] == '2' || q[0] == '4') {
        if (m < 14) {
            return std::nullopt;
        }
        const std::size_t nLength = TestBe(q + 10, 2);
        // Types '2' and '4' have two more bytes between payload and outer CRC. A 10-byte payload
        // puts the CRC at 22 for type '1' and at 24 for these.
        const std::size_t nCrcAt = 12 + nLength + (q[0] == '1' ? 0 : 2);
        nTotal = nCrcAt + 2;
        // The length test comes first and keeps the CRC reads inside the buffer.
        if (m < nTotal || Crc16(0, p, 3 + nCrcAt) != TestBe(q + nCrcAt, 2)) {
            return std::nullopt;
        }
        reply.nSourceId = TestBe(q + 1, 4);
        reply.nSequence = q[5];
        // Takes two bytes past the payload. For type '1' these are the outer CRC, and they are
        // dropped again below.
        std::vector<std::uint8_t> body(q + 12, q + 12 + nLength + 2);
        if (q[0] == '2') {
            // The inner CRC is scrambled along with the payload, so both are restored in place
            // before it can be compared.
            scrambler::Apply(
                scrambler::Seed(q[5], static_cast<std::uint16_t>(nLength), TestBe(q + 6, 4)),
                body.data(), body.size());
            if (Crc16(0, body.data(), nLength) != TestBe(body.data() + nLength, 2)) {
                return std::nullopt;
            }
        }
        payload.assign(body.begin(), body.begin() + static_cast<std::ptrdiff_t>(nLength));
    } else {
        return std::nullopt;
    }
    reply.nWireLength = nTotal + 3;
    if (!TestSplitPayload(payload.data(), payload.size(), reply)) {
        return std::nullopt;
    }
    return reply;
}

// Frames a command the way the host sends it in packet form.
inline std::vector<std::uint8_t> TestPacketCommand(std::uint8_t nCommand,
                                                   const std::vector<std::uint8_t>& payload = {}) {
    std::vector<std::uint8_t> frame;
    frame.reserve(payload.size() + 9);
    frame.assign(4, 0xEE);
    frame.push_back(nCommand);
    // The count is a single byte, so a payload may hold at most 255 bytes.
    frame.push_back(static_cast<std::uint8_t>(payload.size()));
    for (std::uint8_t nByte : payload) {
        frame.push_back(nByte);
    }
    frame.push_back(0x00);
    // Covers command, count, payload and the zero byte, but not the four lead bytes.
    const std::uint16_t nCrc = Crc16(0, frame.data() + 4, frame.size() - 4);
    frame.push_back(static_cast<std::uint8_t>((nCrc >> 8) & 0x7F));
    frame.push_back(static_cast<std::uint8_t>(nCrc & 0x7F));
    return frame;
}

// Builds the short form of command, count and payload, with no lead bytes or CRC: 'P' with 0x1B
// '5' gives 0x50 0x02 0x1B 0x35.
inline std::vector<std::uint8_t> TestRawCommand(std::uint8_t nCommand,
                                                const std::vector<std::uint8_t>& payload = {}) {
    std::vector<std::uint8_t> raw;
    raw.reserve(payload.size() + 2);
    raw.push_back(nCommand);
    raw.push_back(static_cast<std::uint8_t>(payload.size()));
    for (std::uint8_t nByte : payload) {
        raw.push_back(nByte);
    }
    return raw;
}
