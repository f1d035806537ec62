// SPDX-License-Identifier: MIT
// Two pellorin runs of one user at the same time, each on its own simulated reader, sharing the
// user's cache folder: each reader gets its own package and nothing of the other's.
#include <gtest/gtest.h>

#include <filesystem>

#include "e2e/Processes.h"
#include "unit/engine/EngineTestSupport.h"

using namespace e2e;
using namespace enginetest;
namespace fs = std::filesystem;

namespace {

TEST(ParallelRuns, EachReaderGetsOnlyItsOwnPackage) {
    TempFolder dir;
    struct Run {
        std::string strName;
        int nPort;
        unsigned nSeed;
        std::unique_ptr<SimProcess> sim;
        pid_t pid = -1;
    };
    std::vector<Run> runs;
    runs.push_back({"a", 3, 10, nullptr});
    runs.push_back({"b", 4, 20, nullptr});

    std::string strPorts = "[Ports]\n";
    for (Run& run : runs) {
        const std::string strHere = dir / (run.strName + "/");
        fs::create_directories(strHere + "received");
        run.sim = std::make_unique<SimProcess>(
            strHere, std::vector<std::string>{"--record", strHere + "received"});
        strPorts += "COM" + std::to_string(run.nPort) + "=" + run.sim->SlavePath() + "\n";
        // The same member names in both packages, with different contents; each file's storing
        // wait keeps the runs side by side for several seconds.
        ZipBuilder zip(strHere + "pack.zip");
        for (unsigned i = 1; i <= 3; ++i) {
            zip.Add(std::to_string(i) + ".img", Pattern(2000, run.nSeed + i));
        }
        zip.Write();
    }
    WriteFile(dir / "config/Vantrel/pellorin.conf", strPorts);

    const auto env = Environment({{"XDG_CONFIG_HOME", dir / "config"},
                                  {"XDG_CACHE_HOME", dir / "cache"},
                                  {"DISPLAY", ""},
                                  {"WAYLAND_DISPLAY", ""},
                                  {"QT_QPA_PLATFORM", ""},
                                  {"LANGUAGE", "en"}});
    for (Run& run : runs) {
        const std::string strHere = dir / (run.strName + "/");
        run.pid = Spawn(kPellorin,
                        {"-f", strHere + "pack.zip", "-c", "vcom", "-p", std::to_string(run.nPort)},
                        env, strHere + "pellorin.out", strHere + "pellorin.err");
        ::usleep(500000);
    }
    for (Run& run : runs) {
        const std::string strHere = dir / (run.strName + "/");
        EXPECT_EQ(WaitExitCode(run.pid), 0) << run.strName << ReadText(strHere + "pellorin.err");
        std::vector<std::string> received;
        for (const auto& entry : fs::directory_iterator(strHere + "received")) {
            received.push_back(entry.path().filename());
        }
        std::sort(received.begin(), received.end());
        EXPECT_EQ(received, (std::vector<std::string>{"1.img", "2.img", "3.img"})) << run.strName;
        for (unsigned i = 1; i <= 3; ++i) {
            const std::string strFile = std::to_string(i) + ".img";
            EXPECT_EQ(ReadAll(strHere + "received/" + strFile), Pattern(2000, run.nSeed + i))
                << run.strName << " " << strFile;
        }
    }
    // Both runs removed their own folders when they ended.
    EXPECT_TRUE(fs::is_empty(dir / "cache/pellorin/plr"));
}

}  // namespace
