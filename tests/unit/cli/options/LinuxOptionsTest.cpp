// SPDX-License-Identifier: MIT
#include "cli/options/LinuxOptions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Extracted {
    bool bOk = false;
    std::vector<std::string> rest;  // what the download options parser gets, after slot 0
    LinuxOptions options;
    std::string strError;
};

Extracted Extract(std::vector<std::string> tokens) {
    tokens.insert(tokens.begin(), "pellorin");
    std::vector<char*> argv;
    for (std::string& token : tokens) {
        argv.push_back(token.data());
    }
    argv.push_back(nullptr);
    int argc = static_cast<int>(tokens.size());
    Extracted result;
    result.bOk = ExtractLinuxOptions(argc, argv.data(), result.options, result.strError);
    for (int i = 1; i < argc; ++i) {
        result.rest.emplace_back(argv[static_cast<std::size_t>(i)]);
    }
    EXPECT_EQ(argv[static_cast<std::size_t>(argc)], nullptr);
    return result;
}

using Tokens = std::vector<std::string>;

}  // namespace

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
                                      "--verbose"});
    ASSERT_TRUE(result.bOk) << result.strError;
    EXPECT_EQ(result.rest, (Tokens{"-f", "app.dl", "-c", "usb"}));
    const LinuxOptions& o = result.options;
    EXPECT_TRUE(o.bJson && o.bPlan && o.bList && o.bIdentify && o.bAll && o.bQuiet && o.bTerminal);
    EXPECT_EQ(o.nVerbosity, 4);
    EXPECT_EQ(o.devices, (Tokens{"/dev/hidraw3", "1-2.4"}));
    EXPECT_EQ(o.nWaitSeconds, kDefaultWaitSeconds);
    EXPECT_EQ(o.eFastReconnect, FastReconnect::Probe);
    EXPECT_EQ(o.strLogFile, "run.log");
    EXPECT_EQ(o.identityText, "I00123456789012345678901234567");
    EXPECT_TRUE(WantsTerminal(o));
}

TEST(LinuxOptionsTest, ValuesOfWaitAndFastReconnect) {
    EXPECT_EQ(Extract({"--wait=5"}).options.nWaitSeconds, 5);
    EXPECT_EQ(Extract({"--wait=0"}).options.nWaitSeconds, 0);
    EXPECT_EQ(Extract({"--fast-reconnect"}).options.eFastReconnect, FastReconnect::Arrival);
    // --wait takes its value only after '=': a following token is the next argument.
    const Extracted spaced = Extract({"--wait", "7"});
    EXPECT_EQ(spaced.options.nWaitSeconds, kDefaultWaitSeconds);
    EXPECT_EQ(spaced.rest, (Tokens{"7"}));
}

TEST(LinuxOptionsTest, MalformedOptionsNameTheProblem) {
    struct Case {
        Tokens tokens;
        std::string strError;
    };
    for (const Case& c :
         {Case{{"--wait=soon"}, "--wait: \"soon\" is not a number of seconds"},
          Case{{"--wait=-3"}, "--wait: \"-3\" is not a number of seconds"},
          Case{{"--fast-reconnect=fast"}, "--fast-reconnect: \"fast\" is not \"probe\""},
          Case{{"--device"}, "--device: needs a value"},
          Case{{"--device="}, "--device: needs a value"},
          Case{{"--json=yes"}, "--json: takes no value"}}) {
        const Extracted result = Extract(c.tokens);
        EXPECT_FALSE(result.bOk);
        EXPECT_EQ(result.strError, c.strError);
    }
}

TEST(LinuxOptionsTest, UnknownLongTokensStayForTheDownloadOptions) {
    // The download options ignore tokens they do not know; so do we, leaving them in place.
    const Extracted result = Extract({"--help", "--version", "--jsonx", "-x", "-vq"});
    EXPECT_TRUE(result.bOk);
    EXPECT_EQ(result.rest, (Tokens{"--help", "--version", "--jsonx", "-x", "-vq"}));
}
