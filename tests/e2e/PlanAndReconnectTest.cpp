// SPDX-License-Identifier: MIT
// pellorin --plan and --fast-reconnect against pellorin-sim over a pseudo-terminal, in real
// time: a plan sends only the opening's commands, and a firmware package ends far sooner when
// the reboot wait ends with the reader's return.
#include <gtest/gtest.h>

#include <chrono>

#include "e2e/Processes.h"
#include "unit/engine/EngineTestSupport.h"

using namespace e2e;
using namespace enginetest;

namespace {

// Runs plans and a timed firmware download, with the simulated reader reached through a link that
// the settings name as COM3. StartSim writes that setting, and Pellorin adds the matching port to
// the arguments of each run. The desk test starts no simulator and writes no settings: the
// reader's identity comes from the command line.
class PlanAndReconnectTest : public ::testing::Test {
protected:
    // pellorin-sim behind a link that goes away while it reboots; COM3 names the link.
    std::unique_ptr<SimProcess> StartSim(std::vector<std::string> args = {}) {
        args.insert(args.end(), {"--link", dir / "reader"});
        auto sim = std::make_unique<SimProcess>(dir.Path(), args);
        WriteFile(dir / "config/Vantrel/pellorin.conf", "[Ports]\nCOM3=" + (dir / "reader") + "\n");
        return sim;
    }
    RunResult Pellorin(std::vector<std::string> args) {
        args.insert(args.end(), {"-c", "vcom", "-p", "3"});
        return RunPellorin(dir.Path(), args, PrivateRunEnvironment(dir.Path()));
    }
    // The image follows the firmware, so the package can finish only when the reader is back from
    // its reboot.
    void WriteFirmwarePackage() {
        ZipBuilder zip(dir / "update.zip");
        zip.Add("app.adl", Firmware(".adl", "21000000050016", 20000));
        zip.Add("logo.img", Pattern(500));
        zip.Write();
    }

    TempFolder dir;
};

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

}  // namespace
