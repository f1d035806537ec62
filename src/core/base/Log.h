// SPDX-License-Identifier: MIT
// The log that core code writes and the front ends show. Each record has a level and the time
// in milliseconds since the log was attached; the most verbose level carries the link's bytes.
// A log without a sink costs one comparison per record, so callers ask Enabled() before they
// format anything.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/base/Clock.h"

enum class LogLevel : int {
    Error = 0,
    Info = 1,      // opening, closing, reconnecting
    Exchange = 2,  // every command and reply (-v)
    Bytes = 3,     // the bytes written and read, in hex (-vv)
};

struct LogRecord {
    LogLevel eLevel = LogLevel::Info;
    std::int64_t nTimeMs = 0;  // since the log was attached
    std::string_view strText;
};

// Where records go. A sink shared by several links must serialise Write itself.
class ILogSink {
public:
    virtual ~ILogSink() = default;
    // The most verbose level this sink keeps.
    virtual LogLevel MaxLevel() const = 0;
    virtual void Write(const LogRecord& record) = 0;
};

// One writer's handle on a sink: time stamps from the writer's clock. Copyable; holds no state
// of its own beyond the pointers and the start time, so every link can have its own.
class CLog {
public:
    // pSink null detaches. The time stamps count from now on pClock.
    void Attach(ILogSink* pSink, const IClock* pClock);

    bool Enabled(LogLevel eLevel) const { return m_pSink != nullptr && eLevel <= m_eMaxLevel; }
    void Write(LogLevel eLevel, std::string_view strText) const;
    // "<label> <n> bytes: 01 a2 ..." at LogLevel::Bytes.
    void WriteBytes(std::string_view strLabel, const std::uint8_t* pData, std::size_t nCount) const;

private:
    ILogSink* m_pSink = nullptr;
    const IClock* m_pClock = nullptr;
    std::int64_t m_nStartMs = 0;
    LogLevel m_eMaxLevel = LogLevel::Error;
};

// Writes "<what>: planned N ms, waited M ms, status C" at LogLevel::Info as it goes out of
// scope, the status code as it is then; a wait planned for no time writes nothing.
class CWaitLog {
public:
    CWaitLog(const CLog& log, const IClock& clock, std::string_view strWhat,
             std::int64_t nPlannedMs, const int& nCode)
        : m_log(log),
          m_clock(clock),
          m_strWhat(strWhat),
          m_nPlannedMs(nPlannedMs),
          m_nCode(nCode),
          m_nStartMs(clock.NowMs()) {}
    ~CWaitLog();
    CWaitLog(const CWaitLog&) = delete;
    CWaitLog& operator=(const CWaitLog&) = delete;

private:
    const CLog& m_log;
    const IClock& m_clock;
    std::string_view m_strWhat;
    std::int64_t m_nPlannedMs;
    const int& m_nCode;
    std::int64_t m_nStartMs;
};

// Lower-case hex, one space between bytes.
std::string HexBytes(const std::uint8_t* pData, std::size_t nCount);

// A command or reply byte for a log line: 'c' when printable, else 0xNN.
std::string ShowCommandByte(std::uint8_t nByte);

// "[    12.345] text": the time stamp as seconds with milliseconds, then the text with its
// control characters and invalid UTF-8 written out (EscapeReaderText).
std::string FormatLogLine(const LogRecord& record);
