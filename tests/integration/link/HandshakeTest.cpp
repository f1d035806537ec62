// SPDX-License-Identifier: MIT
// Opening runs the handshake: the probe, three parameters, the identity and maybe 'W'.
#include <gtest/gtest.h>

#include "LinkFixture.h"
#include "core/base/StatusCodes.h"

using namespace linktest;

namespace {

constexpr SimCommandForm kPacket = SimCommandForm::Packet;
constexpr SimCommandForm kRaw = SimCommandForm::Raw;

std::uint8_t InterfaceDigit(int nMode) {
    return nMode == CONNECT_USB ? '5' : nMode == CONNECT_SERIAL ? '1' : '6';
}

// The handshake as the reader sees it, after the probe: every command in one form.
std::vector<SentCommand> HandshakeAfterProbe(int nMode, SimCommandForm form, bool bFinalW) {
    std::vector<SentCommand> sent = {
        {'P', {0x1B, InterfaceDigit(nMode)}, form},
        {'P', {'B', '0'}, form},
        {'P', {0x08, '2'}, form},
        {'I', {}, form},
    };
    if (bFinalW) {
        sent.push_back({'W', {}, form});
    }
    return sent;
}

std::vector<SentCommand> WithProbe(std::vector<SentCommand> after) {
    after.insert(after.begin(), SentCommand{0x05, {}, kPacket});
    return after;
}

SimReaderConfig Config(const std::function<void(SimReaderConfig&)>& fnEdit) {
    SimReaderConfig config = SimulatedLink::Defaults();
    fnEdit(config);
    return config;
}

class HandshakeTest : public testing::TestWithParam<int> {};

TEST_P(HandshakeTest, AnsweredProbeKeepsPacketFormAndReadsTheIdentity) {
    SimulatedLink sim(GetParam(), Config([](SimReaderConfig& c) {
                          c.m_identity.m_nSerialNumber = 4123456789LL;
                          c.m_identity.m_cFamily = 'D';
                      }));
    ReaderStatus status;
    ASSERT_TRUE(sim.Open(status));

    EXPECT_EQ(status.m_nCode, RS_OK);
    EXPECT_TRUE(sim.Link().m_bOpen);
    EXPECT_FALSE(sim.Link().m_bInitializing);
    EXPECT_EQ(SentCommands(sim.Reader()),
              WithProbe(HandshakeAfterProbe(GetParam(), kPacket, false)));
    ReaderInfo expected;
    expected.m_nAppVersion = 310;
    expected.m_nBootVersion = 105;
    expected.m_nRadioVersion = 7;
    expected.m_nSerialNumber = 4123456789LL;
    expected.m_bAppMode = true;
    expected.m_nOemId = 5;
    expected.m_bSecondFamily = true;
    expected.m_nFileSystemVersion = 16;
    expected.m_bPacketMode = true;
    EXPECT_EQ(sim.Link().m_readerInfo, expected);

    // A copy read afterwards never carries the packet flag.
    ReaderInfo copy;
    ASSERT_TRUE(sim.Link().ReadReaderInfo(&copy));
    expected.m_bPacketMode = false;
    EXPECT_EQ(copy, expected);
}

TEST_P(HandshakeTest, FinalWOnlyWhenTheReaderRunsItsApplication) {
    for (const char cMode : {'A', 'B'}) {
        SCOPED_TRACE(cMode);
        SimulatedLink sim(GetParam(),
                          Config([&](SimReaderConfig& c) { c.m_identity.m_cMode = cMode; }));
        ReaderStatus status;
        ASSERT_TRUE(sim.Open(status, true)) << "code " << status.m_nCode;
        EXPECT_EQ(SentCommands(sim.Reader()),
                  WithProbe(HandshakeAfterProbe(GetParam(), kPacket, cMode == 'A')));
        EXPECT_EQ(sim.Link().m_readerInfo.m_bAppMode, cMode == 'A');
    }
}

TEST_P(HandshakeTest, FailureOnTheSecondParameterLeavesAnEmptyIdentityAndAClosedLink) {
    SimulatedLink sim(GetParam());
    // The reader answers the second 'P' with 'x'.
    int nParameters = 0;
    sim.Reader().SetCommandListener([&](const SimCommandRecord& command, const SimFileRecord*) {
        if (command.m_nCommand == 'P' && ++nParameters == 1) {
            sim.Reader().EditFaults([](SimFaults& f) {
                f.m_nWrongType = 1;
                f.m_cWrongType = 'x';
            });
        }
    });
    // An identity from an earlier handshake must not survive the failed one.
    sim.Link().m_readerInfo.m_nAppVersion = 999;
    sim.Link().m_readerInfo.m_bAppMode = true;

    ReaderStatus status;
    EXPECT_FALSE(sim.Open(status, true));
    EXPECT_EQ(status.m_nCode, RS_UNEXPECTED_RESPONSE);
    EXPECT_EQ(status.m_cExpectedType, 'd');
    EXPECT_EQ(status.m_cResponseType, 'x');
    EXPECT_FALSE(sim.Link().m_bOpen);
    EXPECT_FALSE(sim.Link().m_bInitializing);
    ReaderInfo packetFlagOnly;
    packetFlagOnly.m_bPacketMode = true;
    EXPECT_EQ(sim.Link().m_readerInfo, packetFlagOnly);
    const std::vector<SentCommand> all = HandshakeAfterProbe(GetParam(), kPacket, false);
    EXPECT_EQ(SentCommands(sim.Reader()), WithProbe({all[0], all[1]}));
    // Nothing passes on the link that did not open.
    EXPECT_FALSE(sim.Link().SendCommand(status, 40, 'I', nullptr, 0));
    EXPECT_EQ(status.m_nCode, RS_NOT_INITIALIZED);
}

INSTANTIATE_TEST_SUITE_P(Modes, HandshakeTest,
                         testing::Values(CONNECT_USB, CONNECT_SERIAL, CONNECT_VCOM),
                         [](const testing::TestParamInfo<int>& info) {
                             return ModeName(info.param);
                         });

// An unanswered probe: USB falls back to the raw form, the serial modes stay on packets.
TEST(HandshakeProbe, UnansweredProbeSwitchesOnlyUsbToRawForm) {
    for (const int nMode : {CONNECT_USB, CONNECT_VCOM}) {
        SCOPED_TRACE(ModeName(nMode));
        SimulatedLink sim(nMode, Config([](SimReaderConfig& c) { c.m_bAnswerProbe = false; }));
        ReaderStatus status;
        ASSERT_TRUE(sim.Open(status)) << "code " << status.m_nCode;
        const SimCommandForm form = nMode == CONNECT_USB ? kRaw : kPacket;
        EXPECT_EQ(SentCommands(sim.Reader()), WithProbe(HandshakeAfterProbe(nMode, form, false)));
        EXPECT_FALSE(sim.Link().m_readerInfo.m_bPacketMode);
        EXPECT_TRUE(sim.Link().m_bOpen);
    }
}

// Without an answered probe, USB uses packets for an application from version 3276 on; the
// decision reads the identity cached by the previous handshake.
TEST(HandshakeProbe, CachedApplicationVersionDecidesTheUsbFormAtReopen) {
    struct Case {
        int nAppVersion;
        char cMode;
        SimCommandForm reopenForm;
    };
    for (const Case& c : {Case{3276, 'A', kPacket}, Case{3275, 'A', kRaw}, Case{3276, 'B', kRaw}}) {
        SCOPED_TRACE(testing::Message() << c.nAppVersion << c.cMode);
        SimulatedLink sim(CONNECT_USB, Config([&](SimReaderConfig& r) {
                              r.m_bAnswerProbe = false;
                              r.m_identity.m_nAppVersion = c.nAppVersion;
                              r.m_identity.m_cMode = c.cMode;
                          }));
        ReaderStatus status;
        ASSERT_TRUE(sim.Open(status));
        // The first handshake had no identity yet: raw throughout.
        EXPECT_EQ(SentCommands(sim.Reader()),
                  WithProbe(HandshakeAfterProbe(CONNECT_USB, kRaw, false)));
        EXPECT_EQ(sim.Link().m_readerInfo.m_nAppVersion, c.nAppVersion);

        sim.Reader().ClearRecords();
        sim.Link().Close(false);
        ASSERT_TRUE(sim.Link().Reopen(status, false)) << "code " << status.m_nCode;
        EXPECT_EQ(SentCommands(sim.Reader()),
                  WithProbe(HandshakeAfterProbe(CONNECT_USB, c.reopenForm, false)));

        // Later commands follow the same rule.
        sim.Reader().ClearRecords();
        char szText[255] = {};
        int nLength = sizeof szText;
        ASSERT_TRUE(sim.Link().Transact(status, 40, 'I', nullptr, 0, 100, 'i', szText, &nLength));
        EXPECT_EQ(SentCommands(sim.Reader()), (std::vector<SentCommand>{{'I', {}, c.reopenForm}}));
    }
}

TEST(HandshakeProbe, PausesAndWaitsRunOnTheClock) {
    SimulatedLink sim(CONNECT_USB);
    const std::int64_t nStart = sim.Clock().NowMs();
    ReaderStatus status;
    ASSERT_TRUE(sim.Open(status, true));
    // Four 100 ms pauses before 'P', 'P', 'I' and 'W', and each receive sleeps its wait: probe,
    // three 'P' and 'W' 100 ms each, the identity 500 ms. The reader answers at once.
    const std::vector<SimCommandRecord> commands = sim.Reader().Commands();
    ASSERT_EQ(commands.size(), 6u);
    const std::int64_t expectedGaps[] = {100, 200, 200, 200, 600};
    for (std::size_t i = 1; i < commands.size(); ++i) {
        EXPECT_EQ(commands[i].m_nTimeMs - commands[i - 1].m_nTimeMs, expectedGaps[i - 1])
            << "before command " << i;
    }
    EXPECT_EQ(commands.front().m_nTimeMs, nStart);
    EXPECT_EQ(sim.Clock().NowMs() - commands.back().m_nTimeMs, 100);
}

}  // namespace
