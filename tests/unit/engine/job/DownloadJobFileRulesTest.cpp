// SPDX-License-Identifier: MIT
// File kinds, the firmware header and the plan that ClassifyFile chooses.
#include <gtest/gtest.h>

#include <vector>

#include "core/engine/files/FileKinds.h"
#include "core/engine/job/CDownloadJob.h"
#include "core/engine/rules/FirmwareHeader.h"
#include "core/transport/simhid/SimHidBus.h"
#include "unit/engine/EngineTestSupport.h"

using namespace enginetest;

namespace {

// The extension keeps its dot and its case, which matters because the file rules treat ".DL"
// differently from ".dl". A name that starts with its only dot is all extension, and a name
// without a dot has none.
TEST(FileKinds, ExtensionIsTheTextFromTheLastDotOfTheName) {
    EXPECT_EQ(FileExtension("app.dl"), ".dl");
    EXPECT_EQ(FileExtension("APP.DL"), ".DL");
    EXPECT_EQ(FileExtension("app.dl.bak"), ".bak");
    EXPECT_EQ(FileExtension("readme"), "");
    EXPECT_EQ(FileExtension(".kb"), ".kb");
    EXPECT_TRUE(StartsWithNoCase("m771040x.dl", "M771040"));
    EXPECT_FALSE(StartsWithNoCase("M77104", "M771040"));
}

// Passes exactly 14 characters with no terminating zero, as they would be cut out of a file.
// strChars must hold at least 14 characters, since the loop does not check its length.
FirmwareHeader Parse(const std::string& strChars) {
    char szChars[14] = {};
    for (std::size_t i = 0; i < 14; ++i) {
        szChars[i] = strChars[i];
    }
    return ParseFirmwareHeader(szChars);
}

TEST(FirmwareHeaderParse, NormalisesAndReadsTheFourFields) {
    struct Case {
        const char* pszChars;
        FirmwareHeader expected;
    };
    // The characters split 4-4-2-4 into version, minimum bootloader version, OEM id and file
    // system version: "20161234990016" reads as 2016, 1234, 99 and 0016. Parsing stops at the
    // first character that does not fit, so "21x0..." keeps 21 as the version and the later fields
    // read 0.
    const std::vector<Case> cases = {
        {"21000100051234", {2100, 100, 5, 1234}},
        {"210001  051234", {2100, 100, 5, 1234}},  // blanks at 6 and 7 become zeros
        {"2100010005ABCD", {2100, 100, 5, 0}},     // character 10 not a digit: field reads 0
        {"20161234990016", {2016, 1234, 99, 16}},
        // Fields the parse cannot reach read as 0 rather than staying undefined.
        {"21x00100051234", {21, 0, 0, 0}},
        {"ABCD0100051234", {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        const FirmwareHeader h = Parse(c.pszChars);
        EXPECT_EQ(h.m_nVersion, c.expected.m_nVersion) << c.pszChars;
        EXPECT_EQ(h.m_nMinBootVersion, c.expected.m_nMinBootVersion) << c.pszChars;
        EXPECT_EQ(h.m_nOemId, c.expected.m_nOemId) << c.pszChars;
        EXPECT_EQ(h.m_nFileSystemVersion, c.expected.m_nFileSystemVersion) << c.pszChars;
    }
}

TEST(FirmwareHeaderRead, PositionSizeAndOpenFailures) {
    TempFolder dir;
    ReaderStatus status;
    FirmwareHeader header;

    // 15-byte ".adl": the header is bytes 1 to 14.
    WriteFile(dir / "a.adl", "X20170100051234");
    EXPECT_TRUE(ReadFirmwareHeader(status, dir / "a.adl", header));
    // The leading X would spoil the number if reading began at byte 0, so 2017 shows that the
    // header starts at 15 - 14 = 1.
    EXPECT_EQ(header.m_nVersion, 2017);

    struct Failure {
        std::string strName;
        std::size_t nSize;
        int nCode;
    };
    // A ".adl" of 14 bytes is refused although a header would fit exactly; 15 bytes is the
    // smallest size accepted above. A ".dl" header ends at byte 33, so the file needs 34 bytes and
    // 33 is one short. The ".bdl" ends before its header even begins.
    const std::vector<Failure> failures = {
        {"small.adl", 14, RS_BAD_FILE_SIZE},
        {"short.dl", 33, RS_FILE_READ_FAILED},
        {"short.bdl", 15, RS_FILE_READ_FAILED},
        {"plain.img", 100, RS_UNSUPPORTED_FILE_TYPE},
    };
    for (const Failure& f : failures) {
        WriteFile(dir / f.strName, Pattern(f.nSize));
        // A fresh status for each file keeps the code of one failure from passing for that of the
        // next.
        ReaderStatus s;
        EXPECT_FALSE(ReadFirmwareHeader(s, dir / f.strName, header)) << f.strName;
        EXPECT_EQ(s.m_nCode, f.nCode) << f.strName;
    }
    ReaderStatus missing;
    EXPECT_FALSE(ReadFirmwareHeader(missing, dir / "none.dl", header));
    EXPECT_EQ(missing.m_nCode, RS_FILE_OPEN_FAILED);
    // A folder is no firmware file.
    std::filesystem::create_directory(dir / "folder.dl");
    ReaderStatus folder;
    EXPECT_FALSE(ReadFirmwareHeader(folder, dir / "folder.dl", header));
    EXPECT_EQ(folder.m_nCode, RS_FILE_OPEN_FAILED);

    // The position follows the file's own extension, whatever its folders are called.
    auto data = Firmware(".adl", "20300100051234");
    // The data now holds two headers: version 2030 in the last 14 bytes and version 2040 at bytes
    // 20 to 33. The version that comes back tells which position was read.
    for (std::size_t i = 0; i < 14; ++i) {
        data[20 + i] = static_cast<std::uint8_t>("20400100051234"[i]);
    }
    // Each folder name either contains another extension or, in the last case, none, so a search
    // over the whole path would pick the wrong position for several of these files.
    const std::vector<std::pair<std::string, int>> positions = {
        {"a.dlamini/app.adl", 2030}, {"fw.dl.d/app.mdl", 2030}, {"x.bdl/app.adl", 2030},
        {"x.adl/app.dl", 2040},      {"y.mdl/app.bdl", 2040},   {"plain/app.dl", 2040},
    };
    for (const auto& [strPath, nVersion] : positions) {
        WriteFile(dir / strPath, data);
        ReaderStatus s;
        EXPECT_TRUE(ReadFirmwareHeader(s, dir / strPath, header)) << strPath;
        EXPECT_EQ(header.m_nVersion, nVersion) << strPath;
    }
    ReaderStatus notFirmware;
    // The folder is called fw.dl and the data would parse, so only the file's own ".txt" can cause
    // the refusal.
    WriteFile(dir / "fw.dl/readme.txt", data);
    EXPECT_FALSE(ReadFirmwareHeader(notFirmware, dir / "fw.dl/readme.txt", header));
    EXPECT_EQ(notFirmware.m_nCode, RS_UNSUPPORTED_FILE_TYPE);
}

// Builds a download job on a simulated bus and a virtual clock. The members are initialised in the
// order they are declared and each is made from earlier ones, so that order must stay. The tests
// change settings after the job exists and rely on the job seeing the change.
class ClassifyFileTest : public ::testing::Test {
protected:
    VirtualClock clock;
    CSimHidBus bus{clock};
    LoaderSettings settings{bus, clock};
    CSilentDownloadView view;
    CDownloadJob job{settings, view, {}};
    TempFolder dir;

    // A reader is in application mode unless the last argument says otherwise; the cases for a
    // reader that runs its bootloader pass false.
    ReaderInfo Reader(int nApp, int nBoot, int nOem, int nFs, bool bAppMode = true) {
        ReaderInfo info;
        info.m_nAppVersion = nApp;
        info.m_nBootVersion = nBoot;
        info.m_nOemId = nOem;
        info.m_nFileSystemVersion = nFs;
        info.m_bAppMode = bAppMode;
        return info;
    }
};

using S = DownloadStep;
const std::vector<S> kInstall = {STEP_SEND, STEP_AWAIT_INSTALL, STEP_REBOOT_WAIT, STEP_RECONNECT};
// This plan and the next hold the same steps; they differ in whether the wait for the reformat
// comes before or after the wait for the reboot.
const std::vector<S> kReformatFirst = {STEP_SEND, STEP_AWAIT_INSTALL, STEP_REFORMAT_WAIT,
                                       STEP_REBOOT_WAIT, STEP_RECONNECT};
const std::vector<S> kReformatAfter = {STEP_SEND, STEP_AWAIT_INSTALL, STEP_REBOOT_WAIT,
                                       STEP_REFORMAT_WAIT, STEP_RECONNECT};
// The install wait stands between two fixed reboot waits, and STEP_REBOOT_WAIT does not occur.
const std::vector<S> kFixed = {STEP_SEND,
                               STEP_AWAIT_INSTALL,
                               STEP_FIXED_REBOOT_WAIT,
                               STEP_FIXED_INSTALL_WAIT,
                               STEP_FIXED_REBOOT_WAIT,
                               STEP_RECONNECT};
// The one plan without a reboot or a reconnect: it ends once the file is stored.
const std::vector<S> kStore = {STEP_SEND, STEP_AWAIT_STORE};
const std::vector<S> kReboot = {STEP_SEND, STEP_EXPECT_REBOOT, STEP_REBOOT_WAIT, STEP_RECONNECT};
const std::vector<S> kBatch = {STEP_SEND, STEP_BATCH_REBOOT, STEP_REBOOT_WAIT, STEP_RECONNECT};

// Runs one job over pairs of file and reader. A refused file is checked by its status code, an
// accepted one also by its exact list of steps.
TEST_F(ClassifyFileTest, ChecksAndPlansByKindAndReader) {
    struct Case {
        const char* pszLabel;
        std::string strName;
        std::string strHeader;  // empty: a plain 100-byte file
        ReaderInfo reader;
        int nCode;  // RS_OK: accepted with the plan
        std::vector<S> plan;
    };
    const ReaderInfo fs15 = Reader(3000, 200, 5, 15);
    // Most cases come in pairs on either side of a limit. Version 2015 is refused and 2016
    // accepted; a file that needs bootloader 120 fails on 119 and passes on 120; file system 16 on
    // a reader with 15 adds a reformat, while 15 on 15 does not. A ".bdl" of OEM 5 passes on a
    // reader of OEM 0 only while that reader is in bootloader mode. Extensions match by exact
    // case, so APP.DL is merely stored and needs no header, whereas the M771040 prefix matches in
    // any case.
    const std::vector<Case> cases = {
        {"dl version 2015", "app.dl", "20150100051234", fs15, RS_VERSION_TOO_LOW, {}},
        {"dl version 2016", "app.dl", "20160100050015", fs15, RS_OK, kInstall},
        {"adl version 9999", "app.adl", "99990100050015", fs15, RS_OK, kInstall},
        {"mdl too low", "boot.mdl", "20000100050015", fs15, RS_VERSION_TOO_LOW, {}},
        {"dl needs bootloader 120 on 119",
         "app.dl",
         "30000120050015",
         Reader(3000, 119, 5, 15),
         RS_BOOTLOADER_TOO_OLD,
         {}},
        {"dl needs bootloader 120 on 120", "app.dl", "30000120050015", Reader(3000, 120, 5, 15),
         RS_OK, kInstall},
        {"dl OEM mismatch", "app.dl", "30000100070015", fs15, RS_DL_OEM_MISMATCH, {}},
        {"bdl OEM 5 on a bootloader reader of OEM 0", "boot.bdl", "30000100050015",
         Reader(0, 100, 0, 0, false), RS_OK, kInstall},
        {"bdl OEM 5 on an application reader of OEM 0",
         "boot.bdl",
         "30000100050015",
         Reader(3000, 100, 0, 0),
         RS_BDL_OEM_MISMATCH,
         {}},
        {"bdl OEM 5 on OEM 3",
         "boot.bdl",
         "30000100050015",
         Reader(3000, 100, 3, 0),
         RS_BDL_OEM_MISMATCH,
         {}},
        {"dl 2300 on app 2200: reformat before reboot", "app.dl", "23000100050015",
         Reader(2200, 200, 5, 15), RS_OK, kReformatFirst},
        {"dl 2300 on app 2400: later rules", "app.dl", "23000100050015", Reader(2400, 200, 5, 15),
         RS_OK, kInstall},
        {"dl M771040 lower case on app 3000", "m771040_app.dl", "30000100050015", fs15, RS_OK,
         kFixed},
        {"dl fs 20 on a reader without application", "app.dl", "30000100050020",
         Reader(0, 200, 5, 15, false), RS_OK, kReformatAfter},
        {"dl fs 15 on reader fs 15", "app.dl", "30000100050015", fs15, RS_OK, kInstall},
        {"dl fs 16 on reader fs 15", "app.dl", "30000100050016", fs15, RS_OK, kReformatAfter},
        {"rdl", "radio.rdl", "", fs15, RS_OK, kInstall},
        {"imf", "rules.imf", "", fs15, RS_OK, kReboot},
        {"kb", "keys.kb", "", fs15, RS_OK, kReboot},
        {"vtb", "cmds.vtb", "", fs15, RS_OK, kBatch},
        {"APP.DL is a plain file", "APP.DL", "", fs15, RS_OK, kStore},
        {"no dot", "readme", "", fs15, RS_OK, kStore},
        {"app.dl.bak", "app.dl.bak", "", fs15, RS_OK, kStore},
    };
    for (const Case& c : cases) {
        const std::string strPath = dir / c.strName;
        if (c.strHeader.empty()) {
            WriteFile(strPath, Pattern(100));
        } else {
            // The extension decides where the header is placed, so it is taken from the same name
            // that the job will classify.
            WriteFile(strPath, Firmware(std::string(FileExtension(c.strName)), c.strHeader));
        }
        // Must be set before the call, since the versions, OEM id and mode of the reader decide
        // the outcome.
        settings.m_readerInfo = c.reader;
        ReaderStatus status;
        // No plan has -1 steps, so a count that is never filled in shows up in the comparison
        // below.
        int nCount = -1;
        DownloadPlan plan;
        const bool bOk = job.ClassifyFile(status, strPath, c.strName, &nCount, &plan);
        EXPECT_EQ(status.m_nCode, c.nCode) << c.pszLabel;
        EXPECT_EQ(bOk, c.nCode == RS_OK) << c.pszLabel;
        if (bOk) {
            // Only the first m_nCount entries of m_steps belong to the plan, so the comparison
            // stops there.
            EXPECT_EQ(std::vector<S>(plan.m_steps, plan.m_steps + plan.m_nCount), c.plan)
                << c.pszLabel;
            EXPECT_EQ(nCount, plan.m_nCount) << c.pszLabel;
        }
    }
}

TEST_F(ClassifyFileTest, FirmwareFlagIsSetBeforeTheChecksAndOnlyForApplicationFirmware) {
    settings.m_readerInfo = Reader(3000, 200, 5, 15);
    // The ".bdl" and ".mdl" files carry firmware headers too, yet they must leave the flag alone.
    const std::vector<std::pair<std::string, bool>> cases = {
        {"a.adl", true}, {"a.dl", true}, {"a.bdl", false}, {"a.mdl", false}, {"a.rdl", false}};
    for (const auto& [strName, bSets] : cases) {
        // A version that fails the check: the flag stays set all the same.
        WriteFile(dir / strName, Firmware(std::string(FileExtension(strName)), "20000100050015"));
        // The settings are shared by all rounds; without this reset the true left by "a.dl" would
        // carry over to "a.bdl" and fail it.
        settings.m_bFirmwareDownloaded = false;
        ReaderStatus status;
        // The step count and the plan are optional outputs, so null is passed for both. The result
        // is ignored because the flag alone is under test.
        job.ClassifyFile(status, dir / strName, strName, nullptr, nullptr);
        EXPECT_EQ(settings.m_bFirmwareDownloaded, bSets) << strName;
    }
}

}  // namespace
