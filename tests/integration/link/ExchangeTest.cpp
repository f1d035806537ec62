// SPDX-License-Identifier: MIT
// Commands out in raw or packet form, replies in from packets of every type or unframed, and
// the faults of the line: wrong types, bad CRCs, repeats, split replies, stray bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "LinkFixture.h"
#include "core/base/Catalogue.h"
#include "core/base/Messages.h"
#include "core/base/StatusCodes.h"

using namespace linktest;

namespace {

constexpr int kWriteMs = 40;
constexpr int kWaitMs = 100;
const std::string kIdentityText = SimIdentity{}.Text();

SimReaderConfig Config(const std::function<void(SimReaderConfig&)>& fnEdit) {
    SimReaderConfig config = SimulatedLink::Defaults();
    fnEdit(config);
    return config;
}

// The text a Transact returned, with the length it reported.
struct Received {
    bool bOk = false;
    std::string strText;
    std::string strStatusText;
};

Received Exchange(CReaderLink& link, ReaderStatus& status, std::uint8_t nCommand, char cExpected,
                  const std::vector<std::uint8_t>& payload = {}) {
    char szText[255] = {};
    int nLength = sizeof szText;
    Received r;
    r.bOk = link.Transact(status, kWriteMs, nCommand, payload.empty() ? nullptr : payload.data(),
                          static_cast<int>(payload.size()), kWaitMs, cExpected, szText, &nLength);
    r.strText.assign(szText, nLength == static_cast<int>(sizeof szText) ? 0 : nLength);
    r.strStatusText = status.m_szText;
    return r;
}

// Sits between the bus and the simulated reader's adapter and keeps every output report.
class TappedPeer final : public ISimHidPeer {
public:
    explicit TappedPeer(ISimHidPeer& inner) : m_inner(inner) {}
    void OnOutputReport(const std::uint8_t* pReport, std::size_t nCount) override {
        m_reports.emplace_back(pReport, pReport + nCount);
        m_inner.OnOutputReport(pReport, nCount);
    }
    bool TakeInputReport(std::uint8_t* pReport, std::size_t nCount) override {
        return m_inner.TakeInputReport(pReport, nCount);
    }
    std::int64_t NextInputDueMs() const override { return m_inner.NextInputDueMs(); }

    std::vector<std::vector<std::uint8_t>> m_reports;

private:
    ISimHidPeer& m_inner;
};

TEST(SendCommand, NothingPassesOnALinkThatWasNeverOpened) {
    SimulatedLink sim(CONNECT_USB);
    ReaderStatus status;
    EXPECT_FALSE(sim.Link().SendCommand(status, kWriteMs, 'I', nullptr, 0));
    EXPECT_EQ(status.m_nCode, RS_NOT_INITIALIZED);
    EXPECT_FALSE(sim.Link().ReceiveReply(status, kWaitMs, 'i', nullptr, nullptr, true));
    EXPECT_EQ(status.m_nCode, RS_NOT_INITIALIZED);
    EXPECT_EQ(status.m_cExpectedType, 'i');
    EXPECT_EQ(status.m_cResponseType, 0);
    EXPECT_TRUE(sim.Reader().Commands().empty());
    EXPECT_EQ(sim.Clock().NowMs(), 0);  // nothing was read either
}

// The bytes of command 'I' in each form, as the first output report carries them.
TEST(SendCommand, RawAndPacketFormBytesOnUsb) {
    struct Case {
        bool bAnswerProbe;
        std::vector<std::uint8_t> bytes;
    };
    for (const Case& c : {Case{false, {0x49, 0x00}},
                          Case{true, {0xEE, 0xEE, 0xEE, 0xEE, 0x49, 0x00, 0x00, 0x03, 0x3C}}}) {
        SCOPED_TRACE(c.bAnswerProbe);
        SimulatedLink sim(CONNECT_USB,
                          Config([&](SimReaderConfig& r) { r.m_bAnswerProbe = c.bAnswerProbe; }));
        TappedPeer tap(sim.Adapter());
        sim.Adapter().UnplugFromBus();
        sim.Bus().Plug(kReaderVendorId, kReaderProductId, "tapped", &tap);
        ReaderStatus status;
        ASSERT_TRUE(sim.Open(status));
        tap.m_reports.clear();

        ASSERT_TRUE(sim.Link().SendCommand(status, kWriteMs, 'I', nullptr, 0));
        ASSERT_EQ(tap.m_reports.size(), 1u);
        const std::vector<std::uint8_t>& report = tap.m_reports[0];
        ASSERT_EQ(report.size(), 65u);
        EXPECT_EQ(report[0], 0);
        EXPECT_EQ(std::vector<std::uint8_t>(report.begin() + 1,
                                            report.begin() + 1 + static_cast<long>(c.bytes.size())),
                  c.bytes);
        EXPECT_TRUE(std::all_of(report.begin() + 1 + static_cast<long>(c.bytes.size()),
                                report.end(), [](std::uint8_t b) { return b == 0; }));
    }
}

// A payload that does not fit the send buffer of its form is refused and nothing is sent.
TEST(SendCommand, OverLongPayloadIsRefusedWhole) {
    struct Case {
        int nMode;
        bool bAnswerProbe;
        int nLongestFit;  // packet form 247, raw form 254
    };
    for (const Case& c : {Case{CONNECT_USB, true, 247}, Case{CONNECT_USB, false, 254},
                          Case{CONNECT_VCOM, false, 247}}) {
        SCOPED_TRACE(testing::Message() << ModeName(c.nMode) << " fit " << c.nLongestFit);
        SimulatedLink sim(c.nMode,
                          Config([&](SimReaderConfig& r) { r.m_bAnswerProbe = c.bAnswerProbe; }));
        ASSERT_NO_FATAL_FAILURE(sim.OpenAndClear());
        const std::vector<std::uint8_t> payload(c.nLongestFit + 1, '7');
        ReaderStatus status;

        EXPECT_FALSE(
            sim.Link().SendCommand(status, kWriteMs, '#', payload.data(), c.nLongestFit + 1));
        EXPECT_EQ(status.m_nCode, RS_BAD_BUFFER_SIZE);
        EXPECT_FALSE(sim.Link().SendCommand(status, kWriteMs, '#', payload.data(), -1));
        EXPECT_EQ(status.m_nCode, RS_BAD_BUFFER_SIZE);
        EXPECT_TRUE(sim.Link().m_bOpen);

        // The longest that fits goes out whole and is answered.
        const Received r = Exchange(sim.Link(), status, '#', 'd',
                                    std::vector<std::uint8_t>(payload.begin(), payload.end() - 1));
        EXPECT_TRUE(r.bOk) << "code " << status.m_nCode;
        const std::vector<SimCommandRecord> commands = sim.Reader().Commands();
        ASSERT_EQ(commands.size(), 1u);
        EXPECT_EQ(commands[0].m_payload.size(), static_cast<std::size_t>(c.nLongestFit));
    }
}

// Every reply form reaches the caller with the same text; an unframed reply keeps its end mark.
struct FormCase {
    int nMode;
    SimReplyForm form;
    bool bEndMark;
    const char* szName;
};

class ReplyFormTest : public testing::TestWithParam<FormCase> {};

TEST_P(ReplyFormTest, IdentityReplyArrivesWhole) {
    const FormCase& c = GetParam();
    SimulatedLink sim(c.nMode, Config([&](SimReaderConfig& r) {
                          r.m_replyForm = c.form;
                          r.m_bEndMark = c.bEndMark;
                      }));
    ASSERT_NO_FATAL_FAILURE(sim.OpenAndClear());
    ReaderStatus status;
    const Received r = Exchange(sim.Link(), status, 'I', 'i');
    ASSERT_TRUE(r.bOk) << "code " << status.m_nCode;
    const std::string strExpected =
        c.form == SimReplyForm::Unframed ? kIdentityText + '\x04' : kIdentityText;
    EXPECT_EQ(r.strText, strExpected);
    EXPECT_EQ(r.strStatusText, strExpected);
    EXPECT_EQ(status.m_cResponseType, 'i');
    EXPECT_EQ(status.m_cExpectedType, 'i');
    EXPECT_EQ(sim.Link().m_readerInfo.m_nSerialNumber, 1234567890);
}

INSTANTIATE_TEST_SUITE_P(
    Forms, ReplyFormTest,
    testing::Values(FormCase{CONNECT_USB, SimReplyForm::Packet0, true, "UsbType0"},
                    FormCase{CONNECT_USB, SimReplyForm::Packet1, true, "UsbType1"},
                    FormCase{CONNECT_USB, SimReplyForm::Packet1, false, "UsbType1NoEndMark"},
                    FormCase{CONNECT_USB, SimReplyForm::Packet2, true, "UsbType2"},
                    FormCase{CONNECT_USB, SimReplyForm::Packet4, true, "UsbType4"},
                    FormCase{CONNECT_USB, SimReplyForm::Unframed, true, "UsbUnframed"},
                    FormCase{CONNECT_VCOM, SimReplyForm::Packet0, true, "VcomType0"},
                    FormCase{CONNECT_VCOM, SimReplyForm::Packet2, true, "VcomType2"},
                    FormCase{CONNECT_VCOM, SimReplyForm::Unframed, true, "VcomUnframed"}),
    [](const testing::TestParamInfo<FormCase>& info) { return info.param.szName; });

// A reply of another type than the one awaited, by how it arrived.
TEST(ReceiveReply, RepliesOfAnotherTypeGiveTheirCodes) {
    struct Case {
        const char* szName;
        SimReplyForm form;
        char cReplyType;
        char cExpected;
        int nCode;
        std::string strStatusText;
    };
    const Case cases[] = {
        {"packet lower case", SimReplyForm::Packet1, 'd', 'i', RS_UNEXPECTED_RESPONSE, "NOPE"},
        {"packet upper case", SimReplyForm::Packet1, 'D', 'i', RS_UNKNOWN_PACKET_RESPONSE, "NOPE"},
        {"unframed other type", SimReplyForm::Unframed, 'd', 'i', RS_UNKNOWN_RAW_RESPONSE, ""},
        {"unframed awaited type", SimReplyForm::Unframed, 'd', 'd', RS_OK, "NOPE\x04"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.szName);
        SimulatedLink sim(CONNECT_USB, Config([&](SimReaderConfig& r) { r.m_replyForm = c.form; }));
        ASSERT_NO_FATAL_FAILURE(sim.OpenAndClear());
        sim.Reader().Configure(
            [&](SimReaderConfig& r) { r.m_answers['I'] = SimAnswer::Reply(c.cReplyType, "NOPE"); });
        ReaderStatus status;
        const Received r = Exchange(sim.Link(), status, 'I', c.cExpected);
        EXPECT_EQ(r.bOk, c.nCode == RS_OK);
        EXPECT_EQ(status.m_nCode, c.nCode);
        EXPECT_EQ(status.m_cExpectedType, c.cExpected);
        EXPECT_EQ(status.m_cResponseType, c.cReplyType);
        EXPECT_EQ(r.strStatusText, c.strStatusText);
        EXPECT_TRUE(sim.Link().m_bOpen);
    }
}

// A reply's text reaches the caller byte for byte; the status keeps it as it is shown, with
// controls and invalid UTF-8 written out and cut at a whole character, so that the message of
// code 12 can neither move the cursor nor start a line.
TEST(ReceiveReply, TheStatusKeepsTheTextAsShownAndTheCallerGetsItsBytes) {
    const std::string strHostile = "\x1b]0;owned\x07\x1b[2J\rrow\n\xff";
    const std::string strShown = "\\x1B]0;owned\\x07\\x1B[2J\\rrow\\n\\xFF";
    SimulatedLink sim(CONNECT_USB,
                      Config([&](SimReaderConfig& r) { r.m_strAckText = strHostile; }));
    ASSERT_NO_FATAL_FAILURE(sim.OpenAndClear());
    ReaderStatus status;
    const Received ack = Exchange(sim.Link(), status, 'W', 'd');
    ASSERT_TRUE(ack.bOk) << "code " << status.m_nCode;
    EXPECT_EQ(ack.strText, strHostile);
    EXPECT_EQ(ack.strStatusText, strShown);

    sim.Reader().Configure(
        [&](SimReaderConfig& r) { r.m_answers['I'] = SimAnswer::Reply('d', strHostile); });
    const Received other = Exchange(sim.Link(), status, 'I', 'i');
    ASSERT_EQ(status.m_nCode, RS_UNEXPECTED_RESPONSE);
    EXPECT_EQ(other.strStatusText, strShown);
    SetCurrentLanguage(Language::English);
    char szMessage[200];
    FormatStatusMessage(status, szMessage, sizeof szMessage);
    EXPECT_EQ(
        std::string(szMessage),
        "The following response type was unexpectedly received from the reader: d " + strShown);

    // 100 escape characters are 400 bytes written out: the status keeps the 63 that fit.
    sim.Reader().Configure([&](SimReaderConfig& r) { r.m_strAckText = std::string(100, '\x1b'); });
    const Received cut = Exchange(sim.Link(), status, 'W', 'd');
    ASSERT_TRUE(cut.bOk) << "code " << status.m_nCode;
    EXPECT_EQ(cut.strText, std::string(100, '\x1b'));
    std::string strCut;
    for (int i = 0; i < 63; ++i) {
        strCut += "\\x1B";
    }
    EXPECT_EQ(cut.strStatusText, strCut);
}

// An unframed reply whose end mark lies beyond the first read block is taken without text.
TEST(ReceiveReply, UnframedReplyWithoutEndMarkInTheBlockHasNoText) {
    SimulatedLink sim(CONNECT_VCOM,
                      Config([](SimReaderConfig& r) { r.m_replyForm = SimReplyForm::Unframed; }));
    ASSERT_NO_FATAL_FAILURE(sim.OpenAndClear());
    sim.Reader().Configure([](SimReaderConfig& r) { r.m_strAckText = std::string(300, 'k'); });

    ReaderStatus status;
    char szText[255] = "untouched";
    int nLength = sizeof szText;
    ASSERT_TRUE(
        sim.Link().Transact(status, kWriteMs, 'W', nullptr, 0, kWaitMs, 'd', szText, &nLength))
        << "code " << status.m_nCode;
    EXPECT_EQ(status.m_cResponseType, 'd');
    EXPECT_STREQ(status.m_szText, "");
    EXPECT_STREQ(szText, "untouched");
    EXPECT_EQ(nLength, 255);
}

// The caller's buffer takes the text only when its capacity exceeds the reply's length.
TEST(ReceiveReply, CallerBufferMustExceedTheReplyLength) {
    SimulatedLink sim(CONNECT_USB,
                      Config([](SimReaderConfig& r) { r.m_strAckText = "123456789"; }));
    ASSERT_NO_FATAL_FAILURE(sim.OpenAndClear());
    for (const int nCapacity : {10, 11}) {
        SCOPED_TRACE(nCapacity);
        ReaderStatus status;
        char szText[16];
        std::memset(szText, '#', sizeof szText);
        int nLength = nCapacity;
        ASSERT_TRUE(
            sim.Link().Transact(status, kWriteMs, 'W', nullptr, 0, kWaitMs, 'd', szText, &nLength));
        EXPECT_STREQ(status.m_szText, "123456789");
        if (nCapacity == 10) {
            EXPECT_EQ(nLength, 10);
            EXPECT_EQ(szText[0], '#');
        } else {
            EXPECT_EQ(nLength, 9);
            EXPECT_STREQ(szText, "123456789");
        }
    }
}

TEST(ReceiveReply, NothingReadIsAnErrorOnlyWhenDataIsRequired) {
    SimulatedLink sim(CONNECT_USB);
    ASSERT_NO_FATAL_FAILURE(sim.OpenAndClear());
    ReaderStatus status;
    EXPECT_TRUE(sim.Link().ReceiveReply(status, kWaitMs, 'd', nullptr, nullptr, false));
    EXPECT_EQ(status.m_nCode, RS_OK);
    EXPECT_EQ(status.m_cResponseType, 0);
    EXPECT_TRUE(sim.Link().m_bOpen);

    // The wait is slept, then the report's time limit runs: twice the wait on USB at most.
    const std::int64_t nBefore = sim.Clock().NowMs();
    EXPECT_FALSE(sim.Link().ReceiveReply(status, kWaitMs, 'd', nullptr, nullptr, true));
    EXPECT_EQ(sim.Clock().NowMs() - nBefore, 2 * kWaitMs);
    EXPECT_EQ(status.m_nCode, RS_NOT_CONNECTED);
    EXPECT_EQ(status.m_cResponseType, 0);
    EXPECT_FALSE(sim.Link().m_bOpen);
    EXPECT_FALSE(sim.Link().SendCommand(status, kWriteMs, 'I', nullptr, 0));
    EXPECT_EQ(status.m_nCode, RS_NOT_INITIALIZED);
}

class CLogLines final : public ILogSink {
public:
    LogLevel MaxLevel() const override { return LogLevel::Exchange; }
    void Write(const LogRecord& record) override { lines.emplace_back(record.strText); }
    bool Has(const std::string& strLine) const {
        return std::find(lines.begin(), lines.end(), strLine) != lines.end();
    }
    std::vector<std::string> lines;
};

// What the log and the failure line say when the reader stays silent, or goes away before a
// write or between the command and its reply. Each case waits for the line's hang-up itself.
TEST(ReceiveReply, TheLogAndTheFailureSayWhyNothingCame) {
    enum class Fault { kSilent, kGoneBeforeTheWrite, kGoneBeforeTheRead };
    struct Case {
        const char* szName;
        int nMode;
        Fault fault;
        std::string strLogged;  // the line the log must hold
        std::string strFailure;
    } const cases[] = {
        {"silent over USB", CONNECT_USB, Fault::kSilent, "no reply within 100 ms", ""},
        {"silent over virtual COM", CONNECT_VCOM, Fault::kSilent, "no reply within 100 ms", ""},
        {"gone before the write, RS-232", CONNECT_SERIAL, Fault::kGoneBeforeTheWrite,
         "write failed: Input/output error", "the reader went away: Input/output error"},
        {"gone before the read, virtual COM", CONNECT_VCOM, Fault::kGoneBeforeTheRead,
         "read failed: the line hung up", "the reader went away: the line hung up"},
        {"gone before the write, USB", CONNECT_USB, Fault::kGoneBeforeTheWrite, "write failed",
         "the reader went away"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.szName);
        SimulatedLink sim(c.nMode);
        ASSERT_NO_FATAL_FAILURE(sim.OpenAndClear());
        CLogLines log;
        sim.Link().SetLog(&log);
        const auto Unplug = [&] {
            if (c.nMode == CONNECT_USB) {
                sim.Adapter().UnplugFromBus();
                return;
            }
            sim.Reader().Unplug();
            for (int i = 0; i < 10000 && !sim.LineHungUp(); ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            ASSERT_TRUE(sim.LineHungUp());
        };
        if (c.fault == Fault::kSilent) {
            sim.Reader().EditFaults([](SimFaults& f) { f.m_nSilentNext = 1; });
        } else if (c.fault == Fault::kGoneBeforeTheWrite) {
            ASSERT_NO_FATAL_FAILURE(Unplug());
        }
        ReaderStatus status;
        const bool bSent = sim.Link().SendCommand(status, kWriteMs, 'W', nullptr, 0);
        EXPECT_EQ(bSent, c.fault != Fault::kGoneBeforeTheWrite);
        if (bSent) {
            if (c.fault == Fault::kGoneBeforeTheRead) {
                ASSERT_NO_FATAL_FAILURE(Unplug());
            }
            EXPECT_FALSE(sim.Link().ReceiveReply(status, kWaitMs, 'd', nullptr, nullptr, true));
        }
        EXPECT_EQ(status.m_nCode, RS_NOT_CONNECTED);
        EXPECT_TRUE(log.Has(c.strLogged)) << testing::PrintToString(log.lines);
        EXPECT_FALSE(log.Has("reply, status 4")) << testing::PrintToString(log.lines);
        if (c.nMode == CONNECT_USB) {
            EXPECT_EQ(sim.Link().TransportFailure().rfind(c.strFailure, 0), 0u)
                << sim.Link().TransportFailure();
        } else {
            EXPECT_EQ(sim.Link().TransportFailure(), c.strFailure);
        }
        sim.Link().SetLog(nullptr);
    }
}

// A packet longer than one report reaches USB in several reports, one read each.
TEST(ReceiveReply, LongPacketIsAssembledOverUsbReads) {
    const std::string strLong(150, 'L');
    SimulatedLink sim(CONNECT_USB);
    ASSERT_NO_FATAL_FAILURE(sim.OpenAndClear());
    sim.Reader().Configure([&](SimReaderConfig& r) { r.m_strAckText = strLong; });
    ReaderStatus status;
    const std::int64_t nBefore = sim.Clock().NowMs();
    const Received r = Exchange(sim.Link(), status, 'W', 'd');
    EXPECT_TRUE(r.bOk) << "code " << status.m_nCode;
    EXPECT_EQ(r.strText, strLong);
    // 14 bytes of header and CRC, the prefix, type, text and end mark: three reports.
    EXPECT_EQ(sim.Clock().NowMs() - nBefore, 3 * kWaitMs);
}

// On a serial line the reader's pieces arrive over several reads and are assembled. Each piece
// waits for the host's next sleep, but the first may already lie on the line when the host
// sleeps before its first read, and the second then joins it: two or three reads of the wait.
TEST(ReceiveReply, SplitReplyIsAssembledOverSerialReads) {
    SimulatedLink sim(CONNECT_VCOM);
    ASSERT_NO_FATAL_FAILURE(sim.OpenAndClear());
    sim.Reader().EditFaults([](SimFaults& f) {
        f.m_nSplit = 1;
        f.m_nSplitPieces = 3;
    });
    ReaderStatus status;
    const std::int64_t nBefore = sim.Clock().NowMs();
    const Received r = Exchange(sim.Link(), status, 'I', 'i');
    EXPECT_TRUE(r.bOk) << "code " << status.m_nCode;
    EXPECT_EQ(r.strText, kIdentityText);
    EXPECT_GE(sim.Clock().NowMs() - nBefore, 2 * kWaitMs);
    EXPECT_LE(sim.Clock().NowMs() - nBefore, 3 * kWaitMs);
}

TEST(ReceiveReply, RepeatedPacketInTheSameReadIsIgnored) {
    for (const int nMode : {CONNECT_USB, CONNECT_SERIAL}) {
        SCOPED_TRACE(ModeName(nMode));
        SimulatedLink sim(nMode, Config([](SimReaderConfig& r) { r.m_strAckText = "first"; }));
        ASSERT_NO_FATAL_FAILURE(sim.OpenAndClear());
        sim.Reader().EditFaults([](SimFaults& f) { f.m_nRepeat = 1; });
        ReaderStatus status;
        Received r = Exchange(sim.Link(), status, 'W', 'd');
        EXPECT_TRUE(r.bOk) << "code " << status.m_nCode;
        EXPECT_EQ(r.strText, "first");
        // Nothing of the repeat is left over for the next exchange.
        r = Exchange(sim.Link(), status, 'I', 'i');
        EXPECT_TRUE(r.bOk) << "code " << status.m_nCode;
        EXPECT_EQ(r.strText, kIdentityText);
    }
}

TEST(ReceiveReply, CorruptPacketIsDroppedAsNoReply) {
    SimulatedLink sim(CONNECT_USB);
    ASSERT_NO_FATAL_FAILURE(sim.OpenAndClear());
    sim.Reader().EditFaults([](SimFaults& f) { f.m_nCorruptCrc = 1; });
    ReaderStatus status;
    EXPECT_FALSE(Exchange(sim.Link(), status, 'I', 'i').bOk);
    EXPECT_EQ(status.m_nCode, RS_UNKNOWN_PACKET_RESPONSE);
    EXPECT_EQ(status.m_cResponseType, 0);
    EXPECT_TRUE(Exchange(sim.Link(), status, 'I', 'i').bOk);
}

// One receive reads at most 17 times: a reply behind 16 reads of stray bytes still arrives,
// one behind 17 is lost to this receive and taken up by the next.
TEST(ReceiveReply, ReplyNeedingMoreThanSeventeenReadsIsLeftForTheNextReceive) {
    for (const int nStrayReads : {16, 17}) {
        SCOPED_TRACE(nStrayReads);
        SimulatedLink sim(CONNECT_USB);
        ASSERT_NO_FATAL_FAILURE(sim.OpenAndClear());
        sim.Reader().EditFaults([&](SimFaults& f) {
            f.m_nStray = 1;
            f.m_nStrayPieces = nStrayReads;
        });
        ReaderStatus status;
        const std::int64_t nBefore = sim.Clock().NowMs();
        const Received r = Exchange(sim.Link(), status, 'I', 'i');
        // Never longer than 17 reads of the wait and the report's time limit.
        EXPECT_LE(sim.Clock().NowMs() - nBefore, 17 * 2 * kWaitMs);
        if (nStrayReads == 16) {
            EXPECT_TRUE(r.bOk) << "code " << status.m_nCode;
            EXPECT_EQ(r.strText, kIdentityText);
        } else {
            EXPECT_FALSE(r.bOk);
            EXPECT_EQ(status.m_nCode, RS_UNKNOWN_PACKET_RESPONSE);
            char szText[255] = {};
            int nLength = sizeof szText;
            EXPECT_TRUE(sim.Link().ReceiveReply(status, kWaitMs, 'i', szText, &nLength, true));
            EXPECT_EQ(std::string(szText), kIdentityText);
        }
    }
}

}  // namespace
