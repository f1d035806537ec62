// SPDX-License-Identifier: MIT
// Downloads over a serial line: the simulated reader on a pseudo-terminal, in real time.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <regex>

#include "core/app/FailureDetail.h"
#include "core/engine/job/CDownloadJob.h"
#include "core/transport/simhid/SimHidBus.h"
#include "sim/lib/SimPtyServer.h"
#include "sim/lib/SimReader.h"
#include "unit/engine/EngineTestSupport.h"

using namespace enginetest;

namespace {

class SerialLineTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string strError;
        ASSERT_TRUE(server.Open(&strError)) << strError;
        ASSERT_TRUE(server.Start());
        settings.m_link.SetPortPathMapper([this](int, int) { return server.SlavePath(); });
        settings.m_bCommandLine = true;
        settings.m_nSerialPortNum = 4;
        settings.m_nBitsPerSecondIndex = 7;
    }
    void TearDown() override { server.Stop(); }

    // Downloads a file of these bytes; returns the final status code.
    int Download(const std::string& strName, const std::vector<std::uint8_t>& data) {
        WriteFile(files / strName, data);
        settings.m_strFilePath = files / strName;
        settings.m_strFileName = strName;
        job.OnStartDownload();
        return job.FinalStatus().m_nCode;
    }

    std::vector<SimCommandRecord> Blocks() const {
        std::vector<SimCommandRecord> blocks;
        for (const SimCommandRecord& c : reader.Commands()) {
            if (c.m_nCommand == '2') {
                blocks.push_back(c);
            }
        }
        return blocks;
    }

    TempFolder files;
    CSimReader reader{SteadyClock::Instance()};
    CSimPtyServer server{reader};
    CSimHidBus bus{SteadyClock::Instance()};
    LoaderSettings settings{bus};
    RecordingView view;
    CDownloadJob job{settings, view, files / "cache/"};
};

TEST_F(SerialLineTest, Rs232PausesAfterEveryBlock) {
    settings.m_nConnectMode = CONNECT_SERIAL;
    const auto data = Pattern(2400);
    ASSERT_EQ(Download("logo.img", data), RS_OK);
    EXPECT_EQ(reader.File("logo.img")->m_data, data);
    const auto blocks = Blocks();
    ASSERT_EQ(blocks.size(), 10u);
    // Nine pauses of 40 ms lie between the first and the last block, each after its block has
    // had its 21.6 ms on the wire at 115200 bit/s (249 bytes of 10 bits). Arrival times carry
    // the reader thread's delay, so they are counted from the begin command: the host sends
    // the first block only after its reply, so a late first arrival cannot shorten the span.
    const std::vector<SimCommandRecord> commands = reader.Commands();
    const auto begin = std::find_if(commands.begin(), commands.end(),
                                    [](const SimCommandRecord& c) { return c.m_nCommand == '1'; });
    ASSERT_NE(begin, commands.end());
    EXPECT_GE(blocks.back().m_nTimeMs - begin->m_nTimeMs, 9 * (40 + 20));
    // Packet form on a serial line.
    EXPECT_EQ(blocks.front().m_form, SimCommandForm::Packet);
}

// A front end's wait event hook runs in the drain and quiet time after every RS-232 block,
// with the link counting as waiting in an exchange pause, and the blocks still arrive whole.
TEST_F(SerialLineTest, WaitEventHookRunsAfterEveryRs232Block) {
    settings.m_nConnectMode = CONNECT_SERIAL;
    CReaderLink& link = settings.m_link;
    int nInPause = 0;
    int nOutside = 0;
    link.SetWaitEventHook([&] {
        (link.m_bInExchangePause && link.m_bWaiting ? nInPause : nOutside) += 1;
        return true;
    });
    const auto data = Pattern(2400);
    ASSERT_EQ(Download("logo.img", data), RS_OK);
    link.SetWaitEventHook({});
    EXPECT_EQ(reader.File("logo.img")->m_data, data);
    // At least one call in each block's 40 ms quiet time, besides the reply waits.
    EXPECT_GE(nInPause, static_cast<int>(Blocks().size()));
    EXPECT_FALSE(link.m_bInExchangePause);
    EXPECT_FALSE(link.m_bWaiting);
}

TEST_F(SerialLineTest, VirtualComCarriesTheFile) {
    settings.m_nConnectMode = CONNECT_VCOM;
    const auto data = Pattern(240 * 40);
    ASSERT_EQ(Download("big.img", data), RS_OK);
    EXPECT_EQ(reader.File("big.img")->m_data, data);
    EXPECT_EQ(Blocks().size(), 40u);
}

// A storing wait lasts its stated second on both serial kinds when the reader does not
// confirm, since each tick's poll takes only what has arrived instead of waiting out the read
// limits; a confirmation 200 ms in is still heard within a tick.
TEST_F(SerialLineTest, StoringWaitLastsItsStatedSecondOrEndsAtTheConfirmation) {
    struct Case {
        int nMode;
        int nStoreDelayMs;
        std::int64_t nAtLeastMs;
        std::int64_t nBelowMs;
    };
    // 100 polls that each waited out a 256 ms read took 26 s.
    for (const Case& c :
         {Case{CONNECT_SERIAL, kSimNever, 1000, 5000}, Case{CONNECT_VCOM, kSimNever, 1000, 5000},
          Case{CONNECT_SERIAL, 200, 200, 1000}, Case{CONNECT_VCOM, 200, 200, 1000}}) {
        SCOPED_TRACE(testing::Message() << c.nMode << ", store delay " << c.nStoreDelayMs);
        settings.m_nConnectMode = c.nMode;
        reader.Configure([&](SimReaderConfig& r) { r.m_nStoreDelayMs = c.nStoreDelayMs; });
        ASSERT_EQ(Download("logo.img", Pattern(1000)), RS_OK);
        const std::int64_t nWaitMs =
            SteadyClock::Instance().NowMs() - reader.File("logo.img")->m_nTimeMs;
        EXPECT_GE(nWaitMs, c.nAtLeastMs);
        EXPECT_LT(nWaitMs, c.nBelowMs);
    }
}

class CLogLines final : public ILogSink {
public:
    LogLevel MaxLevel() const override { return LogLevel::Exchange; }
    void Write(const LogRecord& record) override { lines.emplace_back(record.strText); }
    // The lines that match the pattern whole.
    std::vector<std::string> Matching(const std::string& strPattern) const {
        std::vector<std::string> found;
        std::copy_if(
            lines.begin(), lines.end(), std::back_inserter(found),
            [&](const std::string& s) { return std::regex_match(s, std::regex(strPattern)); });
        return found;
    }
    std::vector<std::string> lines;
};

// A reader that vanishes mid-transfer or right after the end command, in the storing or the
// install wait, ends the run at once as not connected, on both serial kinds: the port itself
// tells that the device is gone. The log and the detail line say why, and where. Which block
// the host was at when the reader's side closed depends on the threads, not the case.
TEST_F(SerialLineTest, ReaderThatVanishesEndsTheRunAsNotConnected) {
    struct Case {
        const char* szName;
        int nMode;
        const char* szFile;
        bool bAfterEnd;
    };
    const Case cases[] = {
        {"RS-232, after the end command", CONNECT_SERIAL, "big.img", true},
        {"virtual COM, after the end command", CONNECT_VCOM, "big.img", true},
        {"RS-232, during the install wait", CONNECT_SERIAL, "app.adl", true},
        {"virtual COM, during the install wait", CONNECT_VCOM, "app.adl", true},
        {"RS-232, mid-transfer", CONNECT_SERIAL, "big.img", false},
        {"virtual COM, mid-transfer", CONNECT_VCOM, "big.img", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.szName);
        CSimReader gone{SteadyClock::Instance()};
        CSimPtyServer goneServer{gone};
        std::string strError;
        ASSERT_TRUE(goneServer.Open(&strError)) << strError;
        ASSERT_TRUE(goneServer.Start());
        settings.m_link.SetPortPathMapper([&](int, int) { return goneServer.SlavePath(); });
        settings.m_nConnectMode = c.nMode;
        if (c.bAfterEnd) {
            gone.SetCommandListener([&](const SimCommandRecord& command, const SimFileRecord*) {
                if (command.m_nCommand == '5' || command.m_nCommand == '3') {
                    gone.Unplug();
                }
            });
        } else {
            gone.EditFaults([](SimFaults& f) { f.m_nUnplugAfterBlocks = 2; });
        }
        CLogLines log;
        settings.m_link.SetLog(&log);
        const auto start = std::chrono::steady_clock::now();
        const std::string strFile = c.szFile;
        const auto data = strFile.ends_with(".adl") ? Firmware(".adl", "21000000050016", 240 * 10)
                                                    : Pattern(240 * 10);
        EXPECT_EQ(Download(strFile, data), RS_NOT_CONNECTED);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
        EXPECT_FALSE(view.bSuccess);
        EXPECT_FALSE(settings.m_link.m_bOpen);
        const std::string strWhere = "( at block ([1-9]|10) of 10)?: ";
        const std::string strWhy = "(Input/output error|the line hung up)";
        EXPECT_TRUE(
            std::regex_match(FailureDetail(settings, job.FinalStatus()),
                             std::regex("pellorin: the reader went away" + strWhere + strWhy)))
            << FailureDetail(settings, job.FinalStatus());
        EXPECT_EQ(log.Matching("(write|read) failed" + strWhere + strWhy).size(), 1u)
            << testing::PrintToString(log.lines);
        settings.m_link.SetLog(nullptr);
        goneServer.Stop();
    }
}

// A reader that stops reading: the pseudo-terminal takes what fits, then a write runs out of
// its time limit, and the run ends as not connected with the block it stopped at.
TEST_F(SerialLineTest, ReaderThatStopsReadingEndsTheRunAndSaysWhere) {
    settings.m_nConnectMode = CONNECT_VCOM;
    reader.EditFaults([](SimFaults& f) { f.m_nStopReadingAfterBlocks = 3; });
    EXPECT_EQ(Download("big.img", Pattern(240 * 400)), RS_NOT_CONNECTED);
    EXPECT_FALSE(settings.m_link.m_bOpen);
    const std::string strDetail = FailureDetail(settings, job.FinalStatus());
    EXPECT_TRUE(std::regex_match(strDetail, std::regex("pellorin: the reader took no more data at "
                                                       "block [0-9]+ of 400: [0-9]+ of 249 bytes "
                                                       "not taken within the write time limit")))
        << strDetail;
}

}  // namespace
