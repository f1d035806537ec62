// SPDX-License-Identifier: MIT
// The plan of a download against the simulated reader, then the download itself: the plan
// sends only the opening's commands (and the radio chip query), and the run then sends exactly
// the commands the plan said, at the times it said, and ends with its code. The report shows
// what happened to each file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>

#include "core/engine/plan/Planner.h"
#include "core/link/IdentityText.h"
#include "integration/engine/EngineFixture.h"

using namespace enginetest;

namespace {

// Firmware headers: version, minimum bootloader version, OEM ID, file-system version.
constexpr char kApp[] = "21000000050016";

class PlanTest : public EngineTest {
protected:
    PlanTest() {
        // A rebooting reader is off the bus until it answers again; the terminal run's removal
        // watch then marks the link closed, so the reconnect opens it anew.
        adapter.SetReplugAtOnce(false);
        // The fixture calls this at each progress report. Service must come first: it brings the
        // bus up to date with a rebooting reader, and only then does IsPlugged tell whether the
        // reader has gone. A test that sets its own onPump replaces this removal watch.
        onPump = [this] {
            adapter.Service();
            if (settings.m_link.m_bWaiting && !bus.IsPlugged(CSimHidAdapter::kDefaultPath)) {
                ReaderStatus status;
                settings.m_link.MarkClosed(status, false);
            }
        };
    }

    // The reader's own times, as the simulated reader is configured.
    ReaderTimes SimTimes() const {
        // Read at every call, so delays that a test configured beforehand enter the plan too.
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

    // The commands the reader took since its records were cleared, timed from nStartMs.
    std::vector<PlannedCommand> TakenCommands(std::int64_t nStartMs) const {
        std::vector<PlannedCommand> commands;
        for (const SimCommandRecord& c : reader.Commands()) {
            if (c.m_bHandled) {
                commands.push_back({c.m_nCommand, c.m_payload, c.m_nTimeMs - nStartMs});
            }
        }
        return commands;
    }

    static std::string Letters(const std::vector<PlannedCommand>& commands) {
        std::string strLetters;
        for (const PlannedCommand& c : commands) {
            strLetters.push_back(static_cast<char>(c.nCommand));
        }
        return strLetters;
    }

    // Plans, then runs the same download: the plan reached the reader only with strOpening,
    // and the run took the plan's commands at the plan's times, ended with the plan's code and
    // took the plan's expected time.
    PlanReport ExpectRunFollowsPlan(const std::string& strOpening = kConnectLetters) {
        const PlanReport plan = Plan();
        EXPECT_EQ(reader.CommandLetters(), strOpening) << "the plan sent more";
        EXPECT_TRUE(reader.Files().empty());

        reader.ClearRecords();
        const std::int64_t nStartMs = clock.NowMs();
        const int nCode = Run();
        const std::int64_t nRunMs = clock.NowMs() - nStartMs;

        EXPECT_EQ(plan.nCode, nCode);
        const std::vector<PlannedCommand> taken = TakenCommands(nStartMs);
        EXPECT_EQ(Letters(plan.commands), Letters(taken));
        EXPECT_EQ(plan.commands, taken);
        EXPECT_EQ(plan.total.nExpectedMs, nRunMs);
        EXPECT_LE(plan.total.nExpectedMs, plan.total.nLongestMs);
        return plan;
    }

public:
    using EngineTest::Package;
    using EngineTest::reader;
    using EngineTest::settings;
    using EngineTest::UseFile;

    // The handshake's identity answer differs from the job's query that follows: the first 'I'
    // of the plan's and of the run's opening answers with the mode letter cFirst, every other
    // 'I' with cLater.
    void AnswerTheHandshakeAs(char cFirst, char cLater) {
        reader.Configure([cFirst](SimReaderConfig& c) { c.m_identity.m_cMode = cFirst; });
        // The reader calls a copy of the listener each time: the count lives in the test.
        reader.SetCommandListener(
            [this, cFirst, cLater](const SimCommandRecord& command, const SimFileRecord*) {
                if (command.m_nCommand == 'I') {
                    const char cNext = ++m_nIdentityAnswers == 2 ? cFirst : cLater;
                    reader.Configure([cNext](SimReaderConfig& c) { c.m_identity.m_cMode = cNext; });
                }
            });
    }

protected:
    int m_nIdentityAnswers = 0;

    static std::vector<std::string> SentNames(const PlanReport& report) {
        std::vector<std::string> names;
        for (const PlannedFile& file : report.files) {
            if (file.bSent) {
                names.push_back(file.strName);
            }
        }
        return names;
    }
};

// One download, planned and then run.
struct DiffCase {
    const char* pszName;
    std::function<void(PlanTest&)> setup;
    int nCode;
    std::string strOpening = kConnectLetters;
};

class PlanRunDifference : public PlanTest, public ::testing::WithParamInterface<DiffCase> {};

TEST_P(PlanRunDifference, TheRunSendsWhatThePlanSaidAtItsTimesAndEndsWithItsCode) {
    const DiffCase& c = GetParam();
    c.setup(*this);
    const PlanReport plan = ExpectRunFollowsPlan(c.strOpening);
    EXPECT_EQ(plan.nCode, c.nCode);
}

DiffCase Single(const char* pszCase, std::string strFile, std::vector<std::uint8_t> data,
                int nCode) {
    return {pszCase, [strFile, data](PlanTest& t) { t.UseFile(strFile, data); }, nCode};
}

// The reader changed before the plan: fnEdit on its configuration.
DiffCase OnReader(DiffCase c, std::function<void(SimReaderConfig&)> fnEdit) {
    c.setup = [fnEdit, then = std::move(c.setup)](PlanTest& t) {
        t.reader.Configure(fnEdit);
        then(t);
    };
    return c;
}

// The run skips firmware that the reader already runs.
DiffCase SkippingCurrent(DiffCase c) {
    c.setup = [then = std::move(c.setup)](PlanTest& t) {
        t.settings.m_bSkipCurrent = true;
        then(t);
    };
    return c;
}

// A package of these members (path, bytes).
DiffCase Zip(const char* pszCase, std::string strZip,
             std::vector<std::pair<std::string, std::vector<std::uint8_t>>> members, int nCode,
             std::string strOpening = kConnectLetters) {
    return {pszCase,
            [strZip, members](PlanTest& t) {
                auto zip = t.Package(strZip);
                for (const auto& [strMember, data] : members) {
                    zip->Add(strMember, data);
                }
                zip->Write();
            },
            nCode, std::move(strOpening)};
}

// A batch line whose command carries nData bytes after its letter.
std::string LongBatchLine(std::size_t nData) {
    return "P" + std::string(nData, 'a') + "\n";
}

// A plain file name of nLength bytes.
std::string NameOfLength(std::size_t nLength) {
    return std::string(nLength - 4, 'n') + ".img";
}

const std::vector<std::uint8_t> kLogo = Pattern(700);
// Two top-level files and the model folders' files.
const std::vector<std::pair<std::string, std::vector<std::uint8_t>>> kModelPackage = {
    {"vt2/app.adl", Firmware(".adl", kApp)},
    {"vt3/app.adl", Firmware(".adl", "22000000050016")},
    {"vt2/only2.img", Bytes("2")},
    {"b.img", Bytes("top")}};
const std::vector<std::pair<std::string, std::vector<std::uint8_t>>> kRadioPackage = {
    {"N5520841.rdl", Pattern(900, 1)}, {"M7710731.rdl", Pattern(1900, 2)}};

INSTANTIATE_TEST_SUITE_P(
    Cases, PlanRunDifference,
    ::testing::Values(
        // Every kind of file.
        Single("adl", "app.adl", Firmware(".adl", kApp, 5000), RS_OK),
        Single("dl_reformat_after_reboot", "app.dl", Firmware(".dl", "21000100050020"), RS_OK),
        OnReader(Single("dl_reformat_before_reboot", "app.dl", Firmware(".dl", kApp), RS_OK),
                 [](SimReaderConfig& c) { c.m_identity.m_nAppVersion = 2300; }),
        Single("dl_fixed_waits", "M771040x.dl", Firmware(".dl", "21000100050016"), RS_OK),
        Single("bdl", "boot.bdl", Firmware(".bdl", "21000100050016"), RS_OK),
        Single("mdl", "radio.mdl", Firmware(".mdl", kApp), RS_OK),
        Single("imf", "rules.imf", Pattern(700), RS_OK),
        Single("kb", "keys.kb", Pattern(50), RS_OK),
        Single("rdl", "radio.rdl", Pattern(1000), RS_OK),
        Single("img", "logo.img", Pattern(250000), RS_OK),
        Single("vtb", "cmds.vtb", Bytes("W\n;note\nJ%01\nZ5\n"), RS_OK),
        // Refused by the file rules before anything is sent.
        Single("dl_too_old", "old.dl", Firmware(".dl", "20150000050016"), RS_VERSION_TOO_LOW),
        Single("dl_needs_newer_bootloader", "app.dl", Firmware(".dl", "21000130050016"),
               RS_BOOTLOADER_TOO_OLD),
        Single("dl_other_oem", "app.dl", Firmware(".dl", "21000000060016"), RS_DL_OEM_MISMATCH),
        Single("bdl_other_oem", "boot.bdl", Firmware(".bdl", "21000000060016"),
               RS_BDL_OEM_MISMATCH),
        Single("img_empty", "empty.img", {}, RS_BAD_FILE_SIZE),
        // A name that the end command cannot carry, and the longest one it can.
        Single("img_name_of_247_bytes", NameOfLength(247), Pattern(300), RS_BAD_BUFFER_SIZE),
        Single("img_name_of_246_bytes", NameOfLength(246), Pattern(300), RS_OK),
        // Batch files with a refusal at each place: the lines before it reach the reader.
        Single("vtb_refused_first", "b.vtb", Bytes("x1\nW\nJ\n"), RS_UNSUPPORTED_COMMAND),
        Single("vtb_refused_after_valid_lines", "b.vtb", Bytes("W\nJ\nx1\n"),
               RS_UNSUPPORTED_COMMAND),
        Single("vtb_refused_between", "b.vtb", Bytes("W\nx1\nJ\nZ\n"), RS_UNSUPPORTED_COMMAND),
        Single("vtb_reboot_then_refused", "b.vtb", Bytes("Z5\nW\nx\n"), RS_UNSUPPORTED_COMMAND),
        Single("vtb_of_comments", "b.vtb", Bytes(";only\n;notes\n"), RS_DOWNLOAD_FAILED),
        Single("vtb_line_of_249_data_bytes", "b.vtb", Bytes("W\n" + LongBatchLine(249) + "J\n"),
               RS_BAD_BUFFER_SIZE),
        Single("vtb_line_of_247_data_bytes", "b.vtb", Bytes("W\n" + LongBatchLine(247) + "J\n"),
               RS_OK),
        // A reader that does not answer the probe gets commands in raw form, which hold more.
        OnReader(Single("vtb_raw_line_of_249_data_bytes", "b.vtb", Bytes(LongBatchLine(249)),
                        RS_OK),
                 [](SimReaderConfig& c) { c.m_bAnswerProbe = false; }),
        // The reader's mode: a bootloader takes firmware only. The handshake's identity answer
        // judges the mode, the job's own query the firmware checks.
        OnReader(Single("kb_in_the_bootloader", "keys.kb", Pattern(50), RS_BOOTLOADER_FILE_ONLY),
                 [](SimReaderConfig& c) { c.m_identity.m_cMode = 'B'; }),
        OnReader(Single("dl_in_the_bootloader", "app.dl", Firmware(".dl", kApp), RS_OK),
                 [](SimReaderConfig& c) { c.m_identity.m_cMode = 'B'; }),
        DiffCase{"kb_handshake_application_query_bootloader",
                 [](PlanTest& t) {
                     t.AnswerTheHandshakeAs('A', 'B');
                     t.UseFile("keys.kb", Pattern(50));
                 },
                 RS_OK},
        DiffCase{"kb_handshake_bootloader_query_application",
                 [](PlanTest& t) {
                     t.AnswerTheHandshakeAs('B', 'A');
                     t.UseFile("keys.kb", Pattern(50));
                 },
                 RS_BOOTLOADER_FILE_ONLY},
        // Packages: name order, model folders, refusals in the count and in the order file,
        // radio chips, long reboots.
        Zip("zip_in_name_order", "pack.zip",
            {{"b.img", kLogo}, {"a.adl", Firmware(".adl", kApp)}, {"c.vtb", Bytes("W\n")}}, RS_OK),
        OnReader(Zip("zip_vt2", "models.zip", kModelPackage, RS_OK),
                 [](SimReaderConfig& c) { c.m_identity.m_cFamily = 'C'; }),
        OnReader(Zip("zip_vt3", "models.zip", kModelPackage, RS_OK),
                 [](SimReaderConfig& c) { c.m_identity.m_cFamily = 'D'; }),
        Zip("zip_refused_in_the_count", "pack.zip",
            {{"a.img", Bytes("a")}, {"b.dl", Firmware(".dl", "20150000050016")}},
            RS_VERSION_TOO_LOW),
        Zip("zip_name_order_batch_refused", "pack.zip",
            {{"a.vtb", Bytes("W\nx\n")}, {"b.img", Bytes("b")}}, RS_UNSUPPORTED_COMMAND),
        Zip("order_file", "pack.zip",
            {{"a.img", Bytes("a")},
             {"c.img", Bytes("c")},
             {"unlisted.img", Bytes("u")},
             {"sub/d.img", Bytes("d")},
             {"order.txt", Bytes("c.img\nsub\\d.img\na.img\n")}},
            RS_OK),
        Zip("order_file_refused_first", "pack.zip",
            {{"a.img", Bytes("a")},
             {"sub/bad.dl", Firmware(".dl", "20150000050016")},
             {"order.txt", Bytes("sub\\bad.dl\na.img\n")}},
            RS_VERSION_TOO_LOW),
        Zip("order_file_refused_in_the_middle", "pack.zip",
            {{"a.img", Bytes("a")},
             {"c.img", Bytes("c")},
             {"sub/bad.dl", Firmware(".dl", "20150000050016")},
             {"order.txt", Bytes("c.img\nsub\\bad.dl\na.img\n")}},
            RS_VERSION_TOO_LOW),
        Zip("order_file_refused_last", "pack.zip",
            {{"a.img", Bytes("a")}, {"order.txt", Bytes("a.img\nmissing.img\n")}},
            RS_FILE_OPEN_FAILED),
        Zip("order_file_batch_refused", "pack.zip",
            {{"a.img", Bytes("a")},
             {"b.vtb", Bytes("W\nx\n")},
             {"order.txt", Bytes("b.vtb\na.img\n")}},
            RS_UNSUPPORTED_COMMAND),
        Zip("order_file_line_leaves_the_package", "pack.zip",
            {{"a.img", Bytes("a")}, {"order.txt", Bytes("a.img\n../a.img\n")}},
            RS_FILE_OPEN_FAILED),
        OnReader(Zip("radio_BC2", "M771062x.zip", kRadioPackage, RS_OK, kConnectLetters + ":"),
                 [](SimReaderConfig& c) { c.m_strRadioChip = "BC2"; }),
        OnReader(Zip("radio_BC4", "M771062x.zip", kRadioPackage, RS_OK, kConnectLetters + ":"),
                 [](SimReaderConfig& c) { c.m_strRadioChip = "BC4"; }),
        OnReader(Zip("radio_unknown_chip", "M771062x.zip", kRadioPackage, RS_UNSUPPORTED_FILE_TYPE,
                     kConnectLetters + ":"),
                 [](SimReaderConfig& c) { c.m_strRadioChip = "BC3"; }),
        Zip("zip_long_reboots", "M771051x.zip",
            {{"app.adl", Firmware(".adl", kApp)}, {"keys.kb", Pattern(50)}}, RS_OK),
        Single("zip_corrupt", "broken.zip", Bytes("PK, but no archive"), RS_UNZIP_FAILED),
        // Firmware the reader already runs is skipped, the rest of the package goes on.
        OnReader(SkippingCurrent(Single("dl_already_installed", "app.dl",
                                        Firmware(".dl", "21000000050016"), RS_OK)),
                 [](SimReaderConfig& c) { c.m_identity.m_nAppVersion = 2100; }),
        OnReader(SkippingCurrent(Zip("zip_with_installed_firmware", "pack.zip",
                                     {{"a.dl", Firmware(".dl", "21000000050016")},
                                      {"b.bdl", Firmware(".bdl", "01200000050016")},
                                      {"c.kb", Pattern(50)}},
                                     RS_OK)),
                 [](SimReaderConfig& c) { c.m_identity.m_nAppVersion = 2100; })),
    [](const ::testing::TestParamInfo<DiffCase>& info) { return std::string(info.param.pszName); });

// What the report says of each file: what follows its transfer, what of it goes to the reader,
// and the refusal the run ends with.
TEST_F(PlanTest, TheReportSaysWhatEachFileDoesAndWhatOfItReachesTheReader) {
    const std::vector<std::string> kInstall = {"install", "reboot", "factory defaults"};
    struct Case {
        std::string strFile;
        std::vector<std::uint8_t> data;
        std::vector<std::string> actions;
        long long nBytes;
        long long nBlocks;
        int nBatchCommands;
        bool bSent;
        int nCode;
    } const cases[] = {
        {"app.adl", Firmware(".adl", kApp, 5000), kInstall, 5000, 21, 0, true, RS_OK},
        {"app.dl",
         Firmware(".dl", "21000100050020"),
         {"install", "reboot", "reformat", "factory defaults"},
         600,
         3,
         0,
         true,
         RS_OK},
        {"M771040x.dl", Firmware(".dl", "21000100050016"), kInstall, 600, 3, 0, true, RS_OK},
        {"boot.bdl",
         Firmware(".bdl", "21000100050016"),
         {"install", "reboot"},
         600,
         3,
         0,
         true,
         RS_OK},
        {"rules.imf", Pattern(700), {"reboot"}, 700, 3, 0, true, RS_OK},
        {"keys.kb", Pattern(50), {"reboot"}, 50, 1, 0, true, RS_OK},
        {"radio.rdl", Pattern(1000), {"install", "reboot"}, 1000, 5, 0, true, RS_OK},
        {"logo.img", Pattern(250000), {}, 250000, 1042, 0, true, RS_OK},
        {"cmds.vtb", Bytes("W\n;note\nJ%01\nZ5\n"), {"reboot"}, 16, 0, 2, true, RS_OK},
        // The lines before the refused one are sent.
        {"bad.vtb", Bytes("W\nJ\nx1\n"), {}, 7, 0, 2, true, RS_UNSUPPORTED_COMMAND},
        {NameOfLength(247), Pattern(300), {}, 300, 2, 0, false, RS_BAD_BUFFER_SIZE},
        {"old.dl", Firmware(".dl", "20150000050016"), {}, 600, 3, 0, false, RS_VERSION_TOO_LOW},
        {"empty.img", {}, {}, 0, 0, 0, false, RS_BAD_FILE_SIZE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.strFile.substr(0, 20));
        UseFile(c.strFile, c.data);
        const PlanReport plan = Plan();
        EXPECT_EQ(bus.OpenHandleCount(), 0);  // the reader is let go again
        ASSERT_EQ(plan.files.size(), 1u);
        const PlannedFile& file = plan.files[0];
        EXPECT_EQ(file.actions, c.actions);
        EXPECT_EQ(file.nBytes, c.nBytes);
        EXPECT_EQ(file.nBlocks, c.nBlocks);
        EXPECT_EQ(file.nBatchCommands, c.nBatchCommands);
        EXPECT_EQ(file.bSent, c.bSent);
        EXPECT_EQ(file.nCode, c.nCode);
        EXPECT_EQ(plan.nCode, c.nCode);
    }
}

TEST_F(PlanTest, FirmwareTheReaderAlreadyRunsIsNotSentAndSaysSo) {
    reader.Configure([](SimReaderConfig& c) { c.m_identity.m_nAppVersion = 2100; });
    settings.m_bSkipCurrent = true;
    auto zip = Package("pack.zip");
    zip->Add("a.dl", Firmware(".dl", kApp));
    zip->Add("b.adl", Firmware(".adl", "22000000050016"));
    zip->Write();
    const PlanReport plan = Plan();
    ASSERT_EQ(plan.files.size(), 2u);
    EXPECT_FALSE(plan.files[0].bSent);
    EXPECT_EQ(plan.files[0].strNote, "already installed: the reader reports version 2100");
    EXPECT_TRUE(plan.files[0].steps.empty());
    EXPECT_TRUE(plan.files[1].bSent);
    EXPECT_EQ(plan.nCode, RS_OK);
}

TEST_F(PlanTest, StepsCarryTheirWaitsAndTheLongestTimesComeFromAReaderThatConfirmsLast) {
    UseFile("app.adl", Firmware(".adl", kApp));
    const PlanReport plan = Plan();
    ASSERT_EQ(plan.files.size(), 1u);
    const std::vector<PlannedStep>& steps = plan.files[0].steps;
    ASSERT_EQ(steps.size(), 4u);
    EXPECT_EQ(steps[1].step, STEP_AWAIT_INSTALL);
    EXPECT_EQ(steps[1].time.nWaitSeconds, 100);
    EXPECT_EQ(steps[2].step, STEP_REBOOT_WAIT);
    EXPECT_EQ(steps[2].time.nWaitSeconds, 20);
    EXPECT_EQ(plan.total.nWaitSeconds, 120);
    // The reader confirms after 2 s; the slowest reader at the wait's last poll.
    EXPECT_LT(steps[1].time.nExpectedMs, 2100);
    EXPECT_GE(steps[1].time.nLongestMs, 100000);
    EXPECT_EQ(steps[2].time.nExpectedMs, 20000);
    EXPECT_EQ(plan.total.nLongestMs - plan.total.nExpectedMs,
              steps[1].time.nLongestMs - steps[1].time.nExpectedMs);
    EXPECT_EQ(plan.nConnectMs, plan.files[0].steps[0].time.nExpectedMs > 0 ? plan.nConnectMs : 0);
    EXPECT_EQ(plan.total.nExpectedMs, plan.nConnectMs + plan.files[0].time.nExpectedMs);
}

TEST_F(PlanTest, APackageShowsItsModelFolderOrderAndEveryFileThatDoesNotGo) {
    auto zip = Package("pack.zip");
    zip->Add("a.img", "a");
    zip->Add("c.img", "c");
    zip->Add("unlisted.img", "u");
    zip->Add("sub/bad.dl", Firmware(".dl", "20150000050016"));
    zip->Add("order.txt", "c.img\nsub\\bad.dl\na.img\n");
    zip->Write();
    const PlanReport plan = Plan();
    EXPECT_TRUE(plan.bPackage);
    EXPECT_EQ(plan.strModelFolder, "vt2");
    EXPECT_TRUE(plan.bOrderFile);
    EXPECT_EQ(plan.nCode, RS_VERSION_TOO_LOW);
    // The three lines, then the folder's files that no line names.
    struct Shown {
        std::string strName;
        bool bSent;
        int nCode;
        std::string strNote;
    };
    const std::vector<Shown> expected = {
        {"c.img", true, RS_OK, ""},
        {"sub\\bad.dl", false, RS_VERSION_TOO_LOW, ""},
        {"a.img", false, RS_OK, "not sent: the run stops at the refusal before it"},
        {"order.txt", false, RS_OK, "not listed in order.txt"},
        {"unlisted.img", false, RS_OK, "not listed in order.txt"},
    };
    ASSERT_EQ(plan.files.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(plan.files[i].strName, expected[i].strName);
        EXPECT_EQ(plan.files[i].bSent, expected[i].bSent) << expected[i].strName;
        EXPECT_EQ(plan.files[i].nCode, expected[i].nCode) << expected[i].strName;
        EXPECT_EQ(plan.files[i].strNote, expected[i].strNote) << expected[i].strName;
    }
    EXPECT_TRUE(std::filesystem::is_empty(cache / "pellorin/plr/"));  // nothing stays behind
}

TEST_F(PlanTest, ACheckFailingInTheCountShowsEveryFilesOwnRefusal) {
    auto zip = Package("pack.zip");
    zip->Add("a.img", "a");
    zip->Add("b.dl", Firmware(".dl", "20150000050016"));
    zip->Add("c.bdl", Firmware(".bdl", "21000100030016"));
    zip->Write();
    const PlanReport plan = Plan();
    EXPECT_EQ(plan.nCode, RS_VERSION_TOO_LOW);  // the first refusal in the counting order
    ASSERT_EQ(plan.files.size(), 3u);
    EXPECT_EQ(plan.files[1].nCode, RS_VERSION_TOO_LOW);
    EXPECT_EQ(plan.files[2].nCode, RS_BDL_OEM_MISMATCH);
    for (const PlannedFile& file : plan.files) {
        EXPECT_FALSE(file.bSent);
        EXPECT_EQ(file.strNote, "not sent: the package fails its checks");
    }
}

TEST_F(PlanTest, ARadioPackageShowsTheChipAndTheOtherChipsFile) {
    reader.Configure([](SimReaderConfig& c) { c.m_strRadioChip = "BC4"; });
    auto zip = Package("M771062x.zip");
    zip->Add("N5520841.rdl", Pattern(900, 1));
    zip->Add("M7710731.rdl", Pattern(1900, 2));
    zip->Write();
    const PlanReport plan = Plan();
    EXPECT_EQ(plan.strRadioChip, "BC4");
    EXPECT_EQ(SentNames(plan), std::vector<std::string>{"M7710731.rdl"});
    ASSERT_EQ(plan.files.size(), 2u);
    EXPECT_EQ(plan.files[1].strNote, "not for this reader's radio chip");
}

TEST_F(PlanTest, APackageIsAFileWhoseOwnNameEndsInZipAndNeverAPipe) {
    struct Case {
        std::string strPath;  // below the test's folder
        bool bPackage;
        int nCode;
    };
    // Nobody ever writes to the pipe: opening it for reading must not wait for a writer.
    ASSERT_EQ(::mkfifo((files / "pipe.zip").c_str(), 0600), 0);
    const std::vector<Case> cases = {
        {"PACK.ZIP", true, RS_OK},
        {"archive.zip/note.txt", false, RS_OK},
        {"pipe.zip", true, RS_UNZIP_FAILED},
    };
    for (const Case& c : cases) {
        reader.ClearRecords();
        if (c.strPath == "pipe.zip") {
            UsePath(files / c.strPath, c.strPath);
        } else if (c.bPackage) {
            auto zip = Package(c.strPath);
            zip->Add("a.img", "a");
            zip->Write();
        } else {
            UseFile(c.strPath, Bytes("plain"));
        }
        settings.m_strFileName = std::filesystem::path(c.strPath).filename();
        const PlanReport plan = ExpectRunFollowsPlan();
        EXPECT_EQ(plan.bPackage, c.bPackage) << c.strPath;
        EXPECT_EQ(plan.nCode, c.nCode) << c.strPath;
    }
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

    // Without the .dl the radio chip is unknown: the longer run of the two counts (over RS-232,
    // where every block takes its time).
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

// On RS-232 each data block takes its time on the line before the pause after it; a reboot
// wait with --fast-reconnect asks the reader first after 3 s, then once a second.
TEST_F(PlanTest, SerialTimesFollowTheLineAndTheProbesOfAFastReconnect) {
    adapter.UnplugFromBus();
    char szText[kIdentityTextBufferSize] = "031001050007123456789A05C0016";
    ScanIdentityText(szText, settings.m_readerInfo);
    settings.m_nConnectMode = CONNECT_SERIAL;
    settings.m_nBitsPerSecondIndex = 3;  // 9600
    UseFile("logo.img", Pattern(2400));
    PlanReport plan;
    PlanDownload(settings, cache / "pellorin/", ReaderTimes{}, false, plan);
    ASSERT_EQ(plan.nCode, RS_OK);
    // The begin command's reply (200 ms and the 1 ms read), then ten blocks of 249 bytes.
    const double dBlockMs = 249 * 10 * 1000.0 / 9600 + 40;
    EXPECT_NEAR(plan.files[0].steps[0].time.nExpectedMs, 201 + 10 * dBlockMs, 1);

    UseFile("keys.kb", Pattern(50));
    // The wait ends with the opening that the reader answers, its handshake included (at
    // 9600 bit/s about 1.2 s); a reader that boots for longer than the wait is not there when
    // the run reconnects.
    struct Case {
        int nBootMs;
        int nFromMs;
        int nToMs;
        int nCode;
    } const cases[] = {{1000, 3000, 4500, RS_OK},
                       {4500, 5000, 6500, RS_OK},
                       {kBootUnknown, 20000, 20000, RS_OK},
                       {25000, 20000, 20000, RS_NOT_CONNECTED}};
    for (const Case& c : cases) {
        ReaderTimes times;
        times.bFastReconnect = true;
        times.bProbe = true;
        times.nBootMs = c.nBootMs;
        PlanDownload(settings, cache / "pellorin/", times, false, plan);
        EXPECT_EQ(plan.nCode, c.nCode) << c.nBootMs;
        ASSERT_EQ(plan.files[0].steps[2].step, STEP_REBOOT_WAIT);
        const int nWaitMs = plan.files[0].steps[2].time.nExpectedMs;
        EXPECT_GE(nWaitMs, c.nFromMs) << c.nBootMs;
        EXPECT_LE(nWaitMs, c.nToMs) << c.nBootMs;
    }
}

}  // namespace
