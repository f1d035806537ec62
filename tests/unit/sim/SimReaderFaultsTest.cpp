// SPDX-License-Identifier: MIT
// The fault switches of the simulated reader.
#include <gtest/gtest.h>

#include "unit/sim/SimReaderFixture.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Switches on one fault at a time in the simulated reader and checks how its output changes on the
// wire. Faults are set through EditFaults on the live reader, so a test that calls Make has to do
// so before setting them. Where timing or piece boundaries matter, Chunks moves the virtual clock
// from one due time to the next and Join puts the pieces back together for the decoder.
class SimReaderFaults : public SimReaderFixture {
protected:
    // Collects pending output piece by piece until NextDueMs turns negative, which means nothing
    // is queued. Drain would lose the piece boundaries and due times.
    std::vector<SimChunk> Chunks() {
        std::vector<SimChunk> chunks;
        while (Reader().NextDueMs() >= 0) {
            // A piece may already be overdue, so the step is held at zero or more and the clock
            // never runs backwards.
            m_clock.Advance(std::max<std::int64_t>(0, Reader().NextDueMs() - m_clock.NowMs()));
            chunks.push_back(*Reader().TakeDue());
        }
        return chunks;
    }
    // Joins the pieces in order from index nFrom; a start at or past the end gives an empty
    // result.
    static Bytes Join(const std::vector<SimChunk>& chunks, std::size_t nFrom = 0) {
        Bytes out;
        for (std::size_t i = nFrom; i < chunks.size(); ++i) {
            out.insert(out.end(), chunks[i].m_bytes.begin(), chunks[i].m_bytes.end());
        }
        return out;
    }
};

TEST_F(SimReaderFaults, CountedFaultsHitTheNextRepliesOnly) {
    Reader().EditFaults([](SimFaults& faults) {
        faults.m_nSilentNext = 1;
        faults.m_nWrongType = 1;
        faults.m_cWrongType = 'x';
    });
    // The silenced reply uses up only the silent count. The wrong type stays pending and lands on
    // the second 'W', and the third is normal again.
    EXPECT_FALSE(Ask(TestPacketCommand('W')));
    std::optional<DecodedReply> reply = Ask(TestPacketCommand('W'));
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->cType, 'x');
    reply = Ask(TestPacketCommand('W'));
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->cType, 'd');
    // Data blocks are never answered, so they do not use up a count.
    Reader().EditFaults([](SimFaults& faults) { faults.m_nSilentNext = 1; });
    Send(TestPacketCommand('2', {1, 2, 3}));
    // Had the data block used up the count, this 'W' would be answered.
    EXPECT_FALSE(Ask(TestPacketCommand('W')));
}

// The unframed form is left out because it has no CRC to corrupt.
TEST_F(SimReaderFaults, CorruptCrcFailsTheDecoderInEveryPacketForm) {
    for (SimReplyForm form : {SimReplyForm::Packet0, SimReplyForm::Packet1, SimReplyForm::Packet2,
                              SimReplyForm::Packet4}) {
        SimReaderConfig config;
        config.m_replyForm = form;
        Make(config);
        // Unlike a plain number, this value is not meant to run out after a few replies.
        Reader().EditFaults([](SimFaults& faults) { faults.m_nCorruptCrc = kSimEvery; });
        const Bytes wire = (Send(TestPacketCommand('I')), Drain());
        // The decoder also returns nothing for empty input, so this shows that a reply was sent
        // and then rejected.
        EXPECT_FALSE(wire.empty());
        EXPECT_FALSE(TestDecode(wire));
    }
}

TEST_F(SimReaderFaults, RepeatSendsTheSamePacketTwice) {
    Reader().EditFaults([](SimFaults& faults) { faults.m_nRepeat = 1; });
    const Bytes wire = (Send(TestPacketCommand('I')), Drain());
    const std::optional<DecodedReply> first = TestDecode(wire);
    ASSERT_TRUE(first);
    // Two copies of equal length and nothing else.
    ASSERT_EQ(wire.size(), 2 * first->nWireLength);
    // TestDecode reads only the first reply in its input, so the second copy is cut out by the
    // first one's length.
    const std::optional<DecodedReply> second = TestDecode(
        Bytes(wire.begin() + static_cast<std::ptrdiff_t>(first->nWireLength), wire.end()));
    ASSERT_TRUE(second);
    // An equal sequence number marks a resend; a fresh reply would have counted on.
    EXPECT_EQ(second->nSequence, first->nSequence);
    // The next reply moves on.
    const std::optional<DecodedReply> next = Ask(TestPacketCommand('I'));
    ASSERT_TRUE(next);
    EXPECT_NE(next->nSequence, first->nSequence);
}

TEST_F(SimReaderFaults, SplitRepliesComeInPiecesThatEachNeedARead) {
    Reader().EditFaults([](SimFaults& faults) {
        faults.m_nSplit = 1;
        faults.m_nSplitPieces = 3;
    });
    Send(TestPacketCommand('I'));
    const std::vector<SimChunk> chunks = Chunks();
    ASSERT_EQ(chunks.size(), 3u);
    for (const SimChunk& chunk : chunks) {
        EXPECT_TRUE(chunk.m_bOwnRead);
    }
    // The pieces are spread over time instead of all falling due together.
    EXPECT_LT(chunks[0].m_nDueMs, chunks[2].m_nDueMs);
    const std::optional<DecodedReply> reply = TestDecode(Join(chunks));
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->cType, 'i');
}

TEST_F(SimReaderFaults, StrayBytesGoAheadJoinedOrInPiecesOfTheirOwn) {
    const Bytes stray = {0x55, 0xAA};
    Reader().EditFaults([&](SimFaults& faults) {
        faults.m_nStray = 1;
        faults.m_strayBytes = stray;
    });
    Bytes wire = (Send(TestPacketCommand('W')), Drain());
    // Guards the iterator arithmetic below, which steps over two bytes.
    ASSERT_GT(wire.size(), 2u);
    // Without a piece count the stray bytes come out directly ahead of the reply, and skipping
    // them leaves a decodable packet.
    EXPECT_EQ(Bytes(wire.begin(), wire.begin() + 2), stray);
    EXPECT_TRUE(TestDecode(Bytes(wire.begin() + 2, wire.end())));

    // Seventeen pieces ahead of it: more reads than the host makes in one receive.
    Reader().EditFaults([&](SimFaults& faults) {
        faults.m_nStray = 1;
        // The edit works on the faults already set, so the stray bytes given earlier are still in
        // use.
        faults.m_nStrayPieces = 17;
    });
    Send(TestPacketCommand('W'));
    const std::vector<SimChunk> chunks = Chunks();
    // Seventeen stray pieces plus the reply itself, which comes last at index 17.
    ASSERT_EQ(chunks.size(), 18u);
    for (std::size_t i = 0; i < 17; ++i) {
        EXPECT_EQ(chunks[i].m_bytes, stray);
        EXPECT_TRUE(chunks[i].m_bOwnRead);
    }
    EXPECT_TRUE(chunks[17].m_bOwnRead);
    EXPECT_TRUE(TestDecode(chunks[17].m_bytes));
}

TEST_F(SimReaderFaults, LaterRepliesNeverCutIntoASplitReply) {
    Reader().EditFaults([](SimFaults& faults) {
        faults.m_nSplit = 1;
        faults.m_nSplitPieces = 4;
        faults.m_nPieceIntervalMs = 10;
    });
    Send(TestPacketCommand('I'));
    ASSERT_TRUE(Reader().TakeDue());  // the first piece is out
    m_clock.Advance(5);
    Send(TestPacketCommand('W'));  // its reply is due before the remaining pieces
    const std::vector<SimChunk> chunks = Chunks();
    // Three pieces of the split reply remain, plus the whole reply to 'W'. That one must wait
    // until the last piece has gone, or the host would see a packet broken in the middle.
    ASSERT_EQ(chunks.size(), 4u);
    const std::optional<DecodedReply> last = TestDecode(chunks.back().m_bytes);
    ASSERT_TRUE(last);
    EXPECT_EQ(last->cType, 'd');
}

}  // namespace
