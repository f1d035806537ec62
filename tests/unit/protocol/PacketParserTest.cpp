// SPDX-License-Identifier: MIT
#include "core/protocol/PacketParser.h"

#include <gtest/gtest.h>

#include "unit/protocol/PacketBuilder.h"

namespace {

// A parser over a buffer of the given size whose sink records what it is handed.
class RecordingParser {
public:
    explicit RecordingParser(std::size_t nSize = wire::kAssemblyBufferSize) : m_buffer(nSize) {
        // Init runs in the body, when m_buffer already has its storage. The parser is handed that
        // storage and this object as the sink's context, so a copied RecordingParser would still
        // report to the original.
        m_parser.Init(m_buffer.data(), m_buffer.size(), &Sink, this, SequenceAccessors{});
    }

    void Feed(const Bytes& data) { m_parser.Feed(data.data(), data.size()); }

    PacketParser m_parser;
    std::vector<Bytes> m_packets;
    Bytes m_stray;
    // Counted apart from the bytes, because the tests also fix how stray bytes are grouped into
    // calls.
    int m_nStrayCalls = 0;

private:
    static void Sink(void* pContext, std::uint8_t* pData, std::size_t nCount, bool bIsPacket) {
        auto& self = *static_cast<RecordingParser*>(pContext);
        if (bIsPacket) {
            // The bytes are copied out at once, since the parser assembles the next packet in the
            // same buffer.
            self.m_packets.emplace_back(pData, pData + nCount);
        } else {
            self.m_stray.insert(self.m_stray.end(), pData, pData + nCount);
            ++self.m_nStrayCalls;
        }
    }

    Bytes m_buffer;
};

// The sink gets packets without their sync bytes, so expected values are cut the same way. The
// packet must begin with the sync prefix.
Bytes WithoutSync(Bytes packet) {
    packet.erase(packet.begin(), packet.begin() + sizeof wire::kSync);
    return packet;
}

PacketSpec WithPayload(std::uint8_t nType, std::size_t nLength) {
    PacketSpec spec;
    spec.nType = nType;
    // The filler 0x20 is no sync byte, so a payload that passes as stray data cannot start a false
    // prefix.
    spec.payload.assign(nLength, 0x20);
    return spec;
}

}  // namespace

TEST(PacketParser, EveryTypeIsCollectedByItsHeaderLength) {
    for (std::uint8_t nType :
         {wire::kPacketType0, wire::kPacketType1, wire::kPacketType2, wire::kPacketType4}) {
        SCOPED_TRACE(nType);
        // 130 needs both length bytes in either header form: type '0' sends 7 bits per byte, 0x01
        // 0x02, the others send 0x00 0x82. A parser that read only one byte, or joined them the
        // wrong way, would end the packet at the wrong place.
        const Bytes packet = BuildPacket(WithPayload(nType, 130));
        RecordingParser parser;
        parser.Feed(Concat({{0x41, 0x42}, packet, {0x43}}));
        ASSERT_EQ(parser.m_packets.size(), 1u);
        EXPECT_EQ(parser.m_packets[0], WithoutSync(packet));
        EXPECT_EQ(parser.m_stray, (Bytes{0x41, 0x42, 0x43}));
        EXPECT_EQ(parser.m_nStrayCalls, 3);  // one call per stray byte
    }
}

TEST(PacketParser, PacketSplitOverReadsIsAssembledAsIfInOne) {
    const Bytes packet = BuildPacket(WithPayload(wire::kPacketType1, 40));
    // Starts at 1 and stops before the full size, so both parts hold at least one byte and the cut
    // falls once inside the sync, header, payload and CRC. Each split gets a new parser, so no
    // state carries over.
    for (std::size_t nSplit = 1; nSplit < packet.size(); ++nSplit) {
        RecordingParser parser;
        parser.Feed(Bytes(packet.begin(), packet.begin() + nSplit));
        EXPECT_TRUE(parser.m_packets.empty());
        parser.Feed(Bytes(packet.begin() + nSplit, packet.end()));
        ASSERT_EQ(parser.m_packets.size(), 1u) << "split at " << nSplit;
        EXPECT_EQ(parser.m_packets[0], WithoutSync(packet));
        EXPECT_TRUE(parser.m_stray.empty());
    }
    RecordingParser byteByByte;
    for (std::uint8_t nByte : packet) {
        byteByByte.Feed({nByte});
    }
    ASSERT_EQ(byteByByte.m_packets.size(), 1u);
    EXPECT_EQ(byteByByte.m_packets[0], WithoutSync(packet));
}

TEST(PacketParser, ByteThatBreaksAPartialPrefixIsNotANewStart) {
    // The first 0x01 matches, then the packet's own 0x01 arrives where 0x58 is due. It goes out as
    // stray and is not tried as a new start, so the rest of the packet finds no prefix and passes
    // as stray too.
    const Bytes input = Concat({{0x01}, BuildPacket(WithPayload(wire::kPacketType1, 8))});
    RecordingParser parser;
    parser.Feed(input);
    EXPECT_TRUE(parser.m_packets.empty());
    EXPECT_EQ(parser.m_stray, input);
    // The matched prefix goes out in one call, the breaking byte in its own.
    RecordingParser partial;
    partial.Feed({0x01, 0x58, 0x77});
    EXPECT_EQ(partial.m_stray, (Bytes{0x01, 0x58, 0x77}));
    EXPECT_EQ(partial.m_nStrayCalls, 2);
}

TEST(PacketParser, UnknownTypeIsDroppedSilentlyAndHuntingResumes) {
    const Bytes good = BuildPacket(WithPayload(wire::kPacketType0, 5));
    RecordingParser parser;
    parser.Feed(Concat({{0x01, 0x58, 0x52, '3'}, good}));
    ASSERT_EQ(parser.m_packets.size(), 1u);
    EXPECT_EQ(parser.m_packets[0], WithoutSync(good));
    EXPECT_TRUE(parser.m_stray.empty());
}

// A packet whose header announces more than the buffer holds is dropped the moment the header
// is complete; its body then passes as stray bytes and the next packet is found.
TEST(PacketParser, PacketLongerThanTheBufferIsDroppedAtItsHeader) {
    struct Case {
        std::uint8_t nType;
        std::size_t nPayload;
        bool bFits;
    };
    // The buffer holds 4000 bytes without the sync. Type '0' needs 7 for its header and 2 for the
    // CRC, type '1' needs 12 + 2, and types '2' and '4' need two bytes more, 16 in all. The pairs
    // of types '0' and '1' sit on both sides of the limit.
    const Case cases[] = {
        {wire::kPacketType0, 4000 - 9, true},  {wire::kPacketType0, 4000 - 8, false},
        {wire::kPacketType1, 4000 - 14, true}, {wire::kPacketType1, 4000 - 13, false},
        {wire::kPacketType2, 4000 - 16, true}, {wire::kPacketType4, 4000 - 15, false},
    };
    const Bytes next = BuildPacket(WithPayload(wire::kPacketType1, 3));
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.nType << " payload " << c.nPayload);
        const Bytes big = BuildPacket(WithPayload(c.nType, c.nPayload));
        const std::size_t nHeader =
            sizeof wire::kSync +
            (c.nType == wire::kPacketType0 ? wire::kType0Header : wire::kSourcedHeader);
        RecordingParser parser;
        parser.Feed(Bytes(big.begin(), big.begin() + static_cast<long>(nHeader)));
        // 3 means the whole prefix is still matched and the packet is being collected; 0 means the
        // parser is already hunting again, before any payload byte has come.
        EXPECT_EQ(parser.m_parser.MatchedCount(), c.bFits ? 3 : 0);
        parser.Feed(Bytes(big.begin() + static_cast<long>(nHeader), big.end()));
        parser.Feed({0x00});  // ends a prefix the dropped tail may have begun
        parser.Feed(next);
        ASSERT_EQ(parser.m_packets.size(), c.bFits ? 2u : 1u);
        if (c.bFits) {
            EXPECT_EQ(parser.m_packets[0].size(), wire::kAssemblyBufferSize);
            EXPECT_EQ(parser.m_stray, Bytes{0x00});
        } else {
            // Everything behind the header plus the 0x00 fed above. For type '0' with 3992 bytes
            // that is 4004 - 10 + 1 = 3995.
            EXPECT_EQ(parser.m_stray.size(), big.size() - nHeader + 1);
        }
        EXPECT_EQ(parser.m_packets.back(), WithoutSync(next));
    }
}

TEST(PacketParser, BufferSmallerThanAHeaderNeverOverflows) {
    // A type '1' header takes 12 bytes and its length sits in the last two, so with 8 bytes the
    // packet must be given up before its size can be known.
    RecordingParser parser(8);
    const Bytes packet = BuildPacket(WithPayload(wire::kPacketType1, 2));
    parser.Feed(packet);
    EXPECT_TRUE(parser.m_packets.empty());
    EXPECT_EQ(parser.m_parser.MatchedCount(), 0);
}
