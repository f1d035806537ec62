// SPDX-License-Identifier: MIT
#include "core/base/Clock.h"

#include <gtest/gtest.h>

// Checks that a virtual clock starts at 0 and jumps by the pause asked for without ever going
// back, while the steady clock, measured from its own earlier reading, lets that time really pass.
TEST(VirtualClock, SleepingMovesTimeAtOnceAndIgnoresNegativePauses) {
    VirtualClock clock;
    clock.Sleep(20000);
    clock.Sleep(-5);
    clock.Sleep(0);
    EXPECT_EQ(clock.NowMs(), 20000);
}

TEST(VirtualClock, SleepingUntilATimeNeverGoesBack) {
    VirtualClock clock;
    clock.SleepUntil(150);
    EXPECT_EQ(clock.NowMs(), 150);
    clock.SleepUntil(100);
    EXPECT_EQ(clock.NowMs(), 150);
}

TEST(SteadyClock, NeverGoesBack) {
    auto& clock = SteadyClock::Instance();
    auto before = clock.NowMs();
    clock.Sleep(2);
    EXPECT_GE(clock.NowMs(), before + 2);
    clock.SleepUntil(before + 4);
    EXPECT_GE(clock.NowMs(), before + 4);
}
