// SPDX-License-Identifier: MIT
#include "core/app/CommandLine.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

#include "core/app/LoaderSettings.h"
#include "core/transport/simhid/SimHidBus.h"

namespace {

const std::string kCwd = "/home/user/work";

// Tokens in the shape of a process's argv: slot 0 is the program. Owns the tokens.
class TestArgv {
public:
    explicit TestArgv(std::vector<std::string> tokens) : m_tokens(std::move(tokens)) {
        m_argv.push_back("pellorin");
        for (const std::string& token : m_tokens) {
            m_argv.push_back(token.c_str());
        }
    }
    int Count() const { return static_cast<int>(m_argv.size()); }
    const char* const* Data() const { return m_argv.data(); }

private:
    std::vector<std::string> m_tokens;
    std::vector<const char*> m_argv;
};

bool Parse(const std::vector<std::string>& tokens, CommandLineArgs& args,
           const std::string& strCwd = kCwd) {
    const TestArgv argv(tokens);
    return ParseCommandLine(argv.Count(), argv.Data(), args, strCwd);
}

struct Case {
    std::vector<std::string> tokens;
    bool bAccepted;
    int nMode;
    int nPort;
    int nBitsIndex;
    std::string strPath;
    std::string strName;
};

TEST(ParseCommandLine, TableOfCommandLines) {
    const Case cases[] = {
        {{"-f", "/fw/app.dl", "-c", "usb"}, true, 1, 0, 0, "/fw/app.dl", "app.dl"},
        {{"-F", "app.dl", "-C", "SERIAL", "-p", "3", "-b", "115200"},
         true,
         2,
         3,
         7,
         kCwd + "/app.dl",
         "app.dl"},
        // A relative path with a folder stays relative.
        {{"-f", "sub/app.dl", "-c", "vcom", "-p", "4"}, true, 3, 4, 0, "sub/app.dl", "app.dl"},
        {{"-f", "app.dl", "-c", "serial", "-p", "com3"}, true, 2, 0, 0, kCwd + "/app.dl", "app.dl"},
        {{"-f", "app.dl", "-c", "usb", "-p", "3", "-b", "57600", "extra"}, false, 0, 0, 0, "", ""},
        {{"-f", "app.dl", "-c", "usb", "-h"}, false, 0, 0, 0, kCwd + "/app.dl", "app.dl"},
        {{"-h", "-f", "app.dl", "-c", "usb"}, false, 0, 0, 0, "", ""},
        {{"-f", "app.dl", "-c", "modem"}, false, 0, 0, 0, kCwd + "/app.dl", "app.dl"},
        {{"-c", "usb", "-p", "3", "-f"}, false, 1, 3, 0, "", ""},
        // The value of -f is examined again in its own turn, so -c still sets the mode.
        {{"-f", "-c", "usb", "x"}, true, 1, 0, 0, kCwd + "/-c", "-c"},
        {{"-p", "-c", "usb", "-f", "a.dl"}, true, 1, 0, 0, kCwd + "/a.dl", "a.dl"},
        // Three tokens are too few.
        {{"-f", "app.dl", "-cusb"}, false, 0, 0, 0, "", ""},
        // Later options win; compares ignore case.
        {{"-c", "usb", "-c", "VCom", "-f", "a.dl"}, true, 3, 0, 0, kCwd + "/a.dl", "a.dl"},
        {{"-f", "a.dl", "-f", "b/c.dl", "-c", "Usb"}, true, 1, 0, 0, "b/c.dl", "c.dl"},
        {{"-f", "a.dl", "-c", "usb", "-B", "57600"}, true, 1, 0, 6, kCwd + "/a.dl", "a.dl"},
        {{"-f", "a.dl", "-c", "usb", "-b", "57600", "-b", "9600"},
         true,
         1,
         0,
         6,
         kCwd + "/a.dl",
         "a.dl"},
        // -p reads like %d: white space, a sign, digits up to the first non-digit.
        {{"-f", "a.dl", "-c", "serial", "-p", " 12"}, true, 2, 12, 0, kCwd + "/a.dl", "a.dl"},
        {{"-f", "a.dl", "-c", "serial", "-p", "-5"}, true, 2, -5, 0, kCwd + "/a.dl", "a.dl"},
        {{"-f", "a.dl", "-c", "serial", "-p", "+7x"}, true, 2, 7, 0, kCwd + "/a.dl", "a.dl"},
        {{"-p", "4", "-f", "a.dl", "-c", "serial", "-p", "x"},
         true,
         2,
         4,
         0,
         kCwd + "/a.dl",
         "a.dl"},
        {{"-f", "a.dl", "-c", "serial", "-p", "99999999999"},
         true,
         2,
         0,
         0,
         kCwd + "/a.dl",
         "a.dl"},
        // The shell has split and unquoted the line: a token keeps its spaces and quotes.
        {{"-f", "/fw/my app.dl", "-c", "usb"}, true, 1, 0, 0, "/fw/my app.dl", "my app.dl"},
        {{"-f", "\"/fw/app.dl\"", "-c", "usb"}, true, 1, 0, 0, "\"/fw/app.dl\"", "app.dl\""},
        // A file in the root folder is an absolute path, not a name in the current directory.
        {{"-f", "/app.dl", "-c", "usb"}, true, 1, 0, 0, "/app.dl", "app.dl"},
        // Nothing after the last '/': the whole value is taken as a name.
        {{"-f", "fw/", "-c", "usb"}, true, 1, 0, 0, kCwd + "/fw/", "fw/"},
        {{"-f", "", "-c", "usb"}, false, 1, 0, 0, kCwd + "/", ""},
    };
    for (const Case& c : cases) {
        std::string strLine;
        for (const std::string& token : c.tokens) {
            strLine += "[" + token + "]";
        }
        CommandLineArgs args;
        EXPECT_EQ(Parse(c.tokens, args), c.bAccepted) << strLine;
        EXPECT_EQ(args.m_nConnectMode, c.nMode) << strLine;
        EXPECT_EQ(args.m_nPortNum, c.nPort) << strLine;
        EXPECT_EQ(args.m_nBitsPerSecondIndex, c.nBitsIndex) << strLine;
        EXPECT_EQ(args.m_strFilePath, c.strPath) << strLine;
        EXPECT_EQ(args.m_strFileName, c.strName) << strLine;
    }
}

TEST(ParseCommandLine, StartsFromAClearedRecord) {
    CommandLineArgs args;
    args.m_nConnectMode = 2;
    args.m_nPortNum = 9;
    args.m_strFilePath = "/old";
    EXPECT_FALSE(Parse({"-f"}, args));
    EXPECT_EQ(args.m_nConnectMode, 0);
    EXPECT_EQ(args.m_nPortNum, 0);
    EXPECT_EQ(args.m_strFilePath, "");
}

TEST(ParseCommandLine, RefusesAPathLongerThanTheSystemAllows) {
    CommandLineArgs args;
    const std::string strLongest(PATH_MAX - 1, 'a');
    const std::string strTooLong(PATH_MAX, 'a');
    EXPECT_TRUE(Parse({"-f", "/" + strLongest.substr(1), "-c", "usb"}, args));
    EXPECT_EQ(args.m_strFilePath.size(), std::size_t{PATH_MAX - 1});
    EXPECT_FALSE(Parse({"-f", "/" + strTooLong.substr(1), "-c", "usb"}, args));
    EXPECT_EQ(args.m_strFilePath, "");
    // The current directory counts: a name that fits alone can make the path too long.
    const std::string strName(PATH_MAX - kCwd.size() - 1, 'n');
    EXPECT_FALSE(Parse({"-f", strName, "-c", "usb"}, args));
    EXPECT_TRUE(Parse({"-f", strName.substr(1), "-c", "usb"}, args));
    // A later, usable -f still wins over a refused one, and the other way round.
    EXPECT_TRUE(Parse({"-f", strTooLong, "-f", "a.dl", "-c", "usb"}, args));
    EXPECT_FALSE(Parse({"-f", "a.dl", "-f", strTooLong, "-c", "usb"}, args));
    // Without a current directory a bare name cannot be placed.
    EXPECT_FALSE(Parse({"-f", "a.dl", "-c", "usb"}, args, ""));
    EXPECT_TRUE(Parse({"-f", "/fw/a.dl", "-c", "usb"}, args, ""));
}

TEST(ParseCommandLine, ABareNameLandsInTheProcesssCurrentDirectory) {
    char szCwd[PATH_MAX];
    ASSERT_NE(getcwd(szCwd, sizeof szCwd), nullptr);
    const TestArgv argv({"-f", "app.dl", "-c", "usb"});
    CommandLineArgs args;
    EXPECT_TRUE(ParseCommandLine(argv.Count(), argv.Data(), args));
    EXPECT_EQ(args.m_strFilePath, std::string(szCwd) + "/app.dl");
}

TEST(ReadCommandLine, AppliesAnAcceptedSetAndLeavesTheRecordOtherwise) {
    VirtualClock clock;
    CSimHidBus bus(clock);
    LoaderSettings settings(bus, clock);
    settings.m_nSerialPortNum = 5;
    settings.m_bSetFactoryDefs = false;

    const TestArgv none({});
    EXPECT_EQ(ReadCommandLine(none.Count(), none.Data(), settings), CommandLineOutcome::Empty);
    const TestArgv bad({"-f", "app.dl", "-c", "modem"});
    EXPECT_EQ(ReadCommandLine(bad.Count(), bad.Data(), settings), CommandLineOutcome::Invalid);
    EXPECT_EQ(settings.m_nSerialPortNum, 5);
    EXPECT_FALSE(settings.m_bCommandLine);

    const TestArgv good({"-f", "/fw/app.dl", "-c", "vcom", "-p", "4"});
    EXPECT_EQ(ReadCommandLine(good.Count(), good.Data(), settings), CommandLineOutcome::Accepted);
    EXPECT_TRUE(settings.m_bCommandLine);
    EXPECT_TRUE(settings.m_bSetFactoryDefs);
    EXPECT_EQ(settings.m_nConnectMode, 3);
    EXPECT_EQ(settings.m_nSerialPortNum, 4);
    EXPECT_EQ(settings.m_nVComPortNum, 4);
    EXPECT_EQ(settings.m_nBitsPerSecondIndex, 0);
    EXPECT_EQ(settings.m_strFilePath, "/fw/app.dl");
    EXPECT_EQ(settings.m_strFileName, "app.dl");
}

}  // namespace

namespace {

// A desktop opens a file with the program: one token that is no option preselects it.
TEST(ReadSingleFileToken, OneFileTokenIsPreselectedForTheWizard) {
    VirtualClock clock;
    CSimHidBus bus(clock);
    struct Case {
        std::vector<const char*> tokens;
        bool bTaken;
        std::string strPath;
        std::string strName;
    };
    const std::vector<Case> cases = {
        {{"pellorin", "/fw/app.dl"}, true, "/fw/app.dl", "app.dl"},
        {{"pellorin", "sub/app with space.dl"},
         true,
         "/home/u/sub/app with space.dl",
         "app with space.dl"},
        {{"pellorin", "app.dl"}, true, "/home/u/app.dl", "app.dl"},
        {{"pellorin", "-h"}, false, "", ""},
        {{"pellorin", "folder/"}, false, "", ""},
        {{"pellorin", ""}, false, "", ""},
        {{"pellorin", "a.dl", "b.dl"}, false, "", ""},
    };
    for (const Case& c : cases) {
        LoaderSettings settings(bus, clock);
        EXPECT_EQ(ReadSingleFileToken(static_cast<int>(c.tokens.size()), c.tokens.data(), settings,
                                      "/home/u"),
                  c.bTaken)
            << c.tokens.back();
        EXPECT_EQ(settings.m_strFilePath, c.strPath);
        EXPECT_EQ(settings.m_strFileName, c.strName);
        EXPECT_FALSE(settings.m_bCommandLine);
    }
}

}  // namespace
