// SPDX-License-Identifier: MIT
#include "core/protocol/ReplyReceiver.h"

#include <gtest/gtest.h>

#include "unit/protocol/PacketBuilder.h"

namespace {

// Feeds built packets to a ReplyReceiver and checks which of them complete a receive and what is
// left as the reply. A packet that passes its checks completes the receive, and if its payload
// starts with the reply prefix, the bytes behind it become the reply. ClearReply begins the next
// receive, but a half-read packet and the last sequence number outlive it. So tests that feed
// several packets to one receiver give each a new number, unless a repeat is what they check.
Bytes ReplyPacket(const Bytes& payload, std::uint8_t nSequence = 0x01,
                  std::uint8_t nType = wire::kPacketType1) {
    PacketSpec spec;
    spec.nType = nType;
    spec.nSequence = nSequence;
    spec.payload = payload;
    return BuildPacket(spec);
}

void Feed(ReplyReceiver& receiver, const Bytes& data) {
    receiver.Feed(data.data(), data.size());
}

Bytes Reply(const ReplyReceiver& receiver) {
    return Bytes(receiver.ReplyData(), receiver.ReplyData() + receiver.ReplyLength());
}

Bytes Text(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

const Bytes kPrefix(std::begin(wire::kReplyPrefix), std::end(wire::kReplyPrefix));

}  // namespace

TEST(ReplyReceiver, ReplyIsTakenFromBehindThePrefixLessOneEndMark) {
    struct Case {
        const char* name;
        Bytes payload;
        Bytes reply;
    };
    // Only one end mark at the very end is taken off. A second one before it stays in the reply,
    // and so does one followed by other bytes.
    const Case cases[] = {
        {"prefix only", kPrefix, {}},
        {"prefix and end mark", Concat({kPrefix, {0x04}}), {}},
        {"one letter", Concat({kPrefix, {'d', 0x04}}), {'d'}},
        {"no end mark", Concat({kPrefix, Text("dOK")}), Text("dOK")},
        {"two end marks", Concat({kPrefix, Text("dOK"), {0x04, 0x04}}),
         Concat({Text("dOK"), {0x04}})},
        {"end mark inside", Concat({kPrefix, {'d', 0x04, 'x'}}), {'d', 0x04, 'x'}},
    };
    for (std::uint8_t nType :
         {wire::kPacketType0, wire::kPacketType1, wire::kPacketType2, wire::kPacketType4}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << ", type " << nType);
            ReplyReceiver receiver;
            // An old reply is planted so that the cases with an empty result show it being
            // replaced, not merely never set.
            receiver.SetReply(Text("stale").data(), 5);
            Feed(receiver, ReplyPacket(c.payload, 0x01, nType));
            EXPECT_TRUE(receiver.PacketComplete());
            EXPECT_EQ(Reply(receiver), c.reply);
        }
    }
}

TEST(ReplyReceiver, PacketWithoutAReplyCompletesButLeavesTheReply) {
    // No payload, one without the prefix, and one that stops a byte short of it: a partial prefix
    // must not count as a reply.
    const Bytes payloads[] = {{}, Text("plain data"), Bytes(kPrefix.begin(), kPrefix.end() - 1)};
    for (const Bytes& payload : payloads) {
        ReplyReceiver receiver;
        receiver.SetReply(Text("dOld").data(), 4);
        Feed(receiver, ReplyPacket(payload));
        EXPECT_TRUE(receiver.PacketComplete());
        EXPECT_EQ(Reply(receiver), Text("dOld"));
    }
}

TEST(ReplyReceiver, StrayBytesAndRejectedPacketsLeaveNoTrace) {
    PacketSpec bad;
    bad.payload = ReplyPayload('d', "bad");
    bad.bBadCrc = true;
    ReplyReceiver receiver;
    // The bare reply prefix stands outside any packet, so it must not be taken for a reply either.
    Feed(receiver, Concat({Text("noise"), kPrefix, BuildPacket(bad), {0x01, 0x58, 0x52, '3'}}));
    EXPECT_FALSE(receiver.PacketComplete());
    EXPECT_EQ(receiver.ReplyLength(), 0u);
}

TEST(ReplyReceiver, RepeatNeitherCompletesNorReplacesTheReply) {
    ReplyReceiver receiver;
    Feed(receiver, Concat({ReplyPacket(ReplyPayload('d', "first"), 0x42),
                           ReplyPacket(ReplyPayload('d', "again"), 0x42)}));
    EXPECT_TRUE(receiver.PacketComplete());
    EXPECT_EQ(Reply(receiver), Text("dfirst"));

    // A repeat read alone leaves the receive waiting for its reply.
    receiver.ClearReply();
    // The number 0x42 is still remembered after ClearReply, so the late repeat is dropped instead
    // of being taken for the answer to the next command.
    Feed(receiver, ReplyPacket(ReplyPayload('d', "again"), 0x42));
    EXPECT_FALSE(receiver.PacketComplete());
    EXPECT_EQ(receiver.ReplyLength(), 0u);

    Feed(receiver, ReplyPacket(ReplyPayload('i', "next"), 0x43));
    EXPECT_EQ(Reply(receiver), Text("inext")) << "a later packet overwrites the reply";
}

TEST(ReplyReceiver, PacketInProgressSurvivesTheEndOfAReceive) {
    const Bytes packet = ReplyPacket(ReplyPayload('d', "split"));
    ReplyReceiver receiver;
    // Nine bytes are the three sync bytes and the header up to the sequence number, so the cut
    // comes before the length is known. ClearReply must leave the parser's state alone, or the
    // rest would pass as stray bytes.
    Feed(receiver, Bytes(packet.begin(), packet.begin() + 9));
    EXPECT_FALSE(receiver.PacketComplete());
    receiver.ClearReply();
    Feed(receiver, Bytes(packet.begin() + 9, packet.end()));
    EXPECT_TRUE(receiver.PacketComplete());
    EXPECT_EQ(Reply(receiver), Text("dsplit"));
}

TEST(ReplyReceiver, LargestPacketFitsAndAnOverLongOneIsDropped) {
    // 14 bytes are header and CRC, 6 the reply prefix and 1 the type letter, which leaves 3979 for
    // the text. The end mark is left out, as it would be one byte too many.
    const std::string longText(4000 - 14 - 6 - 1, 'x');  // fills a type '1' packet exactly
    ReplyReceiver receiver;
    Feed(receiver, ReplyPacket(ReplyPayload('d', longText, false)));
    EXPECT_EQ(receiver.ReplyLength(), 1 + longText.size());

    receiver.ClearReply();
    // The added "y" makes the packet 4001 bytes, so it is dropped at its header. The 0x00 ends any
    // prefix its tail may have begun, so the next packet is found.
    Feed(receiver, Concat({ReplyPacket(ReplyPayload('d', longText + "y", false), 0x02),
                           {0x00},
                           ReplyPacket(ReplyPayload('d', "after"), 0x03)}));
    EXPECT_EQ(Reply(receiver), Text("dafter"));
}

TEST(ReplyReceiver, ClearAndSetWorkOnTheWholeBuffer) {
    ReplyReceiver receiver;
    const Bytes huge(wire::kReplyBufferSize + 10, 'z');
    receiver.SetReply(huge.data(), huge.size());
    // Ten bytes more than fit are cut off at the buffer's size.
    EXPECT_EQ(receiver.ReplyLength(), wire::kReplyBufferSize);
    receiver.ClearReply();
    EXPECT_EQ(receiver.ReplyLength(), 0u);
    EXPECT_FALSE(receiver.PacketComplete());
    // Reads past ReplyLength on purpose: ClearReply must zero the whole buffer, not just reset the
    // length.
    EXPECT_EQ(Bytes(receiver.ReplyData(), receiver.ReplyData() + wire::kReplyBufferSize),
              Bytes(wire::kReplyBufferSize, 0));
}
