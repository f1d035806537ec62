// SPDX-License-Identifier: MIT
// A station against pellorin-sim readers that come and go through their --link paths, as
// readers plugged into a bench do: each gets the package once, a reader pulled mid-transfer is
// tried again when it is back, one plugged again after success is left alone, and the journal
// survives a station killed mid-run.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <thread>

#include "cli/station/StationJournal.h"
#include "core/base/Sha256.h"
#include "e2e/Processes.h"
#include "unit/engine/EngineTestSupport.h"

using namespace e2e;
using namespace enginetest;

namespace {

constexpr std::int64_t kFirstSerial = 1000000000;
// Some hundred data blocks: a transfer long enough to pull a reader in the middle of it.
constexpr std::size_t kPackageSize = 60000;

class StationTest : public ::testing::Test {
protected:
    void SetUp() override {
        WriteFile(dir / "app.img", Pattern(kPackageSize, 3));
        ASSERT_TRUE(FileSha256Hex(dir / "app.img", strSha256));
    }
    void TearDown() override {
        StopStation(SIGKILL);
        sims.clear();
    }

    std::string Link(int n) const { return dir / ("r" + std::to_string(n)); }
    // Plugs reader n in: a fresh pellorin-sim with its own folder per plugging.
    void Plug(int n, std::vector<std::string> extra = {}) {
        const int nPlugging = ++pluggings[n];
        const std::string strDir =
            dir / ("sim" + std::to_string(n) + "-" + std::to_string(nPlugging) + "/");
        std::filesystem::create_directories(strDir + "received");
        std::vector<std::string> args = {"--serial",      std::to_string(kFirstSerial + n),
                                         "--link",        Link(n),
                                         "--record",      strDir + "received",
                                         "--store-delay", "20"};
        args.insert(args.end(), extra.begin(), extra.end());
        sims[n] = std::make_unique<SimProcess>(strDir, args);
    }
    void Unplug(int n) { sims.erase(n); }
    // The data blocks that plugging k of reader n received.
    std::size_t DataBlocks(int n, int nPlugging) const {
        std::istringstream lines(ReadText(
            dir / ("sim" + std::to_string(n) + "-" + std::to_string(nPlugging) + "/sim.err")));
        std::size_t nCount = 0;
        for (std::string strLine; std::getline(lines, strLine);) {
            nCount += strLine.find(" data ") != std::string::npos ? 1 : 0;
        }
        return nCount;
    }
    bool Received(int n, int nPlugging) const {
        return ReadAll(dir / ("sim" + std::to_string(n) + "-" + std::to_string(nPlugging) +
                              "/received/app.img")) == Pattern(kPackageSize, 3);
    }

    void StartStation(int nReaders) {
        std::vector<std::string> args = {"--station", "-f",        dir / "app.img",      "-c",
                                         "vcom",      "--journal", dir / "station.jsonl"};
        for (int n = 1; n <= nReaders; ++n) {
            args.insert(args.end(), {"--device", Link(n)});
        }
        ++nStations;
        station = Spawn(kPellorin, args, Environment(PrivateRunEnvironment(dir.Path())),
                        StationOut(), StationErr());
    }
    std::string StationOut() const {
        return dir / ("station" + std::to_string(nStations) + ".out");
    }
    std::string StationErr() const {
        return dir / ("station" + std::to_string(nStations) + ".err");
    }
    int StopStation(int nSignal) {
        if (station <= 0) {
            return -1;
        }
        ::kill(station, nSignal);
        const int nCode = WaitExitCode(station);
        station = -1;
        return nCode;
    }

    std::vector<JournalRecord> Records() const {
        JournalContents contents;
        std::string strError;
        ReadJournal(dir / "station.jsonl", contents, strError);
        return contents.records;
    }
    std::size_t Count(std::int64_t nReaderId, const std::string& strOutcome) const {
        const auto records = Records();
        return static_cast<std::size_t>(
            std::count_if(records.begin(), records.end(), [&](const JournalRecord& record) {
                return record.nReaderId == nReaderId && record.strOutcome == strOutcome;
            }));
    }
    // Waits for what the station does, not for a time: the deadline only ends a test that hangs.
    static bool WaitUntil(const std::function<bool()>& fnDone, int nSeconds = 180) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(nSeconds);
        while (!fnDone()) {
            if (std::chrono::steady_clock::now() > end) {
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return true;
    }

    TempFolder dir;
    std::string strSha256;
    std::map<int, std::unique_ptr<SimProcess>> sims;
    std::map<int, int> pluggings;
    pid_t station = -1;
    int nStations = 0;
};

TEST_F(StationTest, TwentyReadersArriveAndEachGetsThePackageOnce) {
    constexpr int kReaders = 20;
    constexpr int kPulled = 5;     // pulled out mid-transfer, then plugged in again
    constexpr int kReplugged = 7;  // plugged in again after it was done
    StartStation(kReaders);
    // Arrivals at random moments of a minute, compressed ten times.
    std::mt19937 random(20);
    std::vector<int> arrivalsMs;
    for (int n = 0; n < kReaders; ++n) {
        arrivalsMs.push_back(std::uniform_int_distribution<int>(0, 6000)(random));
    }
    std::sort(arrivalsMs.begin(), arrivalsMs.end());
    const auto start = std::chrono::steady_clock::now();
    for (int n = 1; n <= kReaders; ++n) {
        std::this_thread::sleep_until(start + std::chrono::milliseconds(arrivalsMs[n - 1]));
        // The pulled reader stops taking data early, so that it is pulled mid-transfer.
        Plug(n, n == kPulled ? std::vector<std::string>{"--stop-reading-after-blocks", "2"}
                             : std::vector<std::string>{});
    }
    ASSERT_TRUE(WaitUntil([&] { return DataBlocks(kPulled, 1) >= 2; }));
    Unplug(kPulled);
    ASSERT_TRUE(WaitUntil([&] { return Count(kFirstSerial + kPulled, "failed") == 1; }))
        << ReadText(StationOut());
    Plug(kPulled);

    ASSERT_TRUE(WaitUntil([&] { return Count(kFirstSerial + kReplugged, "done") == 1; }));
    Unplug(kReplugged);
    ASSERT_TRUE(WaitUntil([&] {
        return ReadText(StationOut()).find(Link(kReplugged) + ": unplugged") != std::string::npos;
    }));
    Plug(kReplugged);
    ASSERT_TRUE(WaitUntil([&] {
        return ReadText(StationOut()).find(Link(kReplugged) + ": already done") !=
               std::string::npos;
    })) << ReadText(StationOut());
    ASSERT_TRUE(WaitUntil([&] {
        for (int n = 1; n <= kReaders; ++n) {
            if (Count(kFirstSerial + n, "done") == 0) {
                return false;
            }
        }
        return true;
    })) << ReadText(StationOut())
        << ReadText(dir / "station.jsonl");
    EXPECT_EQ(StopStation(SIGINT), 11) << ReadText(StationErr());

    // One record per run: a done one for each reader, and the failed first run of the pulled one.
    const auto records = Records();
    EXPECT_EQ(records.size(), static_cast<std::size_t>(kReaders + 1));
    for (int n = 1; n <= kReaders; ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(Count(kFirstSerial + n, "done"), 1u);
    }
    for (const JournalRecord& record : records) {
        EXPECT_EQ(record.strSha256, strSha256);
        EXPECT_EQ(record.strPackage, dir / "app.img");
        EXPECT_EQ(record.before.nApp, 310);  // the simulated reader's application version
    }
    // The package reached each reader exactly once; the re-plugged one was asked who it is, and
    // got nothing.
    for (int n = 1; n <= kReaders; ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(Received(n, 1), n != kPulled);
    }
    EXPECT_TRUE(Received(kPulled, 2));
    EXPECT_EQ(DataBlocks(kReplugged, 2), 0u);
    EXPECT_FALSE(Received(kReplugged, 2));
}

// A station killed mid-run loses only the run in flight: started again, it reports the record
// cut short by the crash, leaves the finished readers alone and serves the one it was serving.
TEST_F(StationTest, KilledMidRunAndStartedAgainRedoesNoFinishedReader) {
    StartStation(3);
    Plug(1);
    Plug(2);
    Plug(3, {"--reply-delay", "300"});
    ASSERT_TRUE(WaitUntil([&] {
        return Count(kFirstSerial + 1, "done") == 1 && Count(kFirstSerial + 2, "done") == 1 &&
               DataBlocks(3, 1) >= 1;
    })) << ReadText(StationOut());
    EXPECT_EQ(StopStation(SIGKILL), 128 + SIGKILL);
    // A power cut in the middle of writing a record leaves part of its line.
    const std::string strTorn = JournalLine(Records().front());
    std::ofstream(dir / "station.jsonl", std::ios::app) << strTorn.substr(0, strTorn.size() / 2);
    Unplug(3);
    Plug(3);
    const std::size_t nBlocks1 = DataBlocks(1, 1);
    const std::size_t nBlocks2 = DataBlocks(2, 1);

    StartStation(3);
    ASSERT_TRUE(WaitUntil([&] { return Count(kFirstSerial + 3, "done") == 1; }))
        << ReadText(StationOut()) << ReadText(StationErr());
    ASSERT_TRUE(WaitUntil([&] {
        const std::string strOut = ReadText(StationOut());
        return strOut.find(Link(1) + ": already done") != std::string::npos &&
               strOut.find(Link(2) + ": already done") != std::string::npos;
    })) << ReadText(StationOut());
    EXPECT_EQ(StopStation(SIGTERM), 11);
    EXPECT_NE(ReadText(StationErr()).find("its last record is incomplete"), std::string::npos)
        << ReadText(StationErr());
    EXPECT_EQ(DataBlocks(1, 1), nBlocks1);
    EXPECT_EQ(DataBlocks(2, 1), nBlocks2);
    EXPECT_EQ(Records().size(), 3u);
}

}  // namespace
