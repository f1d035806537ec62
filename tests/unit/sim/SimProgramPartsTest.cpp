// SPDX-License-Identifier: MIT
// The pieces of the pellorin-sim program: its options, its log lines and the file store.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "sim/lib/SimFileStore.h"
#include "sim/lib/SimLog.h"
#include "sim/lib/SimOptions.h"

namespace {

// Checks three separate pieces of the simulator program without starting it. Command-line words
// are parsed into a SimProgramOptions, which holds the reader's configuration, the gadget paths
// and the faults to inject. Command records, with a file record where a transfer ends, are turned
// into single log lines. The file store is run against a real temporary folder: a transfer goes
// through Begin, Append and then End or Abort, and its error is collected afterwards.
TEST(SimOptions, SetsTheReaderFromTheCommandLine) {
    SimProgramOptions options;
    std::string strError;
    // The list starts with the first option, without a program name. Options such as --no-probe
    // and --quiet take no value, so the next word is again an option.
    ASSERT_TRUE(ParseSimOptions({"--reply",
                                 "2",
                                 "--no-probe",
                                 "--app-version",
                                 "3276",
                                 "--serial",
                                 "9876543210",
                                 "--mode",
                                 "B",
                                 "--family",
                                 "D",
                                 "--install-delay",
                                 "never",
                                 "--reboot-silence",
                                 "1500",
                                 "--radio-chip",
                                 "BC4",
                                 "--refuse",
                                 "QN",
                                 "--refuse-with",
                                 "x",
                                 "--refuse-text",
                                 "\x1b[2J\xff",
                                 "--link",
                                 "/tmp/r",
                                 "--after-reboot-identity",
                                 "0320",
                                 "--source-id",
                                 "1a2B",
                                 "--quiet",
                                 "--gadget",
                                 "/cfg/g2",
                                 "--gadget-tty",
                                 "/dev/ttyGS1",
                                 "--unplug-after-blocks",
                                 "3",
                                 "--stop-reading-after-blocks",
                                 "5"},
                                options, strError))
        << strError;
    const SimReaderConfig& config = options.config;
    EXPECT_EQ(config.m_replyForm, SimReplyForm::Packet2);
    EXPECT_FALSE(config.m_bAnswerProbe);
    // The version, the serial number and the letters B and D come from the command line; the
    // remaining digits were not given and are the configuration's defaults.
    EXPECT_EQ(config.m_identity.Text(),
              "327601050007"
              "9876543210"
              "B05D0016");
    // The word "never" is accepted in place of a number and becomes kSimNever.
    EXPECT_EQ(config.m_nInstallDelayMs, kSimNever);
    EXPECT_EQ(config.m_nRebootSilenceMs, 1500);
    EXPECT_EQ(config.m_strRadioChip, "BC4");
    // Each letter of "QN" gets its own entry. The answer letter and text given by the later
    // options still reach the entry for N.
    ASSERT_EQ(config.m_answers.count('Q'), 1u);
    EXPECT_EQ(config.m_answers.at('N').m_cType, 'x');
    EXPECT_EQ(config.m_answers.at('N').m_strText, "\x1b[2J\xff");
    EXPECT_FALSE(config.m_answers.at('N').m_bSilent);
    EXPECT_EQ(options.strLink, "/tmp/r");
    EXPECT_TRUE(config.m_bIdentityAfterReboot);
    EXPECT_EQ(config.m_identityAfterReboot.Text(), "0320");
    // The source id is read as hexadecimal without a prefix, in either letter case.
    EXPECT_EQ(config.m_nSourceId, 0x1A2Bu);
    EXPECT_TRUE(options.bQuiet);
    EXPECT_EQ(options.gadget.strGadgetDir, "/cfg/g2");
    // No option set this path, so it shows the default standing beside a changed tty path.
    EXPECT_EQ(options.gadget.strHidPath, "/dev/hidg0");
    EXPECT_EQ(options.gadget.strTtyPath, "/dev/ttyGS1");
    EXPECT_EQ(options.faults.m_nUnplugAfterBlocks, 3);
    EXPECT_EQ(options.faults.m_nStopReadingAfterBlocks, 5);
    EXPECT_FALSE(options.bNewNodeAfterReboot);
    ASSERT_TRUE(ParseSimOptions({"--new-node-after-reboot"}, options, strError)) << strError;
    EXPECT_TRUE(options.bNewNodeAfterReboot);
}

TEST(SimOptions, RefusesBadArguments) {
    // The cases cover an unknown option, a missing value, a value outside the permitted set, and
    // numbers that are malformed, negative or too long: the serial of eleven digits is one longer
    // than the one accepted above.
    const std::vector<std::vector<std::string>> cases = {
        {"--bogus"},
        {"--reply"},
        {"--reply", "3"},
        {"--serial", "1e3"},
        {"--serial", "99999999999"},
        {"--app-version", "-1"},
        {"--oem", "100"},
        {"--mode", "AB"},
        {"--store-delay", "soon"},
        {"--source-id", "xyz"},
        {"--unplug-after-blocks", "-1"},
    };
    for (const std::vector<std::string>& args : cases) {
        // Fresh objects for each case, so an error text can only come from this parse.
        SimProgramOptions options;
        std::string strError;
        EXPECT_FALSE(ParseSimOptions(args, options, strError)) << args[0];
        EXPECT_FALSE(strError.empty());
    }
}

TEST(SimLog, DescribesEachCommandOnOneLine) {
    SimCommandRecord identity{'I', {}, SimCommandForm::Packet, 0, true};
    EXPECT_EQ(DescribeCommand(identity, nullptr), "I (packet)");
    // A command byte that is not printable appears as hexadecimal, and a false last field adds
    // "ignored".
    SimCommandRecord probe{0x05, {}, SimCommandForm::Packet, 0, false};
    EXPECT_EQ(DescribeCommand(probe, nullptr), "0x05 (packet) ignored");
    // Parameter bytes are listed in hexadecimal, even printable ones: '5' appears as 35.
    SimCommandRecord param{'P', {0x1B, '5'}, SimCommandForm::Raw, 0, true};
    EXPECT_EQ(DescribeCommand(param, nullptr), "P 1B 35 (raw)");
    // A data block is summed up by its size alone, without its bytes or its form.
    SimCommandRecord data{'2', std::vector<std::uint8_t>(240), SimCommandForm::Packet, 0, true};
    EXPECT_EQ(DescribeCommand(data, nullptr), "2 data 240 bytes");

    SimFileRecord file;
    file.m_strName = "logo.img";
    file.m_bNamed = true;
    file.m_nSize = 1234;
    SimCommandRecord end{'5', {}, SimCommandForm::Packet, 0, true};
    EXPECT_EQ(DescribeCommand(end, &file), "5 end \"logo.img\" 1234 bytes");
    // A line break or quote in a name is escaped, so a name cannot split the log line or close its
    // quotes early.
    file.m_strName = "a\n\"b";
    EXPECT_EQ(DescribeCommand(end, &file), "5 end \"a\\x0A\\\"b\" 1234 bytes");
    // The name is still set here; the flag alone decides whether it is shown.
    file.m_bNamed = false;
    EXPECT_EQ(DescribeCommand(end, &file), "5 end 1234 bytes");
}

// Stores one transfer of these bytes under the file's name; the store's error, empty on success.
std::string Store(CSimFileStore& store, const SimFileRecord& file, const std::string& strData) {
    store.Begin();
    // Two unequal pieces show that appends are joined in order: "abc" has 3 / 2 = 1 byte in the
    // first and 2 in the second.
    store.Append(reinterpret_cast<const std::uint8_t*>(strData.data()), strData.size() / 2);
    store.Append(reinterpret_cast<const std::uint8_t*>(strData.data()) + strData.size() / 2,
                 strData.size() - strData.size() / 2);
    store.End(file);
    return store.TakeError();
}

std::string Contents(const std::filesystem::path& path) {
    // A file that cannot be opened reads as an empty string, so a missing file fails the
    // comparisons with expected text below.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(SimFileStore, WritesPlainNamesOnlyAndNeverFollowsLinks) {
    // The process id keeps test programs running at the same time out of each other's folder; the
    // removal below clears what an earlier run with the same id may have left.
    const std::filesystem::path dir =
        std::filesystem::path(::testing::TempDir()) / ("simstore-" + std::to_string(getpid()));
    std::filesystem::remove_all(dir);
    // The subfolder has to exist, so that "sub/inner" is refused for its name and not because its
    // folder is missing.
    std::filesystem::create_directories(dir / "sub");
    CSimFileStore store(dir.string());
    SimFileRecord file;
    file.m_bNamed = true;

    file.m_strName = "logo.img";
    EXPECT_EQ(Store(store, file, "abc"), "");
    EXPECT_EQ(Contents(dir / "logo.img"), "abc");

    for (const char* pName : {"../escape", "sub/inner", "..", ".", ""}) {
        file.m_strName = pName;
        EXPECT_NE(Store(store, file, "abc"), "") << pName;
    }
    EXPECT_FALSE(std::filesystem::exists(dir.parent_path() / "escape"));

    // A link of the file's name is replaced, never written through.
    const std::filesystem::path target = dir / "sub" / "target";
    // The temporary stream closes at the end of this statement, so "keep" is on disk before the
    // store meets the link.
    std::ofstream(target) << "keep";
    std::filesystem::create_symlink(target, dir / "link");
    file.m_strName = "link";
    EXPECT_EQ(Store(store, file, "new"), "");
    EXPECT_EQ(Contents(target), "keep");
    EXPECT_FALSE(std::filesystem::is_symlink(dir / "link"));
    EXPECT_EQ(Contents(dir / "link"), "new");

    // Without a name the file is called after the end command, here end-3.bin. The old name "link"
    // is still in the record and must be ignored.
    file.m_bNamed = false;
    file.m_nEndCommand = '3';
    EXPECT_EQ(Store(store, file, "fw"), "");
    EXPECT_EQ(Contents(dir / "end-3.bin"), "fw");

    // A transfer that breaks off leaves nothing behind, not even its hidden file.
    store.Begin();
    store.Append(reinterpret_cast<const std::uint8_t*>("xy"), 2);
    store.Abort();
    std::size_t nEntries = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        // The iterator leaves out "." and "..", so a leading dot here can only be a leftover
        // hidden file.
        EXPECT_NE(entry.path().filename().string().front(), '.') << entry.path();
        ++nEntries;
    }
    EXPECT_EQ(nEntries, 4u);  // sub, logo.img, link and end-3.bin
    std::filesystem::remove_all(dir);
}

}  // namespace
