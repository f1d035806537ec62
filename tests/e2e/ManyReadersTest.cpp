// SPDX-License-Identifier: MIT
// One run into four pellorin-sim readers named with --device, one of which never answers, plans
// and waits for several readers, and --list --identify of named readers; real processes over
// pseudo-terminals.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>

#include "e2e/Processes.h"
#include "unit/engine/EngineTestSupport.h"

using namespace e2e;
using namespace enginetest;

namespace {

// Starts several simulated readers and passes their terminals to one run of the program with
// --device, so no settings file is needed. Each reader has its own folder, serial number and
// command log, which lets a test tell what reached which reader. The tests start readers numbered
// from 1 in order, so reader n is sims[n - 1]. The environment and the temporary folder are
// shared.
class ManyReadersTest : public ::testing::Test {
protected:
    std::map<std::string, std::string> Env() const { return PrivateRunEnvironment(dir.Path()); }
    // Reader n with its own folder, serial number and received files; bSilent: it acknowledges
    // nothing, so no handshake gets through.
    void StartSim(int n, bool bSilent) {
        // The slash at the end matters, since file names are appended to this string directly.
        const std::string strDir = dir / ("sim" + std::to_string(n) + "/");
        std::filesystem::create_directories(strDir + "received");
        // The serial number comes back as the reader ID in the program's output: reader 3 shows as
        // 1000000003.
        std::vector<std::string> args = {"--serial", std::to_string(1000000000 + n), "--record",
                                         strDir + "received"};
        if (bSilent) {
            args.insert(args.end(), {"--no-probe", "--refuse", "PIWJ"});
        }
        sims.push_back(std::make_unique<SimProcess>(strDir, args));
    }
    std::string Received(int n, const std::string& strName) const {
        return dir / ("sim" + std::to_string(n) + "/received/" + strName);
    }

    TempFolder dir;
    // Declared after the folder and so destroyed before it: the simulators are gone when the
    // folder that holds their files goes.
    std::vector<std::unique_ptr<SimProcess>> sims;
};

TEST_F(ManyReadersTest, FourNamedReadersOneSilentTheOthersGetTheSameBytes) {
    for (int n = 1; n <= 4; ++n) {
        // Reader 3 is the silent one, which is sims[2] in the checks below.
        StartSim(n, n == 3);
    }
    const auto data = Pattern(60 * 1024, 5);
    WriteFile(dir / "logo.img", data);
    std::vector<std::string> args = {"-f", dir / "logo.img", "-c", "vcom"};
    for (const auto& sim : sims) {
        args.insert(args.end(), {"--device", sim->SlavePath()});
    }

    const RunResult run = RunPellorin(dir.Path(), args, Env());

    // The silent reader's code: nothing came back to the handshake.
    constexpr int kNotConnected = 4;
    // One failed reader decides the exit code, although the other three succeed.
    EXPECT_EQ(run.nExitCode, kNotConnected) << run.strOut << run.strErr;
    for (int n : {1, 2, 4}) {
        EXPECT_EQ(ReadAll(Received(n, "logo.img")), data) << "reader " << n;
    }
    // The file must not even have been started, since the handshake comes before any file data.
    EXPECT_FALSE(std::filesystem::exists(Received(3, "logo.img")));
    const std::string strSilent = sims[2]->SlavePath();
    // The summary counts successes out of all named readers and gives each failed one with its
    // code.
    EXPECT_NE(run.strOut.find("3 of 4 readers succeeded; failed: " + strSilent + " (code 4)."),
              std::string::npos)
        << run.strOut;
    // One summary row per reader, with its reader ID.
    for (int n : {1, 2, 4}) {
        EXPECT_NE(run.strOut.find(std::to_string(1000000000 + n)), std::string::npos) << n;
    }
}

TEST_F(ManyReadersTest, TheLogNamesTheReaderOfEachLine) {
    StartSim(1, false);
    StartSim(2, false);
    WriteFile(dir / "logo.img", Pattern(3000, 2));
    const RunResult run =
        RunPellorin(dir.Path(),
                    {"--log-file", dir / "run.log", "-f", dir / "logo.img", "-c", "vcom",
                     "--device", sims[0]->SlavePath(), "--device", sims[1]->SlavePath()},
                    Env());
    EXPECT_EQ(run.nExitCode, 0) << run.strErr;
    const std::string strLog = ReadText(dir / "run.log");
    for (const auto& sim : sims) {
        // Each message is searched together with the terminal path in front of it, so a line
        // logged under the wrong reader's name does not count.
        EXPECT_NE(strLog.find("] " + sim->SlavePath() + ": command 'I' packet"), std::string::npos)
            << strLog;
        EXPECT_NE(strLog.find("] " + sim->SlavePath() + ": done: code 0"), std::string::npos)
            << strLog;
    }
}

// A plan per named reader, each with the reader's own identity, and nothing sent but the
// opening; the run ends with the code of the first reader whose download would fail.
TEST_F(ManyReadersTest, APlanPerReaderSendsNothingAndEndsWithTheFirstRefusal) {
    for (int n = 1; n <= 3; ++n) {
        StartSim(n, n == 2);
    }
    WriteFile(dir / "logo.img", Pattern(300));
    for (const bool bJson : {false, true}) {
        std::vector<std::string> args = {"--plan", "-f", dir / "logo.img", "-c", "vcom"};
        args.insert(args.begin(), bJson ? "--json" : "--log-file=" + (dir / "plans.log"));
        for (const auto& sim : sims) {
            args.insert(args.end(), {"--device", sim->SlavePath()});
        }
        const RunResult run = RunPellorin(dir.Path(), args, Env());
        EXPECT_EQ(run.nExitCode, 4) << run.strOut << run.strErr;
        if (!bJson) {
            EXPECT_NE(run.strOut.find("3 readers; the longest: "), std::string::npos) << run.strOut;
            // Each plan's exchanges are in the log, every line led by its reader.
            const std::string strLog = ReadText(dir / "plans.log");
            for (const auto& sim : sims) {
                EXPECT_NE(strLog.find(sim->SlavePath() + ": command 0x05 "), std::string::npos)
                    << strLog;
            }
            EXPECT_NE(run.strOut.find("The run would end with code 4 (" + sims[1]->SlavePath()),
                      std::string::npos)
                << run.strOut;
            continue;
        }
        std::istringstream lines(run.strOut);
        std::vector<nlohmann::json> plans;
        for (std::string strLine; std::getline(lines, strLine);) {
            plans.push_back(nlohmann::json::parse(strLine));
        }
        ASSERT_EQ(plans.size(), 3u) << run.strOut;
        for (std::size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(plans[i]["event"], "plan");
            EXPECT_EQ(plans[i]["device"], sims[i]->SlavePath());
            EXPECT_EQ(plans[i]["code"], i == 1 ? 4 : 0);
            EXPECT_EQ(plans[i]["reader"]["reader_id"], i == 1 ? 0 : 1000000001 + i);
        }
    }
    for (int n : {1, 3}) {
        std::string strCommands;
        for (const std::string& strLine : sims[static_cast<std::size_t>(n - 1)]->Log()) {
            strCommands += strLine.substr(0, strLine.find(' ')) + " ";
        }
        EXPECT_EQ(strCommands, "0x05 P P P I I 0x05 P P P I I ") << "reader " << n;
        EXPECT_FALSE(std::filesystem::exists(Received(n, "logo.img")));
    }
}

// --wait with several readers: a named port that appears only after the run began is waited
// for, while the reader that is there gets its file.
TEST_F(ManyReadersTest, AWaitLastsUntilEveryNamedReaderIsThere) {
    StartSim(1, false);
    const std::string strLate = dir / "late-reader";
    WriteFile(dir / "logo.img", Pattern(3000, 4));
    const std::string strOut = dir / "pellorin.out";
    const std::string strErr = dir / "pellorin.err";
    const pid_t pid = Spawn(kPellorin,
                            {"--wait=120", "-f", dir / "logo.img", "-c", "vcom", "--device",
                             sims[0]->SlavePath(), "--device", strLate},
                            Environment(Env()), strOut, strErr);
    // The reader that is there is served first; then the other one appears.
    int nStatus = 0;
    while (!std::filesystem::exists(Received(1, "logo.img"))) {
        ASSERT_NE(::waitpid(pid, &nStatus, WNOHANG), pid) << ReadText(strOut) << ReadText(strErr);
        ::usleep(10000);
    }
    const std::string strDir = dir / "sim2/";
    std::filesystem::create_directories(strDir + "received");
    sims.push_back(std::make_unique<SimProcess>(
        strDir, std::vector<std::string>{"--serial", "1000000002", "--record", strDir + "received",
                                         "--link", strLate}));
    EXPECT_EQ(WaitExitCode(pid), 0) << ReadText(strOut) << ReadText(strErr);
    EXPECT_EQ(ReadAll(Received(2, "logo.img")), Pattern(3000, 4));
}

// Ctrl+C while readers install their firmware: like a single run, the warning that a reader may
// still be installing names each such reader (and only those), and its done object carries it.
TEST_F(ManyReadersTest, CtrlCDuringTheInstallWaitsWarnsOfEachBusyReader) {
    WriteFile(dir / "app.dl", Firmware(".dl", "24000000050016"));
    const std::string strOut = dir / "pellorin.out";
    const std::string strErr = dir / "pellorin.err";
    auto Installing = [&](const std::string& strDevice) {
        std::istringstream lines(ReadText(strOut));
        for (std::string strLine; std::getline(lines, strLine);) {
            if (strLine.find("\"event\":\"phase\"") != std::string::npos &&
                strLine.find("\"phase\":\"installing\"") != std::string::npos &&
                strLine.find("\"device\":\"" + strDevice + "\"") != std::string::npos) {
                return true;
            }
        }
        return false;
    };
    // Two readers that never confirm the install and a silent third. A try in which a starved
    // simulated reader failed the exchange before its install wait is made again afresh.
    pid_t pid = -1;
    for (int nTry = 0; nTry < 5 && pid < 0; ++nTry) {
        sims.clear();
        for (int n = 1; n <= 3; ++n) {
            const std::string strDir = dir / ("sim" + std::to_string(n) + "/");
            std::filesystem::create_directories(strDir);
            std::vector<std::string> simArgs = {"--serial", std::to_string(1000000000 + n)};
            if (n == 3) {
                simArgs.insert(simArgs.end(), {"--no-probe", "--refuse", "PIWJ"});
            } else {
                simArgs.insert(simArgs.end(), {"--install-delay", "never"});
            }
            sims.push_back(std::make_unique<SimProcess>(strDir, simArgs));
        }
        std::vector<std::string> args = {"--json", "-f", dir / "app.dl", "-c", "vcom"};
        for (const auto& sim : sims) {
            args.insert(args.end(), {"--device", sim->SlavePath()});
        }
        pid = Spawn(kPellorin, args, Environment(Env()), strOut, strErr);
        auto BothInstalling = [&] {
            return Installing(sims[0]->SlavePath()) && Installing(sims[1]->SlavePath());
        };
        int nStatus = 0;
        bool bEnded = false;
        for (int i = 0; i < 1000 && !BothInstalling() && !bEnded; ++i) {
            bEnded = ::waitpid(pid, &nStatus, WNOHANG) == pid;
            ::usleep(10000);
        }
        if (!BothInstalling()) {
            if (!bEnded) {
                ::kill(pid, SIGKILL);
                WaitExitCode(pid);
            }
            pid = -1;
        }
    }
    ASSERT_GT(pid, 0) << ReadText(strOut);
    ::kill(pid, SIGINT);
    EXPECT_EQ(WaitExitCode(pid), 11) << ReadText(strErr);

    const std::string strHint =
        "The reader may still be installing the firmware or rebooting: leave it connected and "
        "powered until it answers again.";
    const std::string strErrText = ReadText(strErr);
    const std::string strJson = ReadText(strOut);
    for (int n = 0; n < 3; ++n) {
        const std::string strDevice = sims[static_cast<std::size_t>(n)]->SlavePath();
        const bool bBusy = n < 2;
        EXPECT_EQ(strErrText.find(strDevice + ": " + strHint + "\n") != std::string::npos, bBusy)
            << strErrText;
        std::istringstream lines(strJson);
        bool bDone = false;
        for (std::string strLine; std::getline(lines, strLine);) {
            if (strLine.find("\"event\":\"done\"") != std::string::npos &&
                strLine.find("\"device\":\"" + strDevice + "\"") != std::string::npos) {
                bDone = true;
                EXPECT_EQ(strLine.find("\"hint\":\"" + strHint + "\"") != std::string::npos, bBusy)
                    << strLine;
            }
        }
        EXPECT_TRUE(bDone) << strDevice << "\n" << strJson;
    }
}

TEST_F(ManyReadersTest, ListIdentifyAsksExactlyTheNamedReaders) {
    for (int n = 1; n <= 3; ++n) {
        // Of the three readers, the second is silent and the first is left out of the command on
        // purpose.
        StartSim(n, n == 2);
    }
    const RunResult run = RunPellorin(dir.Path(),
                                      {"--list", "--identify", "-c", "vcom", "--device",
                                       sims[1]->SlavePath(), "--device", sims[2]->SlavePath()},
                                      Env());

    // The silent reader's code becomes the exit code, even though the other one was identified.
    EXPECT_EQ(run.nExitCode, 4) << run.strErr;
    // Rows follow the order of the --device options. A reader that fails still gets its row, with
    // the code and the message in place of the identity, and does not stop the next one.
    const std::string strExpected =
        "vcom  " + sims[1]->SlavePath() +
        "  -  -  not identified (code 4): The reader is either not connected to the host "
        "computer or it is not correctly configured for the current communication mode.\n"
        "vcom  " +
        sims[2]->SlavePath() +
        "  -  -  reader 1000000003  application 310  bootloader 105  radio 7  OEM 5  runs its "
        "application\n";
    EXPECT_EQ(run.strOut, strExpected);
    // The first reader was not named and heard nothing; the identified one got no 'W'.
    EXPECT_TRUE(sims[0]->Log().empty());
    const std::vector<std::string> log = sims[2]->Log();
    // With an empty log the loop below would pass without having checked a line.
    EXPECT_FALSE(log.empty());
    for (const std::string& strLine : log) {
        EXPECT_NE(strLine.rfind("W", 0), 0u) << strLine;
    }
}

}  // namespace
