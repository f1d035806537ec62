// SPDX-License-Identifier: MIT
// The timed wait: 100 ticks on the clock with a progress report each, optional reply polls,
// cancel, and device changes that arrive through the progress callback.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "LinkFixture.h"
#include "core/base/StatusCodes.h"
#include "core/link/Progress.h"

using namespace linktest;

namespace {

// Records every report; the optional action runs inside it and decides whether to go on.
struct Reports {
    CReaderLink* pLink = nullptr;
    IClock* pClock = nullptr;
    std::vector<int> ticks;
    std::vector<std::int64_t> times;
    std::vector<bool> waiting;
    int nPhase = -1;
    std::function<bool(int nTick)> fnAction;

    static bool Callback(void* pContext, int nTick, int nPhase) {
        Reports& r = *static_cast<Reports*>(pContext);
        r.ticks.push_back(nTick);
        r.times.push_back(r.pClock->NowMs());
        r.waiting.push_back(r.pLink->m_bWaiting);
        r.nPhase = nPhase;
        return r.fnAction ? r.fnAction(nTick) : true;
    }
};

Reports ReportsFor(SimulatedLink& sim) {
    Reports r;
    r.pLink = &sim.Link();
    r.pClock = &sim.Clock();
    return r;
}

TEST(WaitWithProgress, HundredTicksWithoutPollLeaveTheStatusAlone) {
    for (const int nSeconds : {20, 0}) {
        SCOPED_TRACE(nSeconds);
        SimulatedLink sim(CONNECT_USB);
        ASSERT_NO_FATAL_FAILURE(sim.OpenAndClear());
        Reports reports = ReportsFor(sim);
        ReaderStatus status;
        status.m_nCode = RS_TIMEOUT;
        const std::int64_t nStart = sim.Clock().NowMs();

        EXPECT_TRUE(sim.Link().WaitWithProgress(status, nSeconds, &reports, PHASE_INSTALLING,
                                                &Reports::Callback, 0));
        EXPECT_EQ(status.m_nCode, RS_TIMEOUT);
        ASSERT_EQ(reports.ticks.size(), 100u);
        for (int i = 0; i < 100; ++i) {
            EXPECT_EQ(reports.ticks[i], i + 1);
            EXPECT_EQ(reports.times[i] - nStart, (i + 1) * nSeconds * 10);
            EXPECT_TRUE(reports.waiting[i]);
        }
        EXPECT_EQ(reports.nPhase, PHASE_INSTALLING);
        EXPECT_FALSE(sim.Link().m_bWaiting);
        EXPECT_TRUE(sim.Reader().Commands().empty());
    }
}

// A thread that comes back late from a tick (here 3 ms, as on a loaded host) does not move the
// ticks after it: the wait keeps its length.
TEST(WaitWithProgress, LateWakeUpsDoNotLengthenTheWait) {
    SimulatedLink sim(CONNECT_USB);
    ASSERT_NO_FATAL_FAILURE(sim.OpenAndClear());
    Reports reports = ReportsFor(sim);
    reports.fnAction = [&](int) {
        sim.Clock().Sleep(3);
        return true;
    };
    ReaderStatus status;
    const std::int64_t nStart = sim.Clock().NowMs();

    EXPECT_TRUE(
        sim.Link().WaitWithProgress(status, 2, &reports, PHASE_INSTALLING, &Reports::Callback, 0));
    ASSERT_EQ(reports.times.size(), 100u);
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(reports.times[i] - nStart, (i + 1) * 20);
    }
}

// The reader confirms 'W' after 1.5 s; the wait ends at the first tick whose poll sees it.
TEST(WaitWithProgress, AwaitedReplyEndsTheWaitEarly) {
    constexpr int kReplyDelayMs = 1500;
    SimulatedLink sim(CONNECT_USB);
    ASSERT_NO_FATAL_FAILURE(sim.OpenAndClear());
    sim.Reader().Configure([](SimReaderConfig& r) { r.m_nReplyDelayMs = kReplyDelayMs; });
    ReaderStatus status;
    ASSERT_TRUE(sim.Link().SendCommand(status, 40, 'W', nullptr, 0));
    const std::int64_t nDue = sim.Clock().NowMs() + kReplyDelayMs;
    Reports reports = ReportsFor(sim);

    EXPECT_TRUE(sim.Link().WaitWithProgress(status, 10, &reports, PHASE_INSTALLING,
                                            &Reports::Callback, 'd'));
    EXPECT_EQ(status.m_nCode, RS_REPLY_BEFORE_TIMEOUT);
    EXPECT_EQ(status.m_cResponseType, 'd');
    EXPECT_FALSE(sim.Link().m_bWaiting);
    // A poll sleeps 1 ms and reads with a 1 ms limit, so it sees what is due 2 ms after its
    // tick's report; the tick before did not.
    ASSERT_GE(reports.times.size(), 2u);
    EXPECT_GE(reports.times.back() + 2, nDue);
    EXPECT_LT(reports.times[reports.times.size() - 2] + 2, nDue);
}

TEST(WaitWithProgress, OtherReplyOrCancelEndsTheWaitWithItsCode) {
    struct Case {
        const char* szName;
        bool bWrongReply;
        int nCancelAtTick;
        int nCode;
        std::size_t nTicks;
    };
    for (const Case& c : {Case{"cancel", false, 3, RS_CANCELLED, 3},
                          Case{"other reply", true, 0, RS_UNEXPECTED_RESPONSE, 1}}) {
        SCOPED_TRACE(c.szName);
        SimulatedLink sim(CONNECT_USB);
        ASSERT_NO_FATAL_FAILURE(sim.OpenAndClear());
        ReaderStatus status;
        if (c.bWrongReply) {
            sim.Reader().Configure(
                [](SimReaderConfig& r) { r.m_answers['W'] = SimAnswer::Reply('x'); });
            ASSERT_TRUE(sim.Link().SendCommand(status, 40, 'W', nullptr, 0));
        }
        Reports reports = ReportsFor(sim);
        reports.fnAction = [&](int nTick) { return nTick != c.nCancelAtTick; };

        EXPECT_FALSE(sim.Link().WaitWithProgress(status, 5, &reports, PHASE_REBOOTING,
                                                 &Reports::Callback, 'd'));
        EXPECT_EQ(status.m_nCode, c.nCode);
        EXPECT_EQ(reports.ticks.size(), c.nTicks);
        EXPECT_FALSE(sim.Link().m_bWaiting);
    }
}

// A device change during the wait marks the link closed but must not reopen it. The wait runs
// to its end whether it polls for a confirmation or not; a poll on the closed link fails as
// not initialized and leaves that code.
TEST(WaitWithProgress, MarkClosedDuringTheWaitDoesNotReopen) {
    struct Case {
        char cExpectedType;
        bool bResult;
        int nCode;
        std::size_t nTicks;
    };
    for (const Case& c : {Case{'d', true, RS_NOT_INITIALIZED, 100}, Case{0, true, RS_OK, 100}}) {
        SCOPED_TRACE(c.cExpectedType);
        SimulatedLink sim(CONNECT_USB);
        ASSERT_NO_FATAL_FAILURE(sim.OpenAndClear());
        Reports reports = ReportsFor(sim);
        bool bMarked = false;
        reports.fnAction = [&](int nTick) {
            if (nTick == 5) {
                ReaderStatus arrival;
                bMarked = sim.Link().MarkClosed(arrival, true);
            }
            return true;
        };
        ReaderStatus status;

        EXPECT_EQ(sim.Link().WaitWithProgress(status, 2, &reports, PHASE_REBOOTING,
                                              &Reports::Callback, c.cExpectedType),
                  c.bResult);
        EXPECT_TRUE(bMarked);
        EXPECT_EQ(reports.ticks.size(), c.nTicks);
        EXPECT_EQ(status.m_nCode, c.nCode);
        EXPECT_FALSE(sim.Link().m_bOpen);
        EXPECT_FALSE(sim.Link().m_bWaiting);
        EXPECT_TRUE(sim.Reader().Commands().empty());

        // Outside a wait the same call reopens at once, with the final 'W'.
        ReaderStatus arrival;
        EXPECT_TRUE(sim.Link().MarkClosed(arrival, true));
        EXPECT_TRUE(sim.Link().m_bOpen);
        EXPECT_EQ(sim.Reader().CommandLetters(), "\x05PPPIW");
    }
}

}  // namespace
