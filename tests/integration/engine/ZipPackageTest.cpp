// SPDX-License-Identifier: MIT
// Zip packages against the simulated reader: model folders, "order.txt", radio packages, step
// counts, the long reboot wait and the package folder's life from one package to the next.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

#include "core/engine/files/PackageFolder.h"
#include "integration/engine/EngineFixture.h"

using namespace enginetest;
namespace fs = std::filesystem;

namespace {

using ZipPackageTest = EngineTest;

// Members go in as b, then a, so a name-ordered result can't come from the order in the archive.
// One job run covers the path from unpacking through sending to the final text.
TEST_F(ZipPackageTest, TopLevelFilesGoInNameOrderAndTheOutcomeNamesThePackage) {
    auto zip = Package("pack.zip");
    zip->Add("b.img", "bee");
    zip->Add("a.img", "ay");
    zip->Write();
    EXPECT_EQ(Run(), RS_OK);
    EXPECT_EQ(FileNames(), (std::vector<std::string>{"a.img", "b.img"}));
    EXPECT_EQ(reader.File("b.img")->m_data, Bytes("bee"));
    // Each plain file takes two steps, so two files make 4.
    EXPECT_EQ(job.m_nStepCount, 4);
    EXPECT_EQ(view.downloaded, (std::vector<std::string>{"a.img", "b.img"}));
    EXPECT_EQ(view.strResult, "The .zip file was successfully downloaded.");
    // The package folder is the job's own, and stays behind until the next package.
    EXPECT_EQ(job.PackageFolder().rfind(cache / "pellorin/plr/run-", 0), 0u);
    EXPECT_TRUE(fs::exists(job.PackageFolder() + "a.img"));
}

// Family 'C' takes the files of vt2 and family 'D' those of vt3. A file in the reader's own model
// folder replaces the top-level file of the same name, so "top" goes out for neither family.
TEST_F(ZipPackageTest, TheReadersModelFolderIsLiftedUpAndTheOtherNeverSent) {
    for (const char cFamily : {'C', 'D'}) {
        reader.ClearRecords();
        reader.Configure([cFamily](SimReaderConfig& c) { c.m_identity.m_cFamily = cFamily; });
        auto zip = Package("models.zip");
        // One member is written with a backslash and the next with a slash. Both have to be read
        // as a folder and a file, or the model folder would not be found for one of the families.
        zip->Add("vt2\\app.img", "second");
        zip->Add("vt3/app.img", "third");
        zip->Add("app.img", "top");
        zip->Add("vt2/only2.img", "2");
        zip->Write();
        EXPECT_EQ(Run(), RS_OK) << cFamily;
        const bool bSecond = cFamily == 'D';
        EXPECT_EQ(reader.File("app.img")->m_data, Bytes(bSecond ? "third" : "second")) << cFamily;
        // only2.img exists in vt2 alone. Its absence for 'D' shows that the other model's folder
        // is skipped as a whole, not just where names clash.
        const std::vector<std::string> expected =
            bSecond ? std::vector<std::string>{"app.img"}
                    : std::vector<std::string>{"app.img", "only2.img"};
        EXPECT_EQ(FileNames(), expected) << cFamily;
    }
}

// The steps of the whole package are counted, and its firmware checked, before the first file goes
// out. a.img sorts before b.dl, so a check made only at each file's turn would already have sent
// it.
TEST_F(ZipPackageTest, ACheckFailingInTheCountSendsNothing) {
    auto zip = Package("pack.zip");
    zip->Add("a.img", "sent first if counting came later");
    zip->Add("b.dl", Firmware(".dl", "20150000050016"));
    zip->Write();
    EXPECT_EQ(Run(), RS_VERSION_TOO_LOW);
    EXPECT_EQ(LettersAfterConnect(), "");
    EXPECT_EQ(view.strResult, "The .zip file was not downloaded.");
    EXPECT_TRUE(settings.m_bFirmwareDownloaded);  // set by the count
}

TEST_F(ZipPackageTest, OrderFileChoosesAndOrdersTheFiles) {
    auto zip = Package("pack.zip");
    zip->Add("a.img", "a");
    zip->Add("b.img", "b");
    zip->Add("c.img", "c");
    zip->Add("sub/d.img", "d");
    // The lines mix CR LF with LF endings, and the last one reaches with a backslash a member that
    // was added with a slash. Neither may keep a line from finding its file.
    zip->Add("order.txt", "b.img\r\na.img\nsub\\d.img\n");
    zip->Write();
    EXPECT_EQ(Run(), RS_OK);
    // c.img is not listed, so not sent, but it counts: 3 top-level files of 2 steps (the order
    // file itself is taken off again; a subfolder's file is not counted).
    EXPECT_EQ(FileNames(), (std::vector<std::string>{"b.img", "a.img", "sub\\d.img"}));
    EXPECT_EQ(reader.File("sub\\d.img")->m_data, Bytes("d"));
    EXPECT_EQ(job.m_nStepCount, 6);
}

// Each case pairs the members with the exact sequence the reader must receive. Where two members
// differ only in case, the name alone does not prove which was sent, so each case gives them
// different contents.
TEST_F(ZipPackageTest, NamesFromOtherSystemsMatchWithoutRegardToCase) {
    struct Case {
        std::string strLabel;
        // Picks the model folder: 'C' reads vt2 and 'D' reads vt3, in whatever case the archive
        // spells them.
        char cFamily;
        std::vector<std::pair<std::string, std::string>> members;
        std::vector<std::pair<std::string, std::string>> sent;  // name and contents, in order
    };
    const std::vector<Case> cases = {
        {"upper-case order file",
         'C',
         {{"a.img", "a"}, {"b.img", "b"}, {"c.img", "c"}, {"ORDER.TXT", "b.img\na.img\n"}},
         {{"b.img", "b"}, {"a.img", "a"}}},
        {"upper-case second family folder",
         'D',
         {{"app.img", "top"}, {"VT3/app.img", "third"}, {"Vt2/app.img", "second"}},
         {{"app.img", "third"}}},
        {"mixed-case first family folder",
         'C',
         {{"app.img", "top"}, {"VT3/app.img", "third"}, {"Vt2/app.img", "second"}},
         {{"app.img", "second"}}},
        // The line names the file as written; the member may carry another case.
        {"order lines in another case",
         'C',
         {{"a.img", "a"}, {"Sub/B.img", "b"}, {"order.txt", "A.IMG\nsub\\b.img\n"}},
         {{"A.IMG", "a"}, {"sub\\b.img", "b"}}},
        {"an order line matching exactly wins",
         'C',
         {{"a.img", "lower"}, {"A.img", "upper"}, {"order.txt", "A.img\n"}},
         {{"A.img", "upper"}}},
        // The model folder's file replaces the top-level one whatever their cases.
        {"model folder file in another case",
         'C',
         {{"App.img", "top"}, {"vt2/app.img", "second"}, {"b.img", "b"}},
         {{"app.img", "second"}, {"b.img", "b"}}},
        // Directory order ignores case, letters folded to upper case as the platform lists them.
        {"case-folded order",
         'C',
         {{"B.img", "B"}, {"a.img", "a"}, {"_c.img", "_"}, {"C.img", "C"}, {"A.img", "A"}},
         {{"A.img", "A"}, {"a.img", "a"}, {"B.img", "B"}, {"C.img", "C"}, {"_c.img", "_"}}},
    };
    for (const Case& c : cases) {
        reader.ClearRecords();
        reader.Configure([&c](SimReaderConfig& cfg) { cfg.m_identity.m_cFamily = c.cFamily; });
        auto zip = Package("pack.zip");
        for (const auto& [strName, strData] : c.members) {
            zip->Add(strName, strData);
        }
        zip->Write();
        EXPECT_EQ(Run(), RS_OK) << c.strLabel;
        std::vector<std::pair<std::string, std::string>> sent;
        // All records are walked in the order received, rather than looked up by name, so that one
        // comparison covers order, spelling, contents and any file too many.
        for (const SimFileRecord& f : reader.Files()) {
            sent.emplace_back(f.m_strName, std::string(f.m_data.begin(), f.m_data.end()));
        }
        EXPECT_EQ(sent, c.sent) << c.strLabel;
    }
}

// The order file must not change the count. With it there are three top-level files, 6 steps, and
// its own 2 are taken off again, which leaves the same 4 as without it.
TEST_F(ZipPackageTest, StepCountsOfTwoPlainFilesAndTheOverallBarEndsFull) {
    for (const bool bOrder : {false, true}) {
        // Without this, a second round that reported no progress would still find the first
        // round's 100 at the end of the list and pass.
        view.overall.clear();
        auto zip = Package("pack.zip");
        zip->Add("a.img", "a");
        zip->Add("b.img", "b");
        if (bOrder) {
            zip->Add("order.txt", "a.img\nb.img\n");
        }
        zip->Write();
        EXPECT_EQ(Run(), RS_OK);
        EXPECT_EQ(job.m_nStepCount, 4) << bOrder;
        // The steps done must meet the count exactly, as the overall bar is only full when both
        // agree.
        EXPECT_EQ(job.m_nStepsDone, 4) << bOrder;
        EXPECT_EQ(view.overall.back(), 100) << bOrder;
    }
}

// Two kinds of bad line end in the same code and differ in what was sent before. A line inside the
// folder that names no file fails at its turn, after the files ahead of it; a line that leads out
// of the folder stops the package before its first file.
TEST_F(ZipPackageTest, OrderFileLinesThatFailOrLeaveTheFolder) {
    struct Case {
        std::string strOrder;
        int nCode;
        std::vector<std::string> sent;
    };
    const std::vector<Case> cases = {
        // An empty line names the folder itself, which is no file: the files before it stay.
        {"a.img\n\nb.img\n", RS_FILE_OPEN_FAILED, {"a.img"}},
        {"a.img\nmissing.img\n", RS_FILE_OPEN_FAILED, {"a.img"}},
        // Lines that leave the package folder fail the package before anything is sent.
        {"a.img\n../plr/a.img\n", RS_FILE_OPEN_FAILED, {}},
        {"a.img\n..\\x\n", RS_FILE_OPEN_FAILED, {}},
        {"a.img\n/etc/hostname\n", RS_FILE_OPEN_FAILED, {}},
    };
    for (const Case& c : cases) {
        reader.ClearRecords();
        auto zip = Package("pack.zip");
        zip->Add("a.img", "a");
        zip->Add("b.img", "b");
        zip->Add("order.txt", c.strOrder);
        zip->Write();
        EXPECT_EQ(Run(), c.nCode) << c.strOrder;
        // The list of sent files is what tells the two kinds apart, since the code is the same for
        // each case.
        EXPECT_EQ(FileNames(), c.sent) << c.strOrder;
    }
    // The refused line is reported with its control characters written out.
    auto zip = Package("pack.zip");
    zip->Add("a.img", "a");
    // The leading slash makes the line an absolute path, so it is refused. The escape byte in it
    // must come back as the four characters \x1B, so that printing the message cannot act on a
    // terminal.
    zip->Add("order.txt", "/\x1b]0;x\n");
    zip->Write();
    EXPECT_EQ(Run(), RS_FILE_OPEN_FAILED);
    EXPECT_STREQ(job.FinalStatus().m_szText, "/\\x1B]0;x");
}

// The reader is asked for its chip once, and the answer chooses one file of the package. BC4 takes
// an M771073 file and BC2 the N552084 one. XY4 ends in the same digit as BC4 and is still refused,
// so the last digit alone does not decide.
TEST_F(ZipPackageTest, RadioPackageSendsTheFileOfTheReadersChip) {
    struct Case {
        std::string strChip;
        int nCode;
        std::vector<std::string> ends;  // end commands received
    };
    const std::vector<Case> cases = {
        {"BC4", RS_OK, {"4"}},
        {"BC2", RS_OK, {"4"}},
        {"BC3", RS_UNSUPPORTED_FILE_TYPE, {}},
        {"XY4", RS_UNSUPPORTED_FILE_TYPE, {}},
    };
    for (const Case& c : cases) {
        reader.ClearRecords();
        reader.Configure([&c](SimReaderConfig& cfg) { cfg.m_strRadioChip = c.strChip; });
        auto zip = Package("M771062x.zip");
        // The b file is added before the a file, so the choice of "chip4 a" shows name order and
        // not archive order.
        zip->Add("M771073b.rdl", "chip4 b");
        zip->Add("M771073a.rdl", "chip4 a");
        zip->Add("N552084.rdl", "chip2");
        zip->Add("note.img", "never sent");
        zip->Write();
        EXPECT_EQ(Run(), c.nCode) << c.strChip;
        EXPECT_EQ(FileNames(), c.ends) << c.strChip;
        // The query must go out exactly once, also for the chips that end in a refusal, because
        // the refusal rests on its answer.
        const auto query = CommandsOf(':');
        ASSERT_EQ(query.size(), 1u);
        EXPECT_EQ(query[0].m_payload, std::vector<std::uint8_t>{0x11});
        if (c.nCode == RS_OK) {
            // The first matching file in name order.
            EXPECT_EQ(reader.Files()[0].m_data, Bytes(c.strChip == "BC4" ? "chip4 a" : "chip2"));
            // Three radio files at 4 steps and one image at 2 make 14, halved to 7, although a
            // single file is sent.
            EXPECT_EQ(job.m_nStepCount, (3 * 4 + 2) / 2);  // halved count of all files
        }
    }
}

// The long wait hangs on the package's name, here given in lower case to show that case does not
// matter. That package comes last in the list, so the flag checked after the loop is the one it
// set.
TEST_F(ZipPackageTest, PackageNamedM771051WaitsLongerForReboots) {
    for (const char* pszName : {"pack.zip", "m771051x.zip"}) {
        reader.ClearRecords();
        auto zip = Package(pszName);
        zip->Add("keys.kb", "keyboard");
        zip->Write();
        ASSERT_EQ(Run(), RS_OK) << pszName;
        // Measures from the keyboard file's end command, '8', to the last 0x05, which opens the
        // link again after the reboot. Connecting at the start of the run may send 0x05 too, hence
        // back() and not front().
        const std::int64_t nGap =
            CommandsOf(0x05).back().m_nTimeMs - CommandsOf('8').back().m_nTimeMs;
        const std::int64_t nWait = std::string(pszName) == "pack.zip" ? 20000 : 30000;
        EXPECT_GE(nGap, nWait) << pszName;
        EXPECT_LT(nGap, nWait + 1000) << pszName;
    }
    EXPECT_TRUE(job.m_bLongRebootWait);  // kept until the next package
}

TEST_F(ZipPackageTest, PackageFilesGoToABootloaderAndFirmwareBringsFactoryDefaults) {
    reader.Configure([](SimReaderConfig& c) { c.m_identity.m_cMode = 'B'; });
    auto zip = Package("pack.zip");
    zip->Add("a.adl", Firmware(".adl", "21000000050016"));
    // Sent by itself, a .kb file is refused in this mode with RS_BOOTLOADER_FILE_ONLY, and it
    // brings no factory defaults. Inside a package with firmware it is sent, and "JW" follows it
    // as well.
    zip->Add("b.kb", "keys");
    zip->Write();
    EXPECT_EQ(Run(), RS_OK);
    EXPECT_EQ(FileNames(), (std::vector<std::string>{"3", "8"}));
    // Each file that reconnects is followed by the factory defaults (a bootloader: no 'W' in the
    // reopen's handshake).
    EXPECT_EQ(LettersAfterConnect(), "123\x05PPPIJW128\x05PPPIJW");
}

// Both packages go through the fixture's one job and so through the same package folder. The first
// leaves nested folders, both model folders and a top-level file, so clearing has to reach every
// level.
TEST_F(ZipPackageTest, WhatTheLastPackageLeftGoesBeforeTheNext) {
    auto first = Package("first.zip");
    first->Add("docs/deep/readme.txt", "left behind");
    first->Add("vt2/app.img", "model");
    first->Add("vt3/app.img", "other model");
    first->Add("old.img", "old");
    first->Write();
    EXPECT_EQ(Run(), RS_OK);  // a subfolder's files are not sent

    auto second = Package("second.zip");
    second->Add("a.img", "a");
    second->Write();
    reader.ClearRecords();
    EXPECT_EQ(Run(), RS_OK);
    EXPECT_EQ(FileNames(), std::vector<std::string>{"a.img"});
    std::vector<std::string> left;
    // The walk lists directories as well as files, so even an empty folder left from the first
    // package would show up in the comparison.
    for (const auto& entry : fs::recursive_directory_iterator(job.PackageFolder())) {
        left.push_back(entry.path().filename());
    }
    EXPECT_EQ(left, std::vector<std::string>{"a.img"});
}

TEST_F(ZipPackageTest, APackageFolderThatCannotBeMadeIsNamedInEveryLanguage) {
    // A home folder of a usual length: the folder text then no longer fits 200 characters.
    RecordingView ownView;
    // The fixture's job has a shorter cache path, so this test needs a job of its own. It shares
    // the settings, and with them the chosen package and the link.
    CDownloadJob ownJob(settings, ownView, cache / "home/firstname.lastname/.cache/pellorin/");
    auto zip = Package("pack.zip");
    zip->Add("a.img", "a");
    zip->Write();
    ownJob.OnStartDownload();
    ASSERT_EQ(ownJob.FinalStatus().m_nCode, RS_OK);
    // The folder's text ends in a slash. It has to be stripped before parent_path() is taken
    // below, because parent_path() of "run/x/" is "run/x" and not "run".
    const std::string strFolder = ownJob.PackageFolder();
    // Someone removed the run's folder while it was held: its package folder cannot be made.
    // The wizard's second package of the session then shows the message with the folder.
    fs::remove_all(fs::path(WithoutSlash(strFolder)).parent_path());
    reader.ClearRecords();
    // A command-line run shows no message box, so the failure message would never reach the view
    // with this flag set.
    settings.m_bCommandLine = false;
    ownJob.OnStartDownload();
    EXPECT_EQ(ownJob.FinalStatus().m_nCode, RS_BAD_ZIP_SUBFOLDER);
    EXPECT_EQ(FileNames(), std::vector<std::string>{});
    EXPECT_EQ(ownJob.FinalStatus().m_szText, strFolder);
    EXPECT_EQ(ownView.failureMessages,
              std::vector<std::string>{std::string(CatalogText(73)) + strFolder});
    // The message is built from the stored status each time it is asked for, so the same failed
    // run can be checked in several languages without running again.
    for (const Language language : {Language::German, Language::Japanese}) {
        SetCurrentLanguage(language);
        EXPECT_EQ(FormatFinalMessage(ownJob.FinalStatus()),
                  std::string(CatalogText(73)) + strFolder);
    }
    // The language is set by a free function and not held by the job, and other tests compare
    // English texts.
    SetCurrentLanguage(Language::English);
}

TEST_F(ZipPackageTest, UnsafeOrBrokenArchivesAreRefusedWithNothingSent) {
    // Lies beside the archives, outside the package folder. The absolute member names this very
    // path and the symlink points to it, so its existence would show that unpacking wrote outside.
    const std::string strOutside = files / "outside.img";
    const std::vector<std::pair<std::string, std::function<void(ZipBuilder&)>>> cases = {
        {"dot-dot", [](ZipBuilder& z) { z.Add("../outside.img", "x"); }},
        {"dot-dot backslash", [](ZipBuilder& z) { z.Add("vt2\\..\\..\\outside.img", "x"); }},
        {"absolute", [&](ZipBuilder& z) { z.Add(strOutside, "x"); }},
        {"symlink", [&](ZipBuilder& z) { z.AddSymlink("link.img", strOutside); }},
        {"encrypted", [](ZipBuilder& z) { z.AddEncrypted("secret.img", "hidden"); }},
    };
    for (const auto& [strLabel, fnAdd] : cases) {
        reader.ClearRecords();
        auto zip = Package("bad.zip");
        // A harmless member comes first in every archive. It must not be sent either: one refused
        // member fails the package as a whole.
        zip->Add("a.img", "a");
        fnAdd(*zip);
        zip->Write();
        EXPECT_EQ(Run(), RS_UNZIP_FAILED) << strLabel;
        EXPECT_EQ(LettersAfterConnect(), "") << strLabel;
        EXPECT_FALSE(fs::exists(strOutside)) << strLabel;
        EXPECT_FALSE(fs::is_symlink(job.PackageFolder() + "link.img")) << strLabel;
    }

    // Corrupt bytes: a member's data changed after the archive was written.
    auto zip = Package("corrupt.zip");
    zip->Add("a.img", Pattern(5000));
    zip->Write();
    auto bytes = ReadAll(files / "corrupt.zip");
    // A zip member's local header takes 30 bytes and the name a.img 5, so byte 100 falls in the
    // member's data unless a long extra field follows. Flipping all bits changes the byte whatever
    // it was.
    bytes[100] ^= 0xFF;
    WriteFile(files / "corrupt.zip", bytes);
    reader.ClearRecords();
    EXPECT_EQ(Run(), RS_UNZIP_FAILED);
    EXPECT_EQ(LettersAfterConnect(), "");

    // The text begins with the signature of a zip's local header, so a look at the first four
    // bytes alone would take it for an archive.
    WriteFile(files / "corrupt.zip", Bytes("PK\x03\x04 this is no archive"));
    reader.ClearRecords();
    EXPECT_EQ(Run(), RS_UNZIP_FAILED);
    EXPECT_EQ(FormatFinalMessage(job.FinalStatus()),
              "Unable to unzip the file to a temporary directory.");
}

// Only the ending of the last path component counts, in any case. A folder called archive.zip does
// not make its note.txt a package, and neither does a ".zip" in the middle of a name.
TEST_F(ZipPackageTest, APackageIsAFileWhoseOwnNameEndsInZip) {
    struct Case {
        std::string strPath;  // below the test's folder
        bool bPackage;
        std::vector<std::string> sent;
    };
    const std::vector<Case> cases = {
        {"pack.zip", true, {"a.img"}},
        {"PACK.Zip", true, {"a.img"}},
        {"archive.zip/note.txt", false, {"note.txt"}},
        {"pack.zip.img", false, {"pack.zip.img"}},
    };
    for (const Case& c : cases) {
        reader.ClearRecords();
        const std::string strName = fs::path(c.strPath).filename();
        if (c.bPackage) {
            auto zip = Package(c.strPath);
            zip->Add("a.img", "a");
            zip->Write();
        } else {
            UseFile(c.strPath, Bytes("plain"));
        }
        // Cases with a folder in their path need the bare file name here, since that is the name
        // expected at the reader.
        settings.m_strFileName = strName;
        EXPECT_EQ(Run(), RS_OK) << c.strPath;
        EXPECT_EQ(FileNames(), c.sent) << c.strPath;
        EXPECT_EQ(view.strResult, c.bPackage ? "The .zip file was successfully downloaded."
                                             : "The file was successfully downloaded.")
            << c.strPath;
    }
}

TEST_F(ZipPackageTest, APackageThatIsNoRegularFileFailsWithoutWaiting) {
    struct Case {
        std::string strName;
        int nCode;
    };
    // Nobody ever writes to the pipes: opening one for reading must not wait for a writer.
    const std::vector<Case> cases = {
        {"pipe.zip", RS_UNZIP_FAILED},
        {"folder.zip", RS_UNZIP_FAILED},
        {"missing.zip", RS_UNZIP_FAILED},
        {"pipe.img", RS_FILE_OPEN_FAILED},
    };
    // A failure stops the test here on purpose. Without the pipe the run would end as for a
    // missing file, with the same code, and the case would prove nothing.
    ASSERT_EQ(::mkfifo((files / "pipe.zip").c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo((files / "pipe.img").c_str(), 0600), 0);
    fs::create_directory(files / "folder.zip");
    for (const Case& c : cases) {
        reader.ClearRecords();
        // Only points the settings at the path. UseFile() would write a file there first.
        UsePath(files / c.strName, c.strName);
        EXPECT_EQ(Run(), c.nCode) << c.strName;
        EXPECT_EQ(LettersAfterConnect(), "") << c.strName;
    }
}

class ZipTempFolderTest : public EngineTest {};

// The job's end of life removes its folder, whatever the outcome of the run. Each case therefore
// builds a job in an inner block, notes its folder while it lives and looks for it once the block
// is left.
TEST_F(ZipTempFolderTest, TheJobsFolderGoesWithTheJobAfterSuccessFailureOrCancel) {
    struct Case {
        std::string strLabel;
        std::string strMember;
        std::vector<std::uint8_t> member;
        bool bCancel;
        int nCode;
    };
    const std::vector<Case> cases = {
        {"success", "a.img", Bytes("plain"), false, RS_OK},
        {"failure", "a.dl", Firmware(".dl", "20150000050016"), false, RS_VERSION_TOO_LOW},
        {"cancel", "a.img", Pattern(5000), true, RS_CANCELLED},
    };
    for (const Case& c : cases) {
        auto zip = Package("pack.zip");
        zip->Add(c.strMember, c.member);
        zip->Write();
        std::string strFolder;
        {
            // Declared before the job that is given it, so that it is destroyed after the job.
            RecordingView ownView;
            CDownloadJob ownJob(settings, ownView, cache / "pellorin/");
            ownView.onPump = [&] {
                if (c.bCancel) {
                    ownJob.Cancel();
                }
            };
            ownJob.OnStartDownload();
            EXPECT_EQ(ownJob.FinalStatus().m_nCode, c.nCode) << c.strLabel;
            strFolder = ownJob.PackageFolder();
            // The member must be on disk at this point in all three cases, cancel included.
            // Otherwise the check after the block would pass without anything having been removed.
            EXPECT_TRUE(fs::exists(strFolder + c.strMember)) << c.strLabel;
            // The link belongs to the settings, which outlive this job, so it is closed by hand
            // and the next case's job starts without an open one.
            settings.m_link.Close(false);
        }
        EXPECT_FALSE(fs::exists(strFolder)) << c.strLabel;
        // The plr folder itself stays, as is_empty() throws for a path that does not exist. The
        // fixture's own job is not run in this test and so leaves no folder of its own here.
        EXPECT_TRUE(fs::is_empty(cache / "pellorin/plr")) << c.strLabel;
    }
}

TEST_F(ZipTempFolderTest, TemporaryFolderMustBeOursAndNoLink) {
    auto zip = Package("pack.zip");
    zip->Add("a.img", "a");
    zip->Write();

    fs::create_directory(files / "elsewhere");
    // Must come before the first run, which would make cache/pellorin a real folder, and creating
    // the link would then throw.
    fs::create_directory_symlink(files / "elsewhere", cache / "pellorin");
    EXPECT_EQ(Run(), RS_TEMP_DIR_UNAVAILABLE);
    EXPECT_EQ(LettersAfterConnect(), "");
    // The refusal has to come before anything is created through the link, so its target stays
    // empty.
    EXPECT_TRUE(fs::is_empty(files / "elsewhere"));

    CDownloadJob noFolder(settings, view, {});
    noFolder.OnStartDownload();
    EXPECT_EQ(noFolder.FinalStatus().m_nCode, RS_TEMP_DIR_UNAVAILABLE);
}

}  // namespace
