// SPDX-License-Identifier: MIT
// The reader's versions as a run learns them: the identity it began with, the one of every
// reconnect (the simulated reader reports what it installed), and the version each firmware
// file names. With m_bSkipCurrent a firmware file whose version the reader already reports is
// not sent.
#include <gtest/gtest.h>

#include "core/engine/files/FileKinds.h"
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

// Which firmware a reader of version 2400 (application) and 2100 (bootloader) already runs.
struct SkipCase {
    const char* pszName;
    std::string strFile;
    std::string strHeader;  // empty: no header (a file of another kind)
    char cMode;             // the reader's mode letter
    bool bSkipped;
};

class SkipCurrentTest : public EngineTest, public ::testing::WithParamInterface<SkipCase> {};

TEST_P(SkipCurrentTest, OnlyTheVersionTheReaderReportsIsSkipped) {
    const SkipCase& c = GetParam();
    reader.Configure([&c](SimReaderConfig& config) {
        config.m_identity.m_nAppVersion = 2400;
        config.m_identity.m_nBootVersion = 2100;
        config.m_identity.m_cMode = c.cMode;
    });
    UseFile(c.strFile, c.strHeader.empty()
                           ? Pattern(500)
                           : Firmware(std::string(FileExtension(c.strFile)), c.strHeader));
    settings.m_bSkipCurrent = true;
    ASSERT_EQ(Run(), RS_OK);
    EXPECT_EQ(reader.Files().empty(), c.bSkipped);
    EXPECT_EQ(view.skipped.size(), c.bSkipped ? 1u : 0u);
    EXPECT_EQ(job.Versions().NothingToDo(), c.bSkipped);
    if (c.bSkipped) {
        // Nothing but the opening reached the reader, and the overall progress was kept.
        EXPECT_EQ(reader.CommandLetters(), kConnectLetters);
        EXPECT_TRUE(view.downloaded.empty());
        EXPECT_EQ(job.m_nStepsDone, job.m_nStepCount);
        EXPECT_TRUE(job.Versions().firmware.at(0).bSkipped);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, SkipCurrentTest,
    ::testing::Values(
        SkipCase{"dl_same_application", "a.dl", "24000000050016", 'A', true},
        SkipCase{"adl_same_application", "a.adl", "24000000050016", 'A', true},
        SkipCase{"dl_newer_application", "a.dl", "24010000050016", 'A', false},
        SkipCase{"dl_older_application", "a.dl", "23990000050016", 'A', false},
        // In its bootloader the reader runs no application, whatever version it names.
        SkipCase{"dl_same_application_in_the_bootloader", "a.dl", "24000000050016", 'B', false},
        SkipCase{"bdl_same_bootloader", "b.bdl", "21000000050016", 'A', true},
        SkipCase{"mdl_same_bootloader", "b.mdl", "21000000050016", 'A', true},
        SkipCase{"bdl_same_bootloader_in_the_bootloader", "b.bdl", "21000000050016", 'B', true},
        SkipCase{"bdl_with_the_application_version", "b.bdl", "24000000050016", 'A', false},
        // Kinds without a version to compare always go.
        SkipCase{"rdl", "r.rdl", "", 'A', false}, SkipCase{"img", "logo.img", "", 'A', false}),
    [](const ::testing::TestParamInfo<SkipCase>& info) { return std::string(info.param.pszName); });

TEST_F(ReaderVersionsTest, AnInstalledFileIsSkippedAndTheRestOfThePackageGoesOn) {
    reader.Configure([](SimReaderConfig& c) { c.m_identity.m_nAppVersion = 2400; });
    auto zip = Package("fw.zip");
    zip->Add("a.dl", Firmware(".dl", "24000000050016"));
    zip->Add("b.bdl", Firmware(".bdl", "01200000050016"));
    zip->Add("c.img", Pattern(300));
    zip->Write();
    settings.m_bSkipCurrent = true;
    ASSERT_EQ(Run(), RS_OK);

    EXPECT_EQ(view.skipped, (std::vector<std::string>{"a.dl"}));
    EXPECT_EQ(view.downloaded, (std::vector<std::string>{"b.bdl", "c.img"}));
    EXPECT_EQ(FileNames(), (std::vector<std::string>{"6", "c.img"}));
    const RunVersions& versions = job.Versions();
    EXPECT_EQ(versions.nFilesSent, 2);
    EXPECT_EQ(versions.nFilesSkipped, 1);
    EXPECT_FALSE(versions.NothingToDo());
    EXPECT_EQ(versions.last.m_nBootVersion, 120);
    EXPECT_EQ(job.m_nStepsDone, job.m_nStepCount);

    // Without the choice the same package goes whole.
    reader.ClearRecords();
    settings.m_bSkipCurrent = false;
    ASSERT_EQ(Run(), RS_OK);
    EXPECT_EQ(FileNames(), (std::vector<std::string>{"3", "6", "c.img"}));
}

}  // namespace
