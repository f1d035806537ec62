// SPDX-License-Identifier: MIT
#include "core/protocol/ValidatePacket.h"

#include <gtest/gtest.h>

#include <optional>

#include "core/protocol/SequenceTable.h"
#include "unit/protocol/PacketBuilder.h"

namespace {

// The validator's memories as the receiver wires them: a parser bound to a SequenceTable, and
// the type '0' memories.
class Validator {
public:
    Validator() {
        m_parser.Init(m_buffer, sizeof m_buffer, &IgnoreBytes, nullptr, m_table.Accessors());
    }

    // The clear payload to deliver, or nothing when the packet is rejected.
    std::optional<Bytes> Check(const PacketSpec& spec) {
        PacketSpec stored = spec;
        stored.bWithSync = false;
        return Check(BuildPacket(stored));
    }

    std::optional<Bytes> Check(Bytes packet) {
        PacketPayload payload;
        if (!ValidatePacket(packet.data(), packet.size(), m_parser, m_type0, payload)) {
            return std::nullopt;
        }
        EXPECT_LE(payload.nOffset + payload.nLength, packet.size());
        const auto first = packet.begin() + static_cast<long>(payload.nOffset);
        return Bytes(first, first + static_cast<long>(payload.nLength));
    }

    SequenceTable m_table;
    Type0Sequence m_type0;

private:
    static void IgnoreBytes(void*, std::uint8_t*, std::size_t, bool) {}

    std::uint8_t m_buffer[64] = {};
    PacketParser m_parser;
};

PacketSpec Spec(std::uint8_t nType, std::uint8_t nSequence, std::uint32_t nSource = 0xA1B2C3D4) {
    PacketSpec spec;
    spec.nType = nType;
    spec.nSequence = nSequence;
    spec.nSource = nSource;
    spec.payload = {'p', 'a', 'y', 0x00, 0xFF, 0x80};
    return spec;
}

const std::uint8_t kAllTypes[] = {wire::kPacketType0, wire::kPacketType1, wire::kPacketType2,
                                  wire::kPacketType4};

}  // namespace

TEST(ValidatePacket, EveryTypeDeliversItsClearPayload) {
    for (std::uint8_t nType : kAllTypes) {
        SCOPED_TRACE(nType);
        Validator v;
        EXPECT_EQ(v.Check(Spec(nType, 0x10)), Spec(nType, 0x10).payload);
        PacketSpec empty = Spec(nType, 0x11);
        empty.payload.clear();
        EXPECT_EQ(v.Check(empty), Bytes{});
    }
}

TEST(ValidatePacket, ScrambledPacketRoundTrip) {
    PacketSpec spec = Spec(wire::kPacketType2, 0x93);
    spec.payload = ReplyPayload('i', "identity text 0123456789");
    spec.nValue = 0xDEADBEEF;
    PacketSpec stored = spec;
    stored.bWithSync = false;
    const Bytes wire = BuildPacket(stored);
    // On the wire the payload is not in the clear.
    EXPECT_NE(Bytes(wire.begin() + 12, wire.end() - 4), spec.payload);
    Validator v;
    EXPECT_EQ(v.Check(wire), spec.payload);
}

TEST(ValidatePacket, DamagedPacketsAreRejected) {
    for (std::uint8_t nType : kAllTypes) {
        SCOPED_TRACE(nType);
        PacketSpec badCrc = Spec(nType, 0x20);
        badCrc.bBadCrc = true;
        PacketSpec good = Spec(nType, 0x21);
        good.bWithSync = false;
        const Bytes packet = BuildPacket(good);

        Validator v;
        EXPECT_FALSE(v.Check(badCrc));
        EXPECT_FALSE(v.Check(Bytes(packet.begin(), packet.end() - 1))) << "one byte short";
        EXPECT_FALSE(v.Check(Concat({packet, {0x00}}))) << "one byte long";
        EXPECT_FALSE(v.Check(Bytes(packet.begin(), packet.begin() + 5))) << "below the minimum";
        Bytes flipped = packet;
        flipped[flipped.size() / 2] ^= 0x01;
        EXPECT_FALSE(v.Check(flipped)) << "payload bit";
    }
    Validator v;
    PacketSpec badInner = Spec(wire::kPacketType2, 0x22);
    badInner.bBadInnerCrc = true;
    EXPECT_FALSE(v.Check(badInner));
    EXPECT_FALSE(v.Check(Bytes{'3', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_FALSE(v.Check(Bytes{}));
}

TEST(ValidatePacket, RejectedPacketLeavesTheSequenceMemoryAlone) {
    for (std::uint8_t nType : kAllTypes) {
        SCOPED_TRACE(nType);
        Validator v;
        PacketSpec bad = Spec(nType, 0x07);
        bad.bBadCrc = true;
        EXPECT_FALSE(v.Check(bad));
        EXPECT_EQ(v.m_table.Size(), 0u);
        EXPECT_EQ(v.Check(Spec(nType, 0x07)), Spec(nType, 0x07).payload) << "not a repeat";
    }
}

TEST(ValidatePacket, ScrambledPacketWithBadInnerCrcStillUpdatesTheSequence) {
    Validator v;
    PacketSpec bad = Spec(wire::kPacketType2, 0x31);
    bad.bBadInnerCrc = true;
    EXPECT_FALSE(v.Check(bad));
    EXPECT_EQ(v.Check(Spec(wire::kPacketType2, 0x31)), Bytes{}) << "a repeat of the rejected one";
}

// Each step: a packet from a source with a sequence byte, and whether it is a repeat.
TEST(ValidatePacket, RepeatsAreTrackedPerChannelAndPerSource) {
    struct Step {
        std::uint8_t nType;
        std::uint32_t nSource;
        std::uint8_t nSequence;
        bool bRepeat;
    };
    constexpr std::uint32_t kA = 0x00000001, kB = 0x00000002;
    const Step steps[] = {
        {'1', kA, 0x80, false},  // first high-channel packet (start value 0)
        {'1', kA, 0x81, false},
        {'1', kA, 0x00, false},  // first low-channel packet of A (start
                                 // value 0x80)
        {'1', kA, 0x05, false},
        {'4', kA, 0x85, false},  // the high channel does not see the low
                                 // one
        {'2', kA, 0x85, true},   // types '1', '2', '4' share the table
        {'1', kA, 0x05, true},   // the low channel kept 0x05 across the high packets
        {'1', kB, 0x05, false},  // another source has its own slots
        {'0', kA, 0x05, false},  // type '0' has memories of its own, without a source
        {'0', kB, 0x05, true},   // ... shared by every type '0' packet
        {'0', 0, 0x85, false},
        {'0', 0, 0x00, false},
        {'1', kA, 0x06, false},
        {'1', kA, 0x05, false},  // only the last byte counts
    };
    Validator v;
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message()
                     << s.nType << " source " << s.nSource << " seq " << int{s.nSequence});
        const PacketSpec spec = Spec(s.nType, s.nSequence, s.nSource);
        EXPECT_EQ(v.Check(spec), s.bRepeat ? Bytes{} : spec.payload);
    }
    EXPECT_EQ(v.m_table.Size(), 2u);
}

TEST(SequenceTable, UnknownSlotsAnswerTheirStartValues) {
    SequenceTable table;
    EXPECT_EQ(table.GetLow(7), 0x80);
    EXPECT_EQ(table.GetHigh(7), 0x00);
    table.SetHigh(7, 0x91);
    EXPECT_EQ(table.GetLow(7), 0x80) << "known only through the other channel";
    EXPECT_EQ(table.GetHigh(7), 0x91);
    table.SetLow(7, 0x11);
    EXPECT_EQ(table.GetHigh(7), 0x91) << "setting one slot leaves the other";
    EXPECT_EQ(table.Size(), 1u);
}
