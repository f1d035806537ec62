// SPDX-License-Identifier: MIT
// The return watches' schedules.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/engine/presence/ReaderPresence.h"
#include "unit/engine/EngineTestSupport.h"

namespace {

TEST(ReturnWatch, AnArrivalCountsOnlyAfterTheNodeWasGone) {
    enginetest::TempFolder folder;
    const std::string strNode = folder / "ttyACM0";
    enginetest::WriteFile(strNode, "");
    auto watch = MakeArrivalWatch([strNode] { return PortNodePresent(strNode); });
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
