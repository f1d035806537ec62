// SPDX-License-Identifier: MIT
// What support gets from a user: the header of a run's log (read from a run against
// pellorin-sim), the log folder that terminal runs keep without --log-file, and the bundle
// that --support-bundle writes (listed and read back with tar).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <set>
#include <sstream>

#include "cli/process/ChildOutput.h"
#include "core/base/Sha256.h"
#include "core/base/StatusCodes.h"
#include "e2e/Processes.h"
#include "unit/engine/EngineTestSupport.h"

using namespace e2e;
using namespace enginetest;
namespace fs = std::filesystem;

namespace {

// Runs the real pellorin binary as a child process and judges it by exit code, captured output and
// the files it leaves behind. The fixture gives each test its own temporary folder, which holds
// settings, state, home and output alike, so a test can plant files there and compare the folder
// afterwards. Download tests start a simulated reader first, because the settings must name its
// terminal, and keep it alive through the runs. The bundle test needs no simulator and runs
// pellorin directly.
class SupportTest : public ::testing::Test {
protected:
    // PrivateRunEnvironment leaves HOME alone, so it is set here too; otherwise the child would
    // inherit the home folder of whoever runs the tests.
    std::map<std::string, std::string> Env() const {
        auto env = PrivateRunEnvironment(dir.Path());
        env["HOME"] = dir / "home";
        return env;
    }
    // The caller must hold the returned pointer for as long as it runs pellorin: destroying the
    // object stops the simulator, and COM3 then names a terminal that nobody serves.
    std::unique_ptr<SimProcess> StartSim() {
        fs::create_directories(dir / "received");
        auto sim = std::make_unique<SimProcess>(
            dir.Path(), std::vector<std::string>{"--record", dir / "received"});
        // This can only follow the constructor, which waits until the simulator has printed its
        // terminal path. A test that needs other settings rewrites the whole file and must repeat
        // the COM3 line.
        WriteFile(dir / "config/Vantrel/pellorin.conf", "[Ports]\nCOM3=" + sim->SlavePath() + "\n");
        return sim;
    }
    // A download, made again while a starved simulated reader missed a real-time limit.
    RunResult Download(const std::string& strFile, std::vector<std::string> extra,
                       const std::map<std::string, std::string>& env) {
        // The log header test compares the command line word for word, so the order here, with the
        // extra arguments last, is part of what it expects.
        std::vector<std::string> args = {"-f", strFile, "-c", "vcom", "-p", "3"};
        args.insert(args.end(), extra.begin(), extra.end());
        RunResult run;
        // At most five runs. If the fifth still ends with one of the codes below, its result is
        // returned as it is and the caller's own check fails.
        for (int nTry = 0; nTry < 5; ++nTry) {
            run = RunPellorin(dir.Path(), args, env);
            // Only these five codes lead to another run; success or any other failure ends the
            // loop at once. Each run truncates the output files, so the result holds the text of
            // the last run alone.
            if (run.nExitCode != RS_COMM_FAILED && run.nExitCode != RS_NOT_CONNECTED &&
                run.nExitCode != RS_NO_DATA && run.nExitCode != RS_TIMEOUT &&
                run.nExitCode != RS_SEND_FAILED) {
                break;
            }
        }
        return run;
    }
    // Bare entry names of every kind, subfolders included. Directory order is unspecified, so they
    // are sorted to let callers rely on the first and last. A missing folder throws.
    std::vector<std::string> Logs(const std::string& strFolder) const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(strFolder)) {
            names.push_back(entry.path().filename());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    TempFolder dir;
};

std::string Hex(const std::vector<std::uint8_t>& data) {
    return Sha256Hex(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
}

TEST_F(SupportTest, TheLogHeaderTellsWhatRanOnWhichPackageAndReader) {
    auto sim = StartSim();
    const auto first = Pattern(500, 2);
    const auto second = Pattern(300, 3);
    {
        ZipBuilder zip(dir / "my pack.zip");
        zip.Add("a.img", first);
        // The folder entry sits between the two files on purpose: the expected text has their
        // member lines directly after one another, so a line for the folder would break the match.
        zip.AddFolder("docs/");
        zip.Add("docs/b.txt", second);
        zip.Write();
    }
    // A secret among the settings stays out of the log.
    WriteFile(dir / "config/Vantrel/pellorin.conf",
              "[General]\nUploadPassword=hunter2\n[Ports]\nCOM3=" + sim->SlavePath() + "\n");
    // The space in the package name makes the header quote that path, while the log path without a
    // space stays bare.
    const RunResult run = Download(dir / "my pack.zip", {"--log-file", dir / "run.log"}, Env());
    ASSERT_EQ(run.nExitCode, 0) << run.strOut << run.strErr;
    const std::string strLog = ReadText(dir / "run.log");

    const std::string strPackage = dir / "my pack.zip";
    // Each string is looked for on its own, so their order in the log is not checked. The two
    // member lines form one string and must be adjacent.
    const std::string expected[] = {
        "host: ",
        "version: pellorin 0.0.4.8\n",
        "command line: " + kPellorin + " -f '" + strPackage + "' -c vcom -p 3 --log-file " +
            (dir / "run.log") + "\n",
        "settings file: " + (dir / "config/Vantrel/pellorin.conf") + "\n",
        "setting: Ports/COM3 = " + sim->SlavePath() + "\n",
        "setting: UploadPassword = (hidden)\n",
        "USB IDs: vendor 1209, product 0001\n",
        "mode: vcom\n",
        "package: " + strPackage + ", " + std::to_string(fs::file_size(strPackage)) +
            " bytes, sha256 " + Hex(ReadAll(strPackage)) + "\n",
        "member: a.img, 500 bytes, sha256 " + Hex(first) +
            "\nmember: docs/b.txt, 300 bytes, "
            "sha256 " +
            Hex(second) + "\n",
        "device: " + sim->SlavePath() + "\n",
        "] command 'P' packet, 2 payload bytes (set parameter)\n",
        "] command '2' packet, 240 payload bytes (data block)\n",
        "] identity: reader ID 1234567890, application 0310, bootloader 0105, radio 0007, OEM "
        "05, file system 0016, application mode, first family, packet form\n",
    };
    for (const std::string& strLine : expected) {
        EXPECT_NE(strLog.find(strLine), std::string::npos) << strLine << "\n" << strLog;
    }
    // Searches the whole log, so the value may not turn up in another line either.
    EXPECT_EQ(strLog.find("hunter2"), std::string::npos);
    EXPECT_TRUE(std::regex_search(
        strLog, std::regex(R"(\nstart: \d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ \(local [-0-9: +]+\)\n)")))
        << strLog;
    // Each plain file's storing wait, with what was planned and what it took.
    EXPECT_TRUE(std::regex_search(
        strLog, std::regex(R"(\] wait: planned \d+ ms, waited \d+ ms, status \d+\n)")))
        << strLog;
    // The header is the file's: -v shows the exchange without it.
    const RunResult verbose = Download(dir / "my pack.zip", {"-v"}, Env());
    EXPECT_EQ(verbose.strErr.find("command line:"), std::string::npos) << verbose.strErr;
}

TEST_F(SupportTest, RunsKeepTheirLastLogsInTheFolderAndNeverSayMoreForIt) {
    auto sim = StartSim();
    WriteFile(dir / "logo.img", Pattern(500));
    const std::string strFolder = dir / "state/pellorin/logs";
    fs::create_directories(strFolder);
    // Twelve old logs, stamped 000010 to 000021. The run adds a thirteenth and ten stay, so 10, 11
    // and 12 go and 13 becomes the oldest.
    for (int n = 10; n < 22; ++n) {
        WriteFile(strFolder + "/run-20000101T0000" + std::to_string(n) + "Z-1.log", "old\n");
    }
    // Not a run log, so it must neither count towards the ten nor be removed.
    WriteFile(strFolder + "/session.jsonl", "{}\n");

    const RunResult kept = Download(dir / "logo.img", {"-q"}, Env());
    ASSERT_EQ(kept.nExitCode, 0) << kept.strErr;
    std::vector<std::string> names = Logs(strFolder);
    ASSERT_EQ(names.size(), 11u);  // ten logs and the file that is no log
    EXPECT_EQ(names.front(), "run-20000101T000013Z-1.log");
    EXPECT_EQ(names.back(), "session.jsonl");
    // "session" sorts after "run-", which puts the newest log second from the end.
    const std::string strNewest = ReadText(strFolder + "/" + names[names.size() - 2]);
    // rfind with position 0 matches only at the very start of the text.
    EXPECT_EQ(strNewest.rfind("==== pellorin ", 0), 0u) << strNewest;
    EXPECT_NE(strNewest.find("] done: code 0"), std::string::npos) << strNewest;

    // A folder that cannot be made changes nothing the user sees, unless -v asks.
    auto env = Env();
    // A plain file stands where the state folder should be, so no folder can be created beneath
    // it, even by root.
    WriteFile(dir / "state-file", "x");
    env["XDG_STATE_HOME"] = dir / "state-file";
    const RunResult unkept = Download(dir / "logo.img", {"-q"}, env);
    // Both runs use -q on the same file, so exit code and both outputs can be compared exactly.
    EXPECT_EQ(unkept.nExitCode, kept.nExitCode);
    EXPECT_EQ(unkept.strOut, kept.strOut);
    EXPECT_EQ(unkept.strErr, kept.strErr);
    const RunResult verbose = Download(dir / "logo.img", {"-v"}, env);
    EXPECT_EQ(verbose.nExitCode, 0);
    EXPECT_NE(
        verbose.strErr.find("pellorin: log folder " + (dir / "state-file") + "/pellorin/logs: "),
        std::string::npos)
        << verbose.strErr;

    // A run with --log-file keeps its log there only.
    ASSERT_EQ(Download(dir / "logo.img", {"-q", "--log-file", dir / "run.log"}, Env()).nExitCode,
              0);
    // The same names as after the first run: nothing was added and no older log was pushed out.
    EXPECT_EQ(Logs(strFolder), names);
}

TEST_F(SupportTest, TheBundleHoldsWhatItListsAndNothingElse) {
    // Settings that no attached reader matches, so the bundle's content is the same anywhere.
    WriteFile(dir / "config/Vantrel/pellorin.conf",
              "[General]\nUsbVendorId=1\nUsbProductId=1\n[Fleet]\nApiToken = abc123\n[Ports]\n"
              "COM3=/dev/null\n");
    // This file, the note in the home folder, the log in the subfolder and the link are decoys;
    // the bundle must leave them all out.
    WriteFile(dir / "config/Vantrel/other.conf", "private\n");
    WriteFile(dir / "home/notes.txt", "private\n");
    const std::string strFolder = dir / "state/pellorin/logs/";
    WriteFile(strFolder + "run-20260101T000000Z-7.log", "a run\n");
    WriteFile(strFolder + "session.jsonl", "{\"event\":\"open\"}\n");
    fs::create_directories(strFolder + "sub");
    WriteFile(strFolder + "sub/inner.log", "private\n");
    // Named like a run log but pointing outside the folder, so a bundle that went by name alone
    // would carry the private note.
    fs::create_symlink(dir / "home/notes.txt", strFolder + "run-link.log");
    const std::string strOut = dir / "bundle.tar.gz";

    const RunResult run = RunPellorin(dir.Path(), {"--support-bundle", strOut}, Env());
    ASSERT_EQ(run.nExitCode, 0) << run.strErr;
    const std::set<std::string> expected = {"MANIFEST",
                                            "version.txt",
                                            "settings/pellorin.conf",
                                            "logs/run-20260101T000000Z-7.log",
                                            "logs/session.jsonl",
                                            "udev/rules.txt",
                                            "list-identify.txt"};
    const ChildOutput listed = RunCollectingOutput({"tar", "tzf", strOut}, 30000);
    ASSERT_EQ(listed.nExitCode, 0) << listed.strOutput;
    std::set<std::string> names;
    std::istringstream lines(listed.strOutput);
    for (std::string strLine; std::getline(lines, strLine);) {
        names.insert(strLine);
    }
    // Comparing whole sets catches a decoy that slipped in as well as an entry that is missing.
    EXPECT_EQ(names, expected) << listed.strOutput;
    // It says what it holds, in the archive and on stdout.
    const ChildOutput manifest = RunCollectingOutput({"tar", "xzOf", strOut, "MANIFEST"}, 30000);
    for (const std::string& strName : expected) {
        // The manifest is not required to list itself.
        if (strName != "MANIFEST") {
            EXPECT_NE(manifest.strOutput.find(strName + " ("), std::string::npos) << strName;
            EXPECT_NE(run.strOut.find(strName + " ("), std::string::npos) << strName;
        }
    }
    // Compared in full: only the text after the equals sign of ApiToken changes, its leading space
    // included, and every other line stays byte for byte.
    const ChildOutput settings =
        RunCollectingOutput({"tar", "xzOf", strOut, "settings/pellorin.conf"}, 30000);
    // The settings as they are, but for the value of a secret.
    EXPECT_EQ(settings.strOutput,
              "[General]\nUsbVendorId=1\nUsbProductId=1\n[Fleet]\nApiToken =(hidden)\n[Ports]\n"
              "COM3=/dev/null\n");
    const ChildOutput list =
        RunCollectingOutput({"tar", "xzOf", strOut, "list-identify.txt"}, 30000);
    // The IDs set to 1 in the settings appear here as 0001:0001, which shows that the listing used
    // those settings.
    EXPECT_NE(list.strOutput.find("no reader (USB ID 0001:0001) is attached"), std::string::npos)
        << list.strOutput;

    // An existing file is never overwritten; other words are refused.
    const auto before = ReadAll(strOut);
    const RunResult again = RunPellorin(dir.Path(), {"--support-bundle", strOut}, Env());
    EXPECT_EQ(again.nExitCode, 73);
    EXPECT_NE(again.strErr.find(strOut + " exists"), std::string::npos) << again.strErr;
    EXPECT_EQ(ReadAll(strOut), before);
    // A fresh path, so the refusal can only come from the extra words and not from an existing
    // file. No archive may be left behind.
    const RunResult extra =
        RunPellorin(dir.Path(), {"--support-bundle", dir / "b2.tar.gz", "-f", "x"}, Env());
    EXPECT_EQ(extra.nExitCode, 64);
    EXPECT_FALSE(fs::exists(dir / "b2.tar.gz"));
}

}  // namespace
