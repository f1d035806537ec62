// SPDX-License-Identifier: MIT
// The step times where they turn on the reader's return, and the return watches' schedules.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/base/ConnectMode.h"
#include "core/engine/presence/ReaderPresence.h"
#include "core/engine/times/StepTimes.h"
#include "unit/engine/EngineTestSupport.h"

namespace {

// The reboot wait after a confirmed install, with the reader booting in nBootMs.
int RebootWaitMs(const ReaderTimes& reader, bool bLong = false) {
    const LinkTimes link{CONNECT_VCOM, 0};
    FileTimes file;
    file.bLongRebootWait = bLong;
    StepState state;
    ExpectedStepTime(STEP_AWAIT_INSTALL, file, link, reader, state);
    return ExpectedStepTime(STEP_REBOOT_WAIT, file, link, reader, state).nExpectedMs;
}

TEST(StepTimes, AReturnEndsTheRebootWaitOnlyWhenItIsAskedForAndSoonerThanTheWait) {
    const int nReopenMs = HandshakeMs(LinkTimes{CONNECT_VCOM, 0}, true);
    // The reader confirms at once; the install wait's first poll sees that 1002 ms later, so
    // its boot is 1002 ms along when the reboot wait starts.
    struct Case {
        bool bFast;
        bool bProbe;
        int nBootMs;
        bool bLong;
        int nExpectedMs;
    } const cases[] = {
        {false, false, 4000, false, 20000},
        {true, false, kBootUnknown, false, 20000},
        {true, false, 4000, false, 3000 + nReopenMs},  // 2998 up to the next 20 ms poll
        {true, false, 4100, false, 3100 + nReopenMs},
        {true, true, 1000, false, 3000 + nReopenMs},    // asked first after 3 s
        {true, true, 4500, false, 4000 + nReopenMs},    // then once a second
        {true, false, 25000, false, 20000},             // never longer than the wait
        {true, false, 25000, true, 24000 + nReopenMs},  // the 30 s wait of M771051 packages
    };
    for (const Case& c : cases) {
        ReaderTimes reader;
        reader.bFastReconnect = c.bFast;
        reader.bProbe = c.bProbe;
        reader.nBootMs = c.nBootMs;
        EXPECT_EQ(RebootWaitMs(reader, c.bLong), c.nExpectedMs)
            << c.bFast << c.bProbe << " " << c.nBootMs << " " << c.bLong;
    }
}

TEST(ReturnWatch, AnArrivalCountsOnlyAfterTheNodeWasGone) {
    enginetest::TempFolder folder;
    const std::string strNode = folder / "ttyACM0";
    enginetest::WriteFile(strNode, "");
    auto watch = MakeNodeReturnWatch(strNode);
    watch->Begin();
    EXPECT_FALSE(watch->MayBeBack(20));  // still there from before the reboot
    std::filesystem::remove(strNode);
    EXPECT_FALSE(watch->MayBeBack(40));
    enginetest::WriteFile(strNode, "");
    EXPECT_TRUE(watch->MayBeBack(60));
    watch->NotAnswered(500);  // back, but silent: asked again a second later
    EXPECT_FALSE(watch->MayBeBack(1480));
    EXPECT_TRUE(watch->MayBeBack(1500));
    watch->Begin();  // the next wait needs a new departure
    EXPECT_FALSE(watch->MayBeBack(20));
}

TEST(ReturnWatch, ProbingStartsAfterThreeSecondsThenOnceASecond) {
    auto watch = MakeProbeReturnWatch();
    watch->Begin();
    EXPECT_FALSE(watch->MayBeBack(2980));
    EXPECT_TRUE(watch->MayBeBack(3000));
    watch->NotAnswered(3400);
    EXPECT_FALSE(watch->MayBeBack(3980));
    EXPECT_TRUE(watch->MayBeBack(4000));
    watch->Begin();  // a new wait starts over
    EXPECT_FALSE(watch->MayBeBack(2000));
}

}  // namespace
