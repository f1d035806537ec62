// SPDX-License-Identifier: MIT
// The reader's versions as a run learns them: the identity it began with, the one of every
// reconnect (the simulated reader reports what it installed), and the version each firmware
// file names.
#include <gtest/gtest.h>

#include "integration/engine/EngineFixture.h"

using namespace enginetest;

namespace {

class ReaderVersionsTest : public EngineTest {};

TEST_F(ReaderVersionsTest, EveryReconnectReportsTheVersionsTheReaderInstalled) {
    auto zip = Package("fw.zip");
    zip->Add("a.dl", Firmware(".dl", "24000000050016"));
    zip->Add("b.bdl", Firmware(".bdl", "01200000050016"));
    zip->Add("c.img", Pattern(300));
    zip->Write();
    ASSERT_EQ(Run(), RS_OK);

    const RunVersions& versions = job.Versions();
    ASSERT_TRUE(versions.bKnown);
    EXPECT_EQ(versions.first.m_nAppVersion, 310);
    EXPECT_EQ(versions.first.m_nBootVersion, 105);
    EXPECT_EQ(versions.last.m_nAppVersion, 2400);
    EXPECT_EQ(versions.last.m_nBootVersion, 120);
    EXPECT_EQ(versions.last.m_nSerialNumber, versions.first.m_nSerialNumber);
    ASSERT_EQ(versions.firmware.size(), 2u);
    EXPECT_EQ(versions.firmware[0].strName, "a.dl");
    EXPECT_EQ(versions.firmware[0].nVersion, 2400);
    EXPECT_EQ(versions.firmware[1].strName, "b.bdl");
    EXPECT_EQ(versions.firmware[1].nVersion, 120);

    // One identity per reconnect: after the application, then after the bootloader.
    ASSERT_EQ(view.reconnects.size(), 2u);
    EXPECT_EQ(view.reconnects[0].m_nAppVersion, 2400);
    EXPECT_EQ(view.reconnects[0].m_nBootVersion, 105);
    EXPECT_EQ(view.reconnects[1].m_nBootVersion, 120);
    // The checks keep the identity the run began with.
    EXPECT_EQ(settings.m_readerInfo.m_nAppVersion, 310);
}

TEST_F(ReaderVersionsTest, AReaderThatNeverAnsweredHasNoVersions) {
    reader.Configure([](SimReaderConfig& c) { c.m_answers['I'] = SimAnswer::Silent(); });
    UseFile("a.dl", Firmware(".dl", "24000000050016"));
    EXPECT_NE(Run(), RS_OK);
    EXPECT_FALSE(job.Versions().bKnown);
    EXPECT_TRUE(job.Versions().firmware.empty());
    EXPECT_TRUE(view.reconnects.empty());
}

}  // namespace
