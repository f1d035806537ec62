// SPDX-License-Identifier: MIT
#include "core/base/Clock.h"

#include <algorithm>
#include <chrono>
#include <thread>

// Implements waiting twice: on the steady clock, where the thread really sleeps, and on an atomic
// millisecond counter that a sleep moves forward. In both, SleepUntil counts from the same start
// as NowMs, so an end time is NowMs plus a duration. Sleeps of zero or less change nothing.
void SteadyClock::Sleep(int ms) {
    if (ms > 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    }
}

void SteadyClock::SleepUntil(std::int64_t nAtMs) {
    std::this_thread::sleep_until(
        std::chrono::steady_clock::time_point(std::chrono::milliseconds(nAtMs)));
}

void SteadyClock::SleepPast(std::chrono::steady_clock::time_point tAt, int ms) {
    std::this_thread::sleep_until(tAt + std::chrono::milliseconds(std::max(ms, 0)));
}

std::int64_t SteadyClock::NowMs() const {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

SteadyClock& SteadyClock::Instance() {
    static SteadyClock clock;
    return clock;
}

void VirtualClock::Sleep(int ms) {
    if (ms > 0) {
        m_nNowMs.fetch_add(ms);
    }
}

void VirtualClock::SleepUntil(std::int64_t nAtMs) {
    std::int64_t nNowMs = m_nNowMs.load();
    // A failed exchange reloads nNowMs, so the loop ends when this thread sets the time or another
    // has already moved it to nAtMs or beyond. Time never runs backwards.
    while (nNowMs < nAtMs && !m_nNowMs.compare_exchange_weak(nNowMs, nAtMs)) {
    }
}

void VirtualClock::SleepPast(std::chrono::steady_clock::time_point tAt, int ms) {
    std::this_thread::sleep_until(tAt);
    Sleep(ms);
}

std::int64_t VirtualClock::NowMs() const {
    return m_nNowMs.load();
}
