// SPDX-License-Identifier: MIT
// The log's sinks of a terminal run: lines on a stream (stderr for -v, the --log-file), and a
// tee that hands each record to every sink that keeps its level.
#pragma once

#include <mutex>
#include <vector>

#include "cli/output/OutputStream.h"
#include "core/base/Log.h"

class CStreamLogSink final : public ILogSink {
public:
    CStreamLogSink(COutputStream& out, LogLevel eMaxLevel) : m_out(out), m_eMaxLevel(eMaxLevel) {}

    LogLevel MaxLevel() const override { return m_eMaxLevel; }
    void Write(const LogRecord& record) override;

private:
    std::mutex m_mutex;  // several links may share the sink
    COutputStream& m_out;
    LogLevel m_eMaxLevel;
};

class CLogTee final : public ILogSink {
public:
    void Add(ILogSink& sink) { m_sinks.push_back(&sink); }
    bool IsEmpty() const { return m_sinks.empty(); }

    LogLevel MaxLevel() const override;
    void Write(const LogRecord& record) override;

private:
    std::vector<ILogSink*> m_sinks;
};

// The log level that -v given nVerbosity times asks for: none (Error), Exchange, then Bytes.
LogLevel LevelForVerbosity(int nVerbosity);
