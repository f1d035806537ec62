// SPDX-License-Identifier: MIT
// The plan of a download against the simulated reader: what it reports for every kind of file
// and package, that only the opening's commands and the radio chip query reach the reader, and
// that a real run then does what the plan said, in the time it said.
#include <gtest/gtest.h>

#include "core/engine/FileKinds.h"
#include "core/engine/plan/Planner.h"
#include "core/link/IdentityText.h"
#include "integration/engine/EngineFixture.h"

using namespace enginetest;

namespace {

class PlanTest : public EngineTest {
protected:
    // The reader's own times, as the simulated reader is configured.
    ReaderTimes SimTimes() const {
        const SimReaderConfig config = reader.Config();
        ReaderTimes times;
        times.nInstallConfirmMs = config.m_nInstallDelayMs;
        times.nStoreConfirmMs = config.m_nStoreDelayMs;
        return times;
    }

    PlanReport Plan(bool bConnect = true) {
        PlanReport report;
        PlanDownload(settings, cache / "pellorin/", SimTimes(), bConnect, report);
        return report;
    }

    PlanTest() {
        // A rebooting reader is off the bus until it answers again; the terminal run's removal
        // watch then leaves the link closed, so the reconnect opens it anew.
        adapter.SetReplugAtOnce(false);
        onPump = [this] {
            adapter.Service();
            if (settings.m_link.m_bWaiting && !bus.IsPlugged(CSimHidAdapter::kDefaultPath)) {
                ReaderStatus status;
                settings.m_link.MarkClosed(status, false);
            }
        };
    }

    static std::vector<long long> SentSizes(const PlanReport& report) {
        std::vector<long long> sizes;
        for (const PlannedFile& file : report.files) {
            if (file.bSent && FileExtension(file.strName) != ".vtb") {
                sizes.push_back(file.nBytes);
            }
        }
        return sizes;
    }
    std::vector<long long> ReceivedSizes() const {
        std::vector<long long> sizes;
        for (const SimFileRecord& file : reader.Files()) {
            sizes.push_back(static_cast<long long>(file.m_data.size()));
        }
        return sizes;
    }

    static std::vector<std::string> SentNames(const PlanReport& report) {
        std::vector<std::string> names;
        for (const PlannedFile& file : report.files) {
            if (file.bSent) {
                names.push_back(file.strName);
            }
        }
        return names;
    }

    // Plans, then runs the same download: the run ends with the plan's code, sends the plan's
    // files in its order, and takes the plan's expected time on the virtual clock.
    PlanReport ExpectRunFollowsPlan(const std::string& strReaderLetters = kConnectLetters) {
        const PlanReport plan = Plan();
        EXPECT_EQ(reader.CommandLetters(), strReaderLetters) << "the plan sent more";
        EXPECT_TRUE(reader.Files().empty());

        reader.ClearRecords();
        settings.m_bFirmwareDownloaded = false;
        const std::int64_t nStartMs = clock.NowMs();
        const int nCode = Run();
        const std::int64_t nRunMs = clock.NowMs() - nStartMs;

        EXPECT_EQ(plan.nCode, nCode);
        if (nCode == RS_OK) {
            EXPECT_EQ(SentSizes(plan), ReceivedSizes());
            EXPECT_NEAR(plan.total.nExpectedMs, nRunMs, kToleranceMs);
            EXPECT_LE(nRunMs, plan.total.nLongestMs);
        }
        return plan;
    }

    static constexpr int kToleranceMs = 5;
};

struct SingleCase {
    const char* pszName;
    std::vector<std::uint8_t> data;
    std::vector<std::string> actions;
    int nCode;
};

class SingleFilePlanTest : public PlanTest, public ::testing::WithParamInterface<SingleCase> {};

TEST_P(SingleFilePlanTest, TheRunDoesWhatThePlanSaid) {
    const SingleCase& c = GetParam();
    UseFile(c.pszName, c.data);
    const PlanReport plan = ExpectRunFollowsPlan();
    ASSERT_EQ(plan.files.size(), 1u);
    EXPECT_EQ(plan.files[0].actions, c.actions);
    EXPECT_EQ(plan.files[0].nCode, c.nCode);
    EXPECT_EQ(plan.files[0].nBytes, static_cast<long long>(c.data.size()));
}

const std::vector<std::string> kInstall = {"install", "reboot", "factory defaults"};

INSTANTIATE_TEST_SUITE_P(
    Kinds, SingleFilePlanTest,
    ::testing::Values(
        SingleCase{"app.adl", Firmware(".adl", "21000000050016", 5000), kInstall, RS_OK},
        // File-system version 20 against the reader's 16: reboot, then reformat.
        SingleCase{"app.dl",
                   Firmware(".dl", "21000100050020"),
                   {"install", "reboot", "reformat", "factory defaults"},
                   RS_OK},
        SingleCase{"M771040x.dl",
                   Firmware(".dl", "21000100050016"),
                   {"install", "reboot", "factory defaults"},
                   RS_OK},
        SingleCase{"boot.bdl", Firmware(".bdl", "21000100050016"), {"install", "reboot"}, RS_OK},
        SingleCase{"rules.imf", Pattern(700), {"reboot"}, RS_OK},
        SingleCase{"keys.kb", Pattern(50), {"reboot"}, RS_OK},
        SingleCase{"radio.rdl", Pattern(1000), {"install", "reboot"}, RS_OK},
        SingleCase{"logo.img", Pattern(250000), {}, RS_OK},
        SingleCase{"cmds.vtb", Bytes("W\n;note\nJ%01\nZ5\n"), {"reboot"}, RS_OK},
        SingleCase{"old.dl", Firmware(".dl", "20150000050016"), {}, RS_VERSION_TOO_LOW},
        SingleCase{"empty.img", {}, {}, RS_BAD_FILE_SIZE},
        SingleCase{"bad.vtb", Bytes("W\nx1\n"), {}, RS_UNSUPPORTED_COMMAND}),
    [](const ::testing::TestParamInfo<SingleCase>& info) {
        std::string strName = info.param.pszName;
        for (char& c : strName) {
            c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        }
        return strName;
    });

TEST_F(PlanTest, KindsThatNeedTheApplicationAreRefusedForABootloader) {
    reader.Configure([](SimReaderConfig& c) { c.m_identity.m_cMode = 'B'; });
    UseFile("keys.kb", Pattern(50));
    const PlanReport plan = ExpectRunFollowsPlan();
    EXPECT_EQ(plan.nCode, RS_BOOTLOADER_FILE_ONLY);
    EXPECT_EQ(plan.strMessage, "Only .bdl and .dl files can be downloaded in bootloader mode.");
    EXPECT_FALSE(plan.files[0].bSent);
}

TEST_F(PlanTest, PackageTakesTheReadersModelFolder) {
    for (const char cFamily : {'C', 'D'}) {
        reader.ClearRecords();
        reader.Configure([cFamily](SimReaderConfig& c) { c.m_identity.m_cFamily = cFamily; });
        auto zip = Package("models.zip");
        zip->Add("vt2/app.adl", Firmware(".adl", "21000000050016"));
        zip->Add("vt3/app.adl", Firmware(".adl", "22000000050016"));
        zip->Add("vt2/only2.img", "2");
        zip->Add("b.img", "top");
        zip->Write();
        const PlanReport plan = ExpectRunFollowsPlan();
        EXPECT_EQ(plan.strModelFolder, cFamily == 'D' ? "vt3" : "vt2");
        EXPECT_EQ(SentNames(plan),
                  (cFamily == 'D' ? std::vector<std::string>{"app.adl", "b.img"}
                                  : std::vector<std::string>{"app.adl", "b.img", "only2.img"}));
    }
}

TEST_F(PlanTest, OrderFileOrdersAndARefusedFileInTheMiddleStopsTheRunThere) {
    auto zip = Package("pack.zip");
    zip->Add("a.img", "a");
    zip->Add("c.img", "c");
    zip->Add("unlisted.img", "u");
    zip->Add("sub/bad.dl", Firmware(".dl", "20150000050016"));
    zip->Add("order.txt", "c.img\nsub\\bad.dl\na.img\n");
    zip->Write();
    const PlanReport plan = ExpectRunFollowsPlan();
    EXPECT_TRUE(plan.bOrderFile);
    EXPECT_EQ(plan.nCode, RS_VERSION_TOO_LOW);
    ASSERT_EQ(plan.files.size(), 5u);  // three lines, then the folder's unlisted files
    EXPECT_EQ(plan.files[0].strName, "c.img");
    EXPECT_TRUE(plan.files[0].bSent);
    EXPECT_EQ(plan.files[1].strName, "sub\\bad.dl");
    EXPECT_EQ(plan.files[1].nCode, RS_VERSION_TOO_LOW);
    EXPECT_EQ(plan.files[2].strName, "a.img");
    EXPECT_FALSE(plan.files[2].bSent);
    EXPECT_EQ(FileNames(), std::vector<std::string>{"c.img"});  // the run stopped there too
}

TEST_F(PlanTest, ACheckFailingInTheCountRefusesThePackageBeforeAnythingIsSent) {
    auto zip = Package("pack.zip");
    zip->Add("a.img", "a");
    zip->Add("b.dl", Firmware(".dl", "20150000050016"));
    zip->Add("c.bdl", Firmware(".bdl", "21000100030016"));
    zip->Write();
    const PlanReport plan = ExpectRunFollowsPlan();
    EXPECT_EQ(plan.nCode, RS_VERSION_TOO_LOW);  // the first refusal in the counting order
    ASSERT_EQ(plan.files.size(), 3u);
    EXPECT_EQ(plan.files[1].nCode, RS_VERSION_TOO_LOW);
    EXPECT_EQ(plan.files[2].nCode, RS_BDL_OEM_MISMATCH);  // every refusal is shown
    EXPECT_TRUE(FileNames().empty());
}

TEST_F(PlanTest, RadioPackageAsksTheChipAndPlansItsFile) {
    for (const char* pszChip : {"BC2", "BC4"}) {
        reader.ClearRecords();
        reader.Configure([pszChip](SimReaderConfig& c) { c.m_strRadioChip = pszChip; });
        auto zip = Package("M771062x.zip");
        zip->Add("N5520841.rdl", Pattern(900, 1));
        zip->Add("M7710731.rdl", Pattern(1900, 2));
        zip->Write();
        const PlanReport plan = ExpectRunFollowsPlan(kConnectLetters + ":");
        EXPECT_EQ(plan.strRadioChip, pszChip);
        EXPECT_EQ(SentNames(plan),
                  std::vector<std::string>{std::string(pszChip) == "BC2" ? "N5520841.rdl"
                                                                         : "M7710731.rdl"});
    }
}

TEST_F(PlanTest, AnUnknownRadioChipRefusesThePackage) {
    reader.Configure([](SimReaderConfig& c) { c.m_strRadioChip = "BC3"; });
    auto zip = Package("M771062x.zip");
    zip->Add("N5520841.rdl", Pattern(900, 1));
    zip->Write();
    EXPECT_EQ(ExpectRunFollowsPlan(kConnectLetters + ":").nCode, RS_UNSUPPORTED_FILE_TYPE);
}

TEST_F(PlanTest, AnIdentityTextPlansWithoutAReader) {
    adapter.UnplugFromBus();
    char szText[kIdentityTextBufferSize] =
        "221001200007"
        "1234567890"
        "A05D0016";
    ScanIdentityText(szText, settings.m_readerInfo);
    auto zip = Package("M771062x.zip");
    zip->Add("vt3/N5520841.rdl", Pattern(900, 1));
    zip->Add("M7710731.rdl", Pattern(9000, 2));
    zip->Add("app.dl", Firmware(".dl", "21000130050016"));  // needs bootloader 130, has 120
    zip->Write();
    PlanReport plan = Plan(false);
    EXPECT_EQ(plan.nCode, RS_BOOTLOADER_TOO_OLD);
    EXPECT_EQ(plan.strModelFolder, "vt3");
    EXPECT_GT(plan.nConnectMs, 0);  // the run's own opening

    // Without the .dl the radio chip is unknown: the longer file of the two counts (over
    // RS-232, where every block takes its pause).
    settings.m_nConnectMode = CONNECT_SERIAL;
    zip = Package("M771062x.zip");
    zip->Add("vt3/N5520841.rdl", Pattern(900, 1));
    zip->Add("M7710731.rdl", Pattern(9000, 2));
    zip->Write();
    plan = Plan(false);
    EXPECT_EQ(plan.nCode, RS_OK);
    EXPECT_EQ(plan.strRadioChip, "unknown without a reader");
    EXPECT_EQ(SentNames(plan), std::vector<std::string>{"M7710731.rdl"});
}

}  // namespace
