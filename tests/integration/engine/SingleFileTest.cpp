// SPDX-License-Identifier: MIT
// One file downloaded by a command-line run over USB: every step kind, the transfer's blocks
// and end commands, the waits, the reconnect and the factory defaults.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>

#include "core/engine/files/FileKinds.h"
#include "integration/engine/EngineFixture.h"

using namespace enginetest;

namespace {

using SingleFileTest = EngineTest;

TEST_F(SingleFileTest, PlainFileIsStoredUnderItsNameAndTheStoreWaitEndsEarly) {
    const auto data = Pattern(1000);
    UseFile("logo.img", data);
    EXPECT_EQ(Run(), RS_OK);
    EXPECT_EQ(settings.m_nExitCode, 0);

    EXPECT_EQ(LettersAfterConnect(), "125");
    const auto file = reader.File("logo.img");
    ASSERT_TRUE(file);
    EXPECT_EQ(file->m_data, data);
    EXPECT_EQ(file->m_nBlocks, 5);
    // The end command carries the name and a zero byte.
    const auto ends = CommandsOf('5');
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0].m_payload, Bytes(std::string("logo.img\0", 9)));
    // The store confirmation (after 200 ms) ends the 1 s wait early.
    EXPECT_LT(clock.NowMs() - file->m_nTimeMs, 1000);

    const std::vector<int> sending(view.current.begin(), view.current.begin() + 5);
    EXPECT_EQ(sending, (std::vector<int>{24, 48, 72, 96, 100}));
    EXPECT_EQ(view.stepTexts.front(), "Downloading logo.img...");
    EXPECT_EQ(view.downloaded, (std::vector<std::string>{"logo.img"}));
    EXPECT_EQ(view.strResult, "The file was successfully downloaded.");
    EXPECT_TRUE(view.bSuccess);
    EXPECT_EQ(view.nEnds, 1);
    EXPECT_EQ(view.nEnables, 1);
    EXPECT_TRUE(view.failureMessages.empty());
    ASSERT_EQ(view.statusLines.size(), 1u);
    EXPECT_EQ(view.statusLines[0], "\nMode: USB; Reader ID: 1234567890; Versions: 0310/0105/0007");
}

TEST_F(SingleFileTest, FilesGoInBlocksOf240Bytes) {
    const std::vector<std::pair<std::size_t, std::vector<std::size_t>>> cases = {
        {1, {1}}, {240, {240}}, {241, {240, 1}}, {481, {240, 240, 1}}};
    for (const auto& [nSize, blocks] : cases) {
        reader.ClearRecords();
        const std::string strName = "f" + std::to_string(nSize) + ".img";
        UseFile(strName, Pattern(nSize, static_cast<unsigned>(nSize)));
        ASSERT_EQ(Run(), RS_OK) << nSize;
        std::vector<std::size_t> sizes;
        for (const SimCommandRecord& c : CommandsOf('2')) {
            sizes.push_back(c.m_payload.size());
        }
        EXPECT_EQ(sizes, blocks) << nSize;
        EXPECT_EQ(reader.File(strName)->m_data, Pattern(nSize, static_cast<unsigned>(nSize)));
    }
}

TEST_F(SingleFileTest, StoringTimeFollowsTheFileSize) {
    reader.Configure([](SimReaderConfig& c) { c.m_nStoreDelayMs = kSimNever; });
    const std::vector<std::pair<std::size_t, std::int64_t>> cases = {
        {10000, 1000}, {50000, 1000}, {1000000, 10000}};
    for (const auto& [nSize, nWaitMs] : cases) {
        UseFile("big.img", Pattern(nSize));
        ASSERT_EQ(Run(), RS_OK) << nSize;
        const std::int64_t nAfterEnd = clock.NowMs() - reader.File("big.img")->m_nTimeMs;
        EXPECT_GE(nAfterEnd, nWaitMs) << nSize;
        // Each tick's reply poll adds its 1 ms wait and the USB read's 1 ms limit.
        EXPECT_LT(nAfterEnd, nWaitMs * 12 / 10 + 100) << nSize;
    }
}

TEST_F(SingleFileTest, RefusedFilesSendNothing) {
    struct Case {
        const char* pszName;
        std::size_t nSize;
        int nCode;
    };
    for (const Case& c : {Case{"empty.img", 0, RS_BAD_FILE_SIZE}}) {
        UseFile(c.pszName, Pattern(c.nSize));
        EXPECT_EQ(Run(), c.nCode);
    }
    UsePath(files / "missing.img", "missing.img");
    EXPECT_EQ(Run(), RS_FILE_OPEN_FAILED);
    EXPECT_EQ(reader.CommandLetters(), kConnectLetters + kConnectLetters);
    EXPECT_EQ(view.strResult, "The file was not downloaded.");
    EXPECT_FALSE(view.bSuccess);
    EXPECT_TRUE(view.failureMessages.empty());  // a command-line run shows no message box
}

// A file written to while it is sent (a log that grows, a build that rewrites it) goes out only
// as it was when opened, and is never reported as downloaded: no end command, code 19 and a
// detail that names it.
TEST_F(SingleFileTest, AFileThatChangesWhileItIsSentFailsWithoutTheEndCommand) {
    struct Case {
        const char* pszChange;
        std::function<void(const std::string&)> fnChange;
    };
    const std::size_t nSize = 2400;
    const std::vector<Case> cases = {
        {"grows",
         [](const std::string& strPath) {
             std::ofstream(strPath, std::ios::binary | std::ios::app) << std::string(100000, 'x');
         }},
        {"is rewritten", [](const std::string& strPath) { WriteFile(strPath, Pattern(nSize, 9)); }},
        {"shrinks", [](const std::string& strPath) { WriteFile(strPath, Pattern(300)); }},
    };
    for (const Case& c : cases) {
        reader.ClearRecords();
        const std::string strPath = UseFile("grow.img", Pattern(nSize));
        // Made an hour old, so that a rewrite of the same size moves its modification time
        // whatever the file system's clock granularity.
        std::filesystem::last_write_time(
            strPath, std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
        bool bChanged = false;
        onPump = [&] {
            if (!bChanged && !CommandsOf('2').empty()) {
                bChanged = true;
                c.fnChange(strPath);
            }
        };
        EXPECT_EQ(Run(), RS_FILE_OPEN_FAILED) << c.pszChange;
        EXPECT_EQ(job.FinalStatus().m_strDetail, strPath + ": the file changed while it was sent")
            << c.pszChange;
        std::size_t nSent = 0;
        for (const SimCommandRecord& block : CommandsOf('2')) {
            nSent += block.m_payload.size();
        }
        EXPECT_LE(nSent, nSize) << c.pszChange;
        EXPECT_TRUE(CommandsOf('5').empty()) << c.pszChange;
        EXPECT_FALSE(reader.File("grow.img")) << c.pszChange;
        EXPECT_TRUE(view.downloaded.empty()) << c.pszChange;
    }
}

// The end command carries the name and a zero byte: a name too long for the send form is
// refused before the transfer starts, not after the whole file went out.
TEST_F(SingleFileTest, ANameTooLongForTheEndCommandIsRefusedBeforeAnything) {
    struct Case {
        bool bRaw;
        std::size_t nNameBytes;
        int nCode;
    };
    const std::vector<Case> cases = {
        {false, 246, RS_OK},
        {false, 247, RS_BAD_BUFFER_SIZE},
        {true, 253, RS_OK},
        {true, 254, RS_BAD_BUFFER_SIZE},
    };
    for (const Case& c : cases) {
        reader.ClearRecords();
        reader.Configure([&c](SimReaderConfig& cfg) {
            cfg.m_bAnswerProbe = !c.bRaw;
            cfg.m_replyForm = c.bRaw ? SimReplyForm::Unframed : SimReplyForm::Packet1;
        });
        const std::string strName = std::string(c.nNameBytes - 4, 'n') + ".img";
        UseFile(strName, Pattern(5000));
        EXPECT_EQ(Run(), c.nCode) << c.nNameBytes;
        const std::string strLetters = reader.CommandLetters();
        EXPECT_EQ(strLetters.find('1') != std::string::npos, c.nCode == RS_OK) << c.nNameBytes;
    }
}

TEST_F(SingleFileTest, FirmwareChecksRefuseBeforeAnythingIsSent) {
    struct Case {
        std::string strName;
        std::string strHeader;
        int nCode;
    };
    // The reader: application 310, bootloader 105, OEM 5, file system 16.
    const std::vector<Case> cases = {
        {"app.dl", "20150000050016", RS_VERSION_TOO_LOW},
        {"app.adl", "20100000050016", RS_VERSION_TOO_LOW},
        {"app.dl", "30000106050016", RS_BOOTLOADER_TOO_OLD},
        {"app.dl", "30000100070016", RS_DL_OEM_MISMATCH},
        {"boot.bdl", "30000100070016", RS_BDL_OEM_MISMATCH},
    };
    for (const Case& c : cases) {
        reader.ClearRecords();
        UseFile(c.strName, Firmware(std::string(FileExtension(c.strName)), c.strHeader));
        EXPECT_EQ(Run(), c.nCode) << c.strName << " " << c.strHeader;
        EXPECT_EQ(settings.m_nExitCode, c.nCode);
        EXPECT_EQ(LettersAfterConnect(), "") << c.strName;
    }
}

TEST_F(SingleFileTest, ApplicationFirmwareInstallsRebootsReconnectsAndSetsFactoryDefaults) {
    const auto data = Firmware(".adl", "21000000050016", 5000);
    UseFile("app.adl", data);
    EXPECT_EQ(Run(), RS_OK);
    EXPECT_EQ(LettersAfterConnect(), "123" + kReopenLetters + "JW");
    EXPECT_EQ(reader.File("3")->m_data, data);
    // Confirmed 2 s after the end command, then the link is dropped for the 20 s reboot wait.
    const std::int64_t nEnd = reader.File("3")->m_nTimeMs;
    const std::int64_t nReopen = CommandsOf(0x05).back().m_nTimeMs;
    EXPECT_GE(nReopen - nEnd, 2000 + 20000);
    EXPECT_LT(nReopen - nEnd, 2000 + 20000 + 500);
    EXPECT_EQ(view.stepTexts,
              (std::vector<std::string>{"Downloading app.adl...",
                                        "Waiting for the firmware file to be installed...",
                                        "Waiting for the reader to reboot...", "", ""}));
    EXPECT_EQ(job.m_nStepsDone, 4);
    EXPECT_EQ(view.overall.back(), 100);
}

TEST_F(SingleFileTest, ConfirmationAfterTheInstallWaitMeansNoReboot) {
    reader.Configure([](SimReaderConfig& c) {
        // The USB wait's 100 ticks last 1002 ms each (the poll's 1 ms wait and read limit), so
        // this lands in the final 100 ms receive after them.
        c.m_nInstallDelayMs = 100350;
        c.m_bRebootAfterInstall = false;
    });
    UseFile("app.adl", Firmware(".adl", "21000000050016"));
    EXPECT_EQ(Run(), RS_OK);
    // No reboot expected: the link stays open, so no reopen, but the factory defaults follow.
    EXPECT_EQ(LettersAfterConnect(), "123JW");
}

TEST_F(SingleFileTest, NoInstallConfirmationFailsTheFile) {
    reader.Configure([](SimReaderConfig& c) { c.m_nInstallDelayMs = kSimNever; });
    UseFile("app.adl", Firmware(".adl", "21000000050016"));
    EXPECT_EQ(Run(), RS_NOT_CONNECTED);
    EXPECT_EQ(LettersAfterConnect(), "123");
    EXPECT_EQ(job.m_nStepsDone, 2);
}

TEST_F(SingleFileTest, BootloaderFirmwareGetsNoFactoryDefaults) {
    UseFile("boot.bdl", Firmware(".bdl", "30000000050016"));
    EXPECT_EQ(Run(), RS_OK);
    EXPECT_EQ(LettersAfterConnect(), "126" + kReopenLetters);
    EXPECT_EQ(reader.File("6")->m_nEndCommand, '6');
}

TEST_F(SingleFileTest, EndCommandsAndPlansByKind) {
    // The reader leaves the bus while it reboots; like the wizard's device handling, mark the
    // link closed then, so that the reconnect step reopens it.
    bus.SetChangeListener([this](const HidDeviceEntry&, bool) {
        ReaderStatus status;
        settings.m_link.MarkClosed(status, false);
    });
    struct Case {
        std::string strName;
        std::vector<std::uint8_t> data;
        std::string strAfterConnect;
        std::int64_t nMinMs;  // virtual time of the whole run at least
    };
    const std::vector<Case> cases = {
        // Rule set: '5' without the name, then the reboot plan.
        {"rules.imf", Pattern(300), "125" + kReopenLetters, 20000},
        {"keys.kb", Pattern(300), "128" + kReopenLetters, 20000},
        {"radio.rdl", Pattern(300), "124" + kReopenLetters, 22000},
        {"boot.mdl", Firmware(".mdl", "21000000050016"), "126" + kReopenLetters, 22000},
        // ".dl" whose file system differs from the reader's: reboot, then 60 s reformat.
        {"app.dl", Firmware(".dl", "30000100050017"), "123" + kReopenLetters + "JW", 82000},
        // The M771040 plan: fixed waits of 20, 90 and 20 s after the install confirmation.
        {"M771040a.dl", Firmware(".dl", "30000100050016"), "123" + kReopenLetters + "JW", 132000},
    };
    for (const Case& c : cases) {
        reader.ClearRecords();
        UseFile(c.strName, c.data);
        const std::int64_t nStart = clock.NowMs();
        EXPECT_EQ(Run(), RS_OK) << c.strName;
        EXPECT_EQ(LettersAfterConnect(), c.strAfterConnect) << c.strName;
        EXPECT_GE(clock.NowMs() - nStart, c.nMinMs) << c.strName;
        EXPECT_EQ(reader.Files().back().m_data, c.data) << c.strName;
    }
    // The rule set's end command had no payload.
    reader.ClearRecords();
    UseFile("rules.imf", Pattern(10));
    Run();
    EXPECT_TRUE(CommandsOf('5').front().m_payload.empty());
}

TEST_F(SingleFileTest, KindsOtherThanFirmwareNeedTheApplication) {
    reader.Configure([](SimReaderConfig& c) { c.m_identity.m_cMode = 'B'; });
    for (const char* pszName : {"keys.kb", "logo.img", "cmds.vtb", "rules.imf", "radio.rdl"}) {
        reader.ClearRecords();
        UseFile(pszName, Pattern(50));
        EXPECT_EQ(Run(), RS_BOOTLOADER_FILE_ONLY) << pszName;
        EXPECT_EQ(LettersAfterConnect(), "") << pszName;
    }
    reader.ClearRecords();
    UseFile("app.dl", Firmware(".dl", "30000100050016"));
    EXPECT_EQ(Run(), RS_OK);  // firmware goes to a bootloader, too
}

}  // namespace
