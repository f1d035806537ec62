// SPDX-License-Identifier: MIT
// A point on the monotonic clock that a serial transfer must end by, or none. The poll time
// limits of a real device run on real time; only pauses go through the IClock.
#pragma once

#include <chrono>
#include <cstdint>

class SerialDeadline {
public:
    using Clock = std::chrono::steady_clock;

    static SerialDeadline Never() { return SerialDeadline(); }
    static SerialDeadline After(std::uint64_t nMs) {
        return SerialDeadline(Clock::now() + std::chrono::milliseconds(nMs));
    }
    // The total limit of a transfer: per byte × count + constant; none when both are 0.
    static SerialDeadline Total(std::uint32_t nPerByteMs, std::uint32_t nConstantMs, int nCount) {
        if (nPerByteMs == 0 && nConstantMs == 0) {
            return Never();
        }
        return After(std::uint64_t{nPerByteMs} * static_cast<std::uint64_t>(nCount) + nConstantMs);
    }
    static SerialDeadline Earlier(const SerialDeadline& a, const SerialDeadline& b) {
        if (!a.m_bSet) {
            return b;
        }
        if (!b.m_bSet) {
            return a;
        }
        return a.m_at <= b.m_at ? a : b;
    }

    bool Passed() const { return m_bSet && Clock::now() >= m_at; }
    // Milliseconds for poll, rounded up so that poll never wakes before the deadline; -1 for
    // none.
    int PollTimeoutMs() const {
        if (!m_bSet) {
            return -1;
        }
        const auto left = m_at - Clock::now();
        if (left <= Clock::duration::zero()) {
            return 0;
        }
        const auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
        return ms > kMaxPollMs ? kMaxPollMs : static_cast<int>(ms);
    }

private:
    static constexpr std::int64_t kMaxPollMs = 1 << 30;

    SerialDeadline() = default;
    explicit SerialDeadline(Clock::time_point at) : m_at(at), m_bSet(true) {}

    Clock::time_point m_at{};
    bool m_bSet = false;
};
