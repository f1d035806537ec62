// SPDX-License-Identifier: MIT
// The reader's side of the command exchange: raw and packet commands, identity, replies in
// every form, frame checks.
#include <gtest/gtest.h>

#include "unit/sim/SimReaderFixture.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// These tests feed command bytes to a simulated reader on a virtual clock, drain whatever is due
// and decode it, then compare the reply with the reader's own record of commands and counters. The
// fixture builds a default reader on first use. A test that needs other settings calls Make before
// its first Send, because Make replaces the reader along with its record and counters. The
// parameterized suite runs one identity query loop over each listed reply form.
class SimReaderCommands : public SimReaderFixture {};

// Literal bytes pin the frame builder itself, since a mistake shared by builder and reader would
// go unnoticed in the tests that use both.
TEST_F(SimReaderCommands, TestFramesMatchTheWireExample) {
    EXPECT_EQ(TestPacketCommand('I'),
              (Bytes{0xEE, 0xEE, 0xEE, 0xEE, 0x49, 0x00, 0x00, 0x03, 0x3C}));
}

TEST_F(SimReaderCommands, IdentityTextHasTheThirtyCharacterLayout) {
    SimIdentity identity;
    // The parts are 12, 10 and 8 characters long. Mode is the first character of the last part and
    // family the fourth, so B and D below turn A05C0016 into B05D0016.
    EXPECT_EQ(identity.Text(),
              "031001050007"
              "1234567890"
              "A05C0016");
    identity.m_nSerialNumber = 9876543210;  // beyond 32 bits
    identity.m_cMode = 'B';
    identity.m_cFamily = 'D';
    EXPECT_EQ(identity.Text(),
              "031001050007"
              "9876543210"
              "B05D0016");
    // Raw text bypasses the layout and comes back as given, even when short or empty.
    EXPECT_EQ(SimIdentity::Raw("0310----").Text(), "0310----");
    EXPECT_EQ(SimIdentity::Raw("").Text(), "");
}

TEST_F(SimReaderCommands, AnswersRawAndPacketFormsAlike) {
    for (const Bytes& command : {TestRawCommand('I'), TestPacketCommand('I')}) {
        const std::optional<DecodedReply> reply = Ask(command);
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->cType, 'i');
        EXPECT_EQ(reply->strText, SimIdentity{}.Text());
    }
    const std::vector<SimCommandRecord> commands = Reader().Commands();
    ASSERT_EQ(commands.size(), 2u);
    EXPECT_EQ(commands[0].m_form, SimCommandForm::Raw);
    EXPECT_EQ(commands[1].m_form, SimCommandForm::Packet);
}

TEST_F(SimReaderCommands, AcknowledgesTheHandshakeCommands) {
    const std::vector<Bytes> commands = {
        TestPacketCommand(0x05),         TestRawCommand('P', {0x1B, '5'}),
        TestRawCommand('P', {'B', '0'}), TestRawCommand('P', {0x08, '2'}),
        TestPacketCommand('W'),          TestPacketCommand('J'),
    };
    for (const Bytes& command : commands) {
        const std::optional<DecodedReply> reply = Ask(command);
        ASSERT_TRUE(reply) << "command " << command[0];
        EXPECT_EQ(reply->cType, 'd');
    }
    // One letter per command in order of arrival, without payloads. The hex escape ends at P
    // because P is no hex digit; a following A to F would be read as part of it.
    EXPECT_EQ(Reader().CommandLetters(), "\x05PPPWJ");
    // Index 1 is the first P command. Its payload excludes the letter and the count byte.
    EXPECT_EQ(Reader().Commands()[1].m_payload, (Bytes{0x1B, '5'}));
}

TEST_F(SimReaderCommands, IgnoresTheProbeWhenConfigured) {
    SimReaderConfig config;
    config.m_bAnswerProbe = false;
    Make(config);
    Send(TestPacketCommand(0x05));
    EXPECT_TRUE(Drain().empty());
    // The count shows that the probe was understood and left unanswered; a dropped frame would
    // also give an empty drain.
    EXPECT_EQ(Reader().Counters().m_nCommands, 1);
}

TEST_F(SimReaderCommands, DropsFramesThatFailTheirChecks) {
    Bytes badCrc = TestPacketCommand('I');
    // Flips the lowest bit of the last byte, 0x3C to 0x3D.
    badCrc.back() ^= 0x01;
    Bytes badZero = TestPacketCommand('I');
    badZero[6] = 0x01;
    for (const Bytes& frame : {badCrc, badZero}) {
        Send(frame);
        EXPECT_TRUE(Drain().empty());
    }
    EXPECT_EQ(Reader().Counters().m_nBadFrames, 2);
    EXPECT_TRUE(Reader().Commands().empty());
    // The stream is in step again for the next good frame.
    ASSERT_TRUE(Ask(TestPacketCommand('I')));
}

TEST_F(SimReaderCommands, AssemblesCommandsFromAnyPieces) {
    const Bytes frame = TestPacketCommand('P', {'B', '0'});
    // Each byte is a separate Feed call, so the reader has to keep a partial frame between calls.
    for (std::uint8_t nByte : frame) {
        Send({nByte});
    }
    const Bytes raw = TestRawCommand('I');
    Send({raw[0]});
    Send({raw[1]});
    EXPECT_EQ(Reader().CommandLetters(), "PI");
}

TEST_F(SimReaderCommands, DropsACommandWhoseBytesStopComing) {
    Send({'P', 0x02, 0x1B});  // one payload byte short
    m_clock.Advance(2000);
    Send(TestRawCommand('I'));
    EXPECT_EQ(Reader().CommandLetters(), "I");
    EXPECT_EQ(Reader().Counters().m_nDroppedBytes, 3);
}

// The packet type is the character the decoder should report, or 0 for an unframed reply. The name
// becomes part of the test name, so it must be unique and hold only letters, digits and
// underscores.
struct FormCase {
    SimReplyForm form;
    char cPacketType;
    bool bEndMark;
    const char* szName;
};

class SimReplyForms : public SimReaderFixture, public ::testing::WithParamInterface<FormCase> {};

TEST_P(SimReplyForms, RepliesDecodeInEveryForm) {
    SimReaderConfig config;
    config.m_replyForm = GetParam().form;
    config.m_bEndMark = GetParam().bEndMark;
    config.m_nSourceId = 0x12345678;
    // Two steps before the low channel wraps, so three replies cross the edge: after 0x7F comes
    // 0x00, not 0x80.
    config.m_nFirstSequence = 0x7E;
    Make(config);
    std::vector<std::uint8_t> sequences;
    for (int i = 0; i < 3; ++i) {
        // The comma operator runs Send before Drain, so the bytes are this query's reply alone.
        const Bytes wire = (Send(TestPacketCommand('I')), Drain());
        const std::optional<DecodedReply> reply = TestDecode(wire);
        ASSERT_TRUE(reply) << "reply " << i;
        // The decoded reply must account for every drained byte, with nothing left over.
        EXPECT_EQ(reply->nWireLength, wire.size());
        EXPECT_EQ(reply->cPacketType, GetParam().cPacketType);
        EXPECT_EQ(reply->cType, 'i');
        EXPECT_EQ(reply->strText, SimIdentity{}.Text());
        // An unframed reply is expected to have the end mark whatever the setting.
        EXPECT_EQ(reply->bEndMark, GetParam().bEndMark || GetParam().cPacketType == 0);
        if (GetParam().cPacketType != '0' && GetParam().cPacketType != 0) {
            EXPECT_EQ(reply->nSourceId, 0x12345678u);
        }
        sequences.push_back(reply->nSequence);
    }
    if (GetParam().cPacketType != 0) {
        // Low channel, counting on and wrapping within it.
        EXPECT_EQ(sequences, (std::vector<std::uint8_t>{0x7E, 0x7F, 0x00}));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Forms, SimReplyForms,
    ::testing::Values(FormCase{SimReplyForm::Unframed, 0, true, "Unframed"},
                      FormCase{SimReplyForm::Packet0, '0', true, "Type0"},
                      FormCase{SimReplyForm::Packet1, '1', true, "Type1"},
                      FormCase{SimReplyForm::Packet1, '1', false, "Type1NoEndMark"},
                      FormCase{SimReplyForm::Packet2, '2', true, "Type2"},
                      FormCase{SimReplyForm::Packet4, '4', true, "Type4"}),
    [](const ::testing::TestParamInfo<FormCase>& info) { return std::string(info.param.szName); });

TEST_F(SimReaderCommands, ReadersGetDistinctSourcesAndUseTheHighChannelWhenTold) {
    // Neither reader is given a source ID here, so the difference comes from the readers
    // themselves.
    CSimReader other(m_clock);
    EXPECT_NE(Reader().SourceId(), other.SourceId());

    SimReaderConfig config;
    config.m_bHighChannel = true;
    config.m_nFirstSequence = 0x10;
    Make(config);
    const std::optional<DecodedReply> reply = Ask(TestPacketCommand('W'));
    ASSERT_TRUE(reply);
    // The high channel sets the top bit: 0x10 becomes 0x90.
    EXPECT_EQ(reply->nSequence, 0x90);
}

TEST_F(SimReaderCommands, AnswersTheRadioChipQueryAndBatchLetters) {
    SimReaderConfig config;
    config.m_strRadioChip = "BC4";
    // Answers are keyed by command letter and decide whether a reply comes, its type and its text.
    config.m_answers['Q'] = SimAnswer::Silent();
    config.m_answers['N'] = SimAnswer::Reply('n', "refused");
    Make(config);
    std::optional<DecodedReply> reply = Ask(TestRawCommand(':', {0x11}));
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->cType, 'd');
    EXPECT_EQ(reply->strText, "BC4");

    // The colon is here too: with this payload it gets an empty acknowledgement, while 0x11 above
    // got the chip name.
    for (char cLetter : std::string("#*+-./:=?BJOPW~")) {
        reply = Ask(TestRawCommand(static_cast<std::uint8_t>(cLetter), {'1', '2'}));
        ASSERT_TRUE(reply) << cLetter;
        EXPECT_EQ(reply->cType, 'd');
        EXPECT_EQ(reply->strText, "");
    }
    EXPECT_FALSE(Ask(TestRawCommand('Q')));
    reply = Ask(TestRawCommand('N'));
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->cType, 'n');
    EXPECT_EQ(reply->strText, "refused");
    // Unknown commands go unanswered unless a reply type is set for them.
    EXPECT_FALSE(Ask(TestRawCommand('x')));
}

}  // namespace
