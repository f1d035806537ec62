// SPDX-License-Identifier: MIT
// Every pause and time limit of the core goes through a clock, so tests can run protocol waits
// on virtual time.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>

class IClock {
public:
    virtual ~IClock() = default;
    // Pauses for ms milliseconds (no pause for 0 or less).
    virtual void Sleep(int ms) = 0;
    // Pauses until NowMs reaches nAtMs (no pause when it already has). Waits made of several
    // sleeps take their ends from one start, so a late wake-up does not lengthen the next.
    virtual void SleepUntil(std::int64_t nAtMs) = 0;
    // Pauses until ms milliseconds after the real moment tAt (which may have passed), in one
    // sleep. Virtual time waits out the real moment, then moves on by ms.
    virtual void SleepPast(std::chrono::steady_clock::time_point tAt, int ms) = 0;
    // Milliseconds since an arbitrary, fixed start.
    virtual std::int64_t NowMs() const = 0;
};

// Real time on the monotonic clock.
class SteadyClock final : public IClock {
public:
    void Sleep(int ms) override;
    void SleepUntil(std::int64_t nAtMs) override;
    void SleepPast(std::chrono::steady_clock::time_point tAt, int ms) override;
    std::int64_t NowMs() const override;
    // The program's one real clock.
    static SteadyClock& Instance();
};

// Time that moves only when somebody sleeps on it; sleeping returns at once. Safe to read and
// advance from several threads (a test and a simulated peer).
class VirtualClock final : public IClock {
public:
    void Sleep(int ms) override;
    void SleepUntil(std::int64_t nAtMs) override;
    void SleepPast(std::chrono::steady_clock::time_point tAt, int ms) override;
    std::int64_t NowMs() const override;
    void Advance(std::int64_t ms) { Sleep(static_cast<int>(ms)); }

private:
    std::atomic<std::int64_t> m_nNowMs{0};
};
