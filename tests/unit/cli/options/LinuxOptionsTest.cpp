// SPDX-License-Identifier: MIT
#include "cli/options/LinuxOptions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Checks how this program's own options are separated from the download command line. Each test
// sends its tokens through Extract, which lays them out as main would receive them, runs the
// extraction on that array and returns the verdict, the options read, the tokens left and the
// error text. The tests then compare both sides: options must land in their fields, and everything
// else must remain in its order.
struct Extracted {
    bool bOk = false;
    std::vector<std::string> rest;  // what the download options parser gets, after slot 0
    LinuxOptions options;
    std::string strError;
};

// The name goes in at slot 0 before any pointer is taken, because argv points into the strings of
// tokens and an insertion would move them. What is left is copied into rest, since those strings
// die when this returns.
Extracted Extract(std::vector<std::string> tokens) {
    tokens.insert(tokens.begin(), "pellorin");
    std::vector<char*> argv;
    for (std::string& token : tokens) {
        argv.push_back(token.data());
    }
    // The closing null is not counted in argc, which is taken from tokens, not from argv.
    argv.push_back(nullptr);
    int argc = static_cast<int>(tokens.size());
    Extracted result;
    result.bOk = ExtractLinuxOptions(argc, argv.data(), result.options, result.strError);
    for (int i = 1; i < argc; ++i) {
        result.rest.emplace_back(argv[static_cast<std::size_t>(i)]);
    }
    // The array must still end in a null at the new, smaller argc, as main's does.
    EXPECT_EQ(argv[static_cast<std::size_t>(argc)], nullptr);
    return result;
}

using Tokens = std::vector<std::string>;

}  // namespace

// The token after -f or -F is a file name even when it looks like an option: in "-f --json -c usb"
// the --json is left in place and not acted on. A -f with nothing after it also passes, as judging
// it is left to the download options parser.
TEST(LinuxOptionsTest, DownloadCommandLinesPassThroughUntouched) {
    for (const Tokens& line : {Tokens{"-f", "app.dl", "-c", "usb"},
                               Tokens{"-F", "app.dl", "-C", "SERIAL", "-p", "3", "-b", "115200"},
                               Tokens{"-f", "-c", "usb", "x"}, Tokens{"-c", "usb", "-p", "3", "-f"},
                               Tokens{"-f", "--json", "-c", "usb"}, Tokens{"-f", "-v", "-c", "usb"},
                               Tokens{"-F", "--plan", "-c", "usb"}, Tokens{"only-one"}}) {
        const Extracted result = Extract(line);
        EXPECT_TRUE(result.bOk);
        EXPECT_EQ(result.rest, line);
        EXPECT_FALSE(WantsTerminal(result.options));
    }
}

// Options stand before, between and after the download tokens, and the four tokens that are left
// keep their order.
TEST(LinuxOptionsTest, OptionsAreTakenOutWhereverTheyStand) {
    const Extracted result = Extract({"--json",
                                      "-f",
                                      "app.dl",
                                      "-vv",
                                      "--device",
                                      "/dev/hidraw3",
                                      "-c",
                                      "usb",
                                      "--device=1-2.4",
                                      "--wait",
                                      "--fast-reconnect=probe",
                                      "--log-file=run.log",
                                      "-v",
                                      "--plan",
                                      "--identity",
                                      "I00123456789012345678901234567",
                                      "--list",
                                      "--identify",
                                      "--all",
                                      "-q",
                                      "--terminal",
                                      "--skip-current",
                                      "--verbose"});
    ASSERT_TRUE(result.bOk) << result.strError;
    EXPECT_EQ(result.rest, (Tokens{"-f", "app.dl", "-c", "usb"}));
    const LinuxOptions& o = result.options;
    EXPECT_TRUE(o.bJson && o.bPlan && o.bList && o.bIdentify && o.bAll && o.bQuiet && o.bTerminal);
    EXPECT_TRUE(o.bSkipCurrent);
    // -vv counts two, -v and --verbose one each.
    EXPECT_EQ(o.nVerbosity, 4);
    // A repeated --device adds to the list, and the spaced and the '=' form may be mixed.
    EXPECT_EQ(o.devices, (Tokens{"/dev/hidraw3", "1-2.4"}));
    EXPECT_EQ(o.nWaitSeconds, kDefaultWaitSeconds);
    EXPECT_EQ(o.eFastReconnect, FastReconnect::Probe);
    EXPECT_EQ(o.strLogFile, "run.log");
    EXPECT_EQ(o.identityText, "I00123456789012345678901234567");
    EXPECT_TRUE(WantsTerminal(o));
}

TEST(LinuxOptionsTest, ValuesOfWaitAndFastReconnect) {
    EXPECT_EQ(Extract({"--wait=5"}).options.nWaitSeconds, 5);
    // Zero is a valid wait, whereas --wait-count=0 is refused further down.
    EXPECT_EQ(Extract({"--wait=0"}).options.nWaitSeconds, 0);
    // Without a value the option means Arrival; "=probe" selects Probe.
    EXPECT_EQ(Extract({"--fast-reconnect"}).options.eFastReconnect, FastReconnect::Arrival);
    // --wait takes its value only after '=': a following token is the next argument.
    const Extracted spaced = Extract({"--wait", "7"});
    EXPECT_EQ(spaced.options.nWaitSeconds, kDefaultWaitSeconds);
    EXPECT_EQ(spaced.rest, (Tokens{"7"}));
    // Unlike --wait, this option needs a value, so it may also take the next token.
    EXPECT_EQ(Extract({"--wait-count", "3"}).options.nWaitCount, 3);
    EXPECT_EQ(Extract({"--Wait-Count=40"}).options.nWaitCount, 40);
}

TEST(LinuxOptionsTest, MalformedOptionsNameTheProblem) {
    struct Case {
        Tokens tokens;
        std::string strError;
    };
    // Each message begins with the option and quotes the value it could not use. An empty value,
    // as in "--device=", counts as none, and a plain switch such as --json refuses even "yes".
    for (const Case& c :
         {Case{{"--wait=soon"}, "--wait: \"soon\" is not a number of seconds"},
          Case{{"--wait=-3"}, "--wait: \"-3\" is not a number of seconds"},
          Case{{"--wait-count=0"}, "--wait-count: \"0\" is not a number of readers"},
          Case{{"--wait-count", "two"}, "--wait-count: \"two\" is not a number of readers"},
          Case{{"--wait-count"}, "--wait-count: needs a value"},
          Case{{"--fast-reconnect=fast"}, "--fast-reconnect: \"fast\" is not \"probe\""},
          Case{{"--device"}, "--device: needs a value"},
          Case{{"--device="}, "--device: needs a value"},
          Case{{"--json=yes"}, "--json: takes no value"}}) {
        const Extracted result = Extract(c.tokens);
        EXPECT_FALSE(result.bOk);
        EXPECT_EQ(result.strError, c.strError);
    }
}

// Case is ignored in option names and in the keyword probe, but a device path is kept as typed,
// because paths on Linux depend on case.
TEST(LinuxOptionsTest, LongOptionsMatchWithoutCase) {
    const Extracted result = Extract({"--PLAN", "--Json", "-f", "app.dl", "--Fast-Reconnect=PROBE",
                                      "-c", "usb", "--DEVICE", "/dev/Hidraw3"});
    ASSERT_TRUE(result.bOk) << result.strError;
    EXPECT_EQ(result.rest, (Tokens{"-f", "app.dl", "-c", "usb"}));
    EXPECT_TRUE(result.options.bPlan && result.options.bJson);
    EXPECT_EQ(result.options.eFastReconnect, FastReconnect::Probe);
    // A value keeps its letters.
    EXPECT_EQ(result.options.devices, (Tokens{"/dev/Hidraw3"}));
}

// A --word that is none of ours, or short options run together, would otherwise be ignored and
// the download would run without what was asked for.
TEST(LinuxOptionsTest, UnknownLongOptionsAndShortClustersAreRefused) {
    struct Case {
        Tokens tokens;
        std::string strError;
    };
    // A near miss gets a suggestion: swapped letters (--plna), a missing one (--jsn) or a dash too
    // many (---plan). Nothing is close to --dry-run, so its message stops at "unknown option". The
    // word is repeated as typed, --Verbos, while the suggestion is in lower case. A value after
    // '=' is left out of the message.
    for (const Case& c : {
             Case{{"--plna", "-f", "fw.zip", "-c", "usb"},
                  "--plna: unknown option; did you mean --plan?"},
             Case{{"-f", "fw.zip", "-c", "usb", "--jsn"},
                  "--jsn: unknown option; did you mean --json?"},
             Case{{"--dry-run", "-f", "fw.zip", "-c", "usb"}, "--dry-run: unknown option"},
             Case{{"--Verbos"}, "--Verbos: unknown option; did you mean --verbose?"},
             Case{{"--fast-reconect=probe"},
                  "--fast-reconect: unknown option; did you mean --fast-reconnect?"},
             Case{{"--versoin"}, "--versoin: unknown option; did you mean --version?"},
             Case{{"---plan"}, "---plan: unknown option; did you mean --plan?"},
             Case{{"-vq", "-f", "fw.zip", "-c", "usb"}, "-vq: short options go one by one (-v -q)"},
             Case{{"-qv"}, "-qv: short options go one by one (-v -q)"},
             Case{{"-vvq"}, "-vvq: short options go one by one (-v -q)"},
             Case{{"--help", "-f", "fw.zip", "-c", "usb"},
                  "--help stands alone; it cannot be combined with a download"},
             Case{{"--version", "--version"},
                  "--version stands alone; it cannot be combined with a download"},
             Case{{"--help=me"}, "--help: takes no value"},
         }) {
        // --help beside a download and --version given twice are refused alike: either must be the
        // one token left.
        const Extracted result = Extract(c.tokens);
        EXPECT_FALSE(result.bOk) << c.strError;
        EXPECT_EQ(result.strError, c.strError);
    }
}

// Short options do depend on case: -Q is not -q, and -vV is no run of known letters, so both pass
// through where -vq would be refused.
TEST(LinuxOptionsTest, WhatTheDownloadOptionsIgnoreStaysTheirs) {
    // Single-dash tokens that are no option, a bare "--", and any token in a value position.
    for (const Tokens& line :
         {Tokens{"-x", "-vV", "-Q", "--", "-f", "app.dl", "-c", "usb"},
          Tokens{"-f", "--plna", "-c", "usb"}, Tokens{"-f", "-vq", "-c", "usb"}}) {
        const Extracted result = Extract(line);
        EXPECT_TRUE(result.bOk) << result.strError;
        EXPECT_EQ(result.rest, line);
    }
    // --help and --version alone, in any case, reach the program in lower case.
    EXPECT_EQ(Extract({"--HELP"}).rest, (Tokens{"--help"}));
    // --json is taken out first, so --version still counts as standing alone.
    EXPECT_EQ(Extract({"--json", "--Version"}).rest, (Tokens{"--version"}));
}
