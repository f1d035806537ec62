// SPDX-License-Identifier: MIT
// pellorin --plan, --wait and --fast-reconnect against pellorin-sim over a pseudo-terminal, in
// real time: a plan sends only the opening's commands, a firmware package ends far sooner when
// the reboot wait ends with the reader's return, and a reader named with --device is the one
// that the wait and the return watch look for, with and without --json.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <sstream>

#include "e2e/Processes.h"
#include "unit/engine/EngineTestSupport.h"

using namespace e2e;
using namespace enginetest;

namespace {

class PlanAndReconnectTest : public ::testing::Test {
protected:
    // pellorin-sim behind a link that goes away while it reboots; COM3 names the link unless
    // the runs name it with --device.
    std::unique_ptr<SimProcess> StartSim(std::vector<std::string> args = {},
                                         bool bOnComPort = true) {
        args.insert(args.end(), {"--link", dir / "reader"});
        auto sim = std::make_unique<SimProcess>(dir.Path(), args);
        if (bOnComPort) {
            WriteFile(dir / "config/Vantrel/pellorin.conf",
                      "[Ports]\nCOM3=" + (dir / "reader") + "\n");
        }
        return sim;
    }
    // COM3 of the settings names another device than the reader that the runs name with
    // --device: a node that is absent, or one that is there but is not the reader.
    void MapComPortElsewhere(bool bThere) {
        const std::string strOther = dir / "other";
        if (bThere) {
            WriteFile(strOther, "");
        }
        WriteFile(dir / "config/Vantrel/pellorin.conf", "[Ports]\nCOM3=" + strOther + "\n");
    }
    RunResult Pellorin(std::vector<std::string> args) {
        args.insert(args.end(), {"-c", "vcom", "-p", "3"});
        return RunPellorin(dir.Path(), args, PrivateRunEnvironment(dir.Path()));
    }
    void WriteFirmwarePackage() {
        ZipBuilder zip(dir / "update.zip");
        zip.Add("app.adl", Firmware(".adl", "21000000050016", 20000));
        zip.Add("logo.img", Pattern(500));
        zip.Write();
    }

    TempFolder dir;
};

// The JSON objects of a run's standard output, one per line.
std::vector<nlohmann::json> JsonLines(const std::string& strOut) {
    std::vector<nlohmann::json> objects;
    std::istringstream in(strOut);
    for (std::string strLine; std::getline(in, strLine);) {
        objects.push_back(nlohmann::json::parse(strLine));
    }
    return objects;
}

TEST_F(PlanAndReconnectTest, APlanSendsOnlyTheOpeningAndTheIdentityQuery) {
    auto sim = StartSim();
    WriteFirmwarePackage();
    const RunResult run = Pellorin({"--plan", "-f", dir / "update.zip"});
    EXPECT_EQ(run.nExitCode, 0) << run.strErr;
    std::vector<std::string> commands;
    for (const std::string& strLine : sim->Log()) {
        // Keeps the text up to the first space, so a line such as "P 1B ..." becomes "P"; a line
        // without a space is kept whole.
        commands.push_back(strLine.substr(0, strLine.find(' ')));
    }
    // The probe, three 'P' and the first 'I' are the handshake, the second 'I' is the job's own
    // query. Any command that carries file data would make the list longer.
    EXPECT_EQ(commands, (std::vector<std::string>{"0x05", "P", "P", "P", "I", "I"}));
    EXPECT_NE(run.strOut.find("app.adl: firmware; install, reboot, factory defaults"),
              std::string::npos)
        << run.strOut;
    EXPECT_NE(run.strOut.find("The download would succeed (exit code 0)."), std::string::npos);
}

TEST_F(PlanAndReconnectTest, APlanAtADeskEndsWithTheCodeTheRunWould) {
    WriteFile(dir / "app.dl", Firmware(".dl", "21000130050016"));
    // The two adjacent literals form one argument. Code 108 rather than the port's code 3 shows
    // that no reader was opened.
    const RunResult run = Pellorin({"--plan", "--identity",
                                    "221001200007123456789"
                                    "0A05C0016",
                                    "-f", dir / "app.dl"});
    EXPECT_EQ(run.nExitCode, 108) << run.strOut;
    EXPECT_NE(run.strOut.find("refused, code 108: The bootloader version on the reader must "
                              "first be upgraded"),
              std::string::npos)
        << run.strOut;
    // An identity that is too short is a usage error, found before any plan is made.
    EXPECT_EQ(Pellorin({"--plan", "--identity", "short", "-f", dir / "app.dl"}).nExitCode, 64);
}

TEST_F(PlanAndReconnectTest, FastReconnectEndsAFirmwarePackageAtLeastFifteenSecondsSooner) {
    WriteFirmwarePackage();
    std::vector<double> seconds;
    // The normal run comes first, so seconds[0] is the slow time and seconds[1] the fast one.
    for (const bool bFast : {false, true}) {
        // Made anew in each pass, so the second run does not meet a reader already updated by the
        // first.
        auto sim = StartSim({"--reboot-silence", "4000", "--quiet"});
        std::vector<std::string> args = {"-f", dir / "update.zip"};
        if (bFast) {
            args.insert(args.begin(), "--fast-reconnect");
        }
        // The steady clock does not jump when the system time is set.
        const auto start = std::chrono::steady_clock::now();
        const RunResult run = Pellorin(args);
        seconds.push_back(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        EXPECT_EQ(run.nExitCode, 0) << run.strOut << run.strErr;
        EXPECT_NE(run.strOut.find("The .zip file was successfully downloaded."), std::string::npos);
    }
    // Only the difference counts: 40 s against 20 s would pass, 24 s against 10 s would not.
    EXPECT_GE(seconds[0] - seconds[1], 15.0) << seconds[0] << " s against " << seconds[1] << " s";
}

TEST_F(PlanAndReconnectTest, AWaitForTheNamedReaderThatIsThereEndsAtOnce) {
    auto sim = StartSim({}, false);
    MapComPortElsewhere(false);
    WriteFile(dir / "logo.img", Pattern(500));
    const RunResult run =
        Pellorin({"--wait=6", "--device", dir / "reader", "-f", dir / "logo.img"});
    EXPECT_EQ(run.nExitCode, 0) << run.strErr;
    // The reader was there at the first look: no countdown began.
    EXPECT_EQ(run.strErr.find("Waiting up to"), std::string::npos) << run.strErr;
}

TEST_F(PlanAndReconnectTest, AWaitForTheNamedReaderLastsUntilItAppearsWithAndWithoutJson) {
    WriteFile(dir / "logo.img", Pattern(500));
    for (const bool bJson : {false, true}) {
        MapComPortElsewhere(true);
        std::vector<std::string> args = {
            "--wait=120", "--device", dir / "reader", "-f", dir / "logo.img",
            "-c",         "vcom",     "-p",           "3"};
        if (bJson) {
            args.insert(args.begin(), "--json");
        }
        const std::string strOut = dir / "pellorin.out";
        const std::string strErr = dir / "pellorin.err";
        const pid_t pid =
            Spawn(kPellorin, args, Environment(PrivateRunEnvironment(dir.Path())), strOut, strErr);
        // The reader appears only once the run says that it waits for it.
        int nStatus = 0;
        while (ReadText(strErr).find("Waiting up to 120 s for the reader") == std::string::npos) {
            ASSERT_NE(::waitpid(pid, &nStatus, WNOHANG), pid)
                << "json " << bJson << ": the run ended without waiting, exit "
                << WEXITSTATUS(nStatus) << "\n"
                << ReadText(strErr);
            ::usleep(10000);
        }
        auto sim = StartSim({"--quiet"}, false);
        const int nExitCode = WaitExitCode(pid);
        EXPECT_EQ(nExitCode, 0) << "json " << bJson << "\n" << ReadText(strErr);
        if (!bJson) {
            continue;
        }
        // The objects of the run of one reader, and its summary as after several readers.
        const std::vector<nlohmann::json> objects = JsonLines(ReadText(strOut));
        ASSERT_GE(objects.size(), 3u);
        EXPECT_EQ(objects.front()["event"], "start");
        const nlohmann::json& done = objects[objects.size() - 2];
        const nlohmann::json& summary = objects.back();
        EXPECT_EQ(done["event"], "done");
        EXPECT_EQ(done["code"], 0);
        EXPECT_EQ(summary["event"], "summary");
        EXPECT_EQ(summary["code"], 0);
        EXPECT_EQ(summary["device"], dir / "reader");
        EXPECT_EQ(summary["reader_id"], 1234567890);
    }
}

TEST_F(PlanAndReconnectTest, FastReconnectEndsTheRebootWaitWhenTheNamedReaderIsBack) {
    auto sim = StartSim({"--reboot-silence", "4000", "--quiet"}, false);
    MapComPortElsewhere(false);
    WriteFile(dir / "app.adl", Firmware(".adl", "21000000050016", 20000));
    const RunResult run =
        Pellorin({"--json", "--fast-reconnect", "--device", dir / "reader", "-f", dir / "app.adl"});
    EXPECT_EQ(run.nExitCode, 0) << run.strErr;
    // The reboot wait's ticks as its progress objects show them (one per tick of 200 ms): it
    // ended when the reader was back, long before its last tick, and its bar went to 100.
    std::vector<int> ticks;
    for (const nlohmann::json& object : JsonLines(run.strOut)) {
        if (object["event"] == "progress" && object["phase"] == "rebooting") {
            ticks.push_back(object["current"].get<int>());
        }
    }
    ASSERT_GE(ticks.size(), 2u) << run.strOut;
    EXPECT_EQ(ticks.back(), 100);
    EXPECT_LT(ticks[ticks.size() - 2], 90) << run.strOut;
}

}  // namespace
