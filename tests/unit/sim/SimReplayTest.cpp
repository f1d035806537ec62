// SPDX-License-Identifier: MIT
// A recorded session played back by the simulated reader: recorded replies at their times,
// the recorded removal, and the first divergence with what the reader does after it.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "core/base/Log.h"
#include "core/protocol/SessionRecord.h"
#include "sim/lib/SimReplay.h"
#include "sim/lib/SimReplyEncoder.h"
#include "unit/sim/SimReaderFixture.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint32_t kRecordedSource = 0x0A8600DB;
constexpr char kRecordedIdentity[] = "0310010500079876543210A05C0016";

SessionEntry Entry(SessionEvent event, std::int64_t nTimeMs, Bytes bytes = {}) {
    SessionEntry entry;
    entry.event = event;
    entry.nTimeMs = nTimeMs;
    entry.bytes = std::move(bytes);
    return entry;
}

Bytes RecordedReply(std::uint8_t nSequence, char cType, const std::string& strText) {
    return SimEncodeReply(SimReplyForm::Packet1, {nSequence, kRecordedSource, 7}, cType, strText,
                          true);
}

class SimReplay : public SimReaderFixture {
protected:
    // A probe answered 100 ms after it (its read began at 95 ms), an identity query answered
    // after 500 ms, and a begin command after which the reader went away.
    void SetUp() override {
        SessionEntry identity = Entry(SessionEvent::Identity, 700);
        identity.strText = kRecordedIdentity;
        SessionEntry probeReply = Entry(SessionEvent::Receive, 100, RecordedReply(0x10, 'd', ""));
        probeReply.nFromMs = 95;
        const std::vector<SessionEntry> entries = {
            Entry(SessionEvent::Open, 0),
            Entry(SessionEvent::Send, 0, TestPacketCommand(0x05)),
            probeReply,
            Entry(SessionEvent::Send, 200, TestPacketCommand('I')),
            Entry(SessionEvent::Receive, 700, RecordedReply(0x11, 'i', kRecordedIdentity)),
            identity,
            Entry(SessionEvent::Send, 800, TestPacketCommand('1')),
            Entry(SessionEvent::Removal, 900),
        };
        std::ofstream out(m_strPath);
        for (const SessionEntry& entry : entries) {
            out << FormatSessionEntry(entry) << '\n';
        }
    }
    void TearDown() override { std::remove(m_strPath.c_str()); }

    void Load() {
        std::string strError;
        std::optional<CSimReplay> replay = CSimReplay::Load(m_strPath, 1.0, strError);
        ASSERT_TRUE(replay) << strError;
        Reader().SetReplay(
            std::make_unique<CSimReplay>(std::move(*replay)),
            [this](const std::string& strText) { m_divergences.push_back(strText); });
    }

    std::string m_strPath =
        ::testing::TempDir() + "replay-" + std::to_string(::getpid()) + ".jsonl";
    std::vector<std::string> m_divergences;
};

TEST_F(SimReplay, AnswersAsRecordedAtTheRecordedTimesThenGoesAway) {
    Load();
    Send(TestPacketCommand(0x05));
    // Played just before the recorded read began, not before.
    m_clock.Advance(84);
    EXPECT_TRUE(Drain().empty());
    m_clock.Advance(1);
    EXPECT_EQ(Drain(), RecordedReply(0x10, 'd', ""));

    Send(TestPacketCommand('I'));
    m_clock.Advance(499);
    EXPECT_TRUE(Drain().empty());
    m_clock.Advance(1);
    EXPECT_EQ(Drain(), RecordedReply(0x11, 'i', kRecordedIdentity));

    Send(TestPacketCommand('1'));
    EXPECT_EQ(Reader().Presence(), SimPresence::Unplugged);
    EXPECT_TRUE(m_divergences.empty());
}

TEST_F(SimReplay, NamesTheFirstDivergenceThenAnswersAsTheRecordedReader) {
    Load();
    Send(TestPacketCommand(0x05));
    m_clock.Advance(100);
    Drain();
    // The host asks for its radio chip where the recording asked who the reader is.
    const Bytes other = TestPacketCommand(':', {0x11});
    const Bytes expected = TestPacketCommand('I');
    ASSERT_EQ(other[4], ':');
    Send(other);
    ASSERT_EQ(m_divergences.size(), 1U);
    EXPECT_EQ(m_divergences[0], "replay diverged at line 4 (send 2), byte 5: expected " +
                                    HexBytes(expected.data(), expected.size()) + ", received " +
                                    HexBytes(other.data(), other.size()));
    std::optional<DecodedReply> reply = TestDecode(Drain());
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->cType, 'd');
    EXPECT_EQ(reply->strText, "BC2");

    // From here on a normal reader with the recorded identity, source and next sequence.
    reply = Ask(TestPacketCommand('I'));
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->strText, kRecordedIdentity);
    EXPECT_EQ(reply->nSourceId, kRecordedSource);
    EXPECT_EQ(reply->cPacketType, '1');
    EXPECT_EQ(Reader().Presence(), SimPresence::Present);
    EXPECT_EQ(m_divergences.size(), 1U);
}

TEST_F(SimReplay, RefusesAFileThatIsNoRecording) {
    std::ofstream(m_strPath) << "{\"t\":0,\"event\":\"send\",\"bytes\":\"zz\"}\n";
    std::string strError;
    EXPECT_FALSE(CSimReplay::Load(m_strPath, 1.0, strError));
    EXPECT_NE(strError.find(":1: "), std::string::npos) << strError;
    EXPECT_FALSE(CSimReplay::Load(m_strPath + ".none", 1.0, strError));
}

}  // namespace
