// SPDX-License-Identifier: MIT
// Downloads over a serial line: the simulated reader on a pseudo-terminal, in real time.
#include <gtest/gtest.h>

#include "core/engine/CDownloadJob.h"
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
    // Nine pauses of 40 ms lie between the first and the last block.
    EXPECT_GE(blocks.back().m_nTimeMs - blocks.front().m_nTimeMs, 9 * 40 - 20);
    // Packet form on a serial line.
    EXPECT_EQ(blocks.front().m_form, SimCommandForm::Packet);
}

TEST_F(SerialLineTest, VirtualComCarriesTheFile) {
    settings.m_nConnectMode = CONNECT_VCOM;
    const auto data = Pattern(240 * 40);
    ASSERT_EQ(Download("big.img", data), RS_OK);
    EXPECT_EQ(reader.File("big.img")->m_data, data);
    EXPECT_EQ(Blocks().size(), 40u);
}

}  // namespace
