// SPDX-License-Identifier: MIT
#include "cli/output/LogSinks.h"

#include <string>

void CStreamLogSink::Write(const LogRecord& record) {
    if (record.eLevel > m_eMaxLevel) {
        return;
    }
    // Formatted before the lock is taken, so threads wait for each other only during the write.
    const std::string strLine = FormatLogLine(record) + "\n";
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_out.Write(strLine);
}

LogLevel CLogTee::MaxLevel() const {
    // The starting value is also the answer of a tee without sinks.
    LogLevel eMax = LogLevel::Error;
    for (const ILogSink* pSink : m_sinks) {
        eMax = pSink->MaxLevel() > eMax ? pSink->MaxLevel() : eMax;
    }
    return eMax;
}

void CLogTee::Write(const LogRecord& record) {
    for (ILogSink* pSink : m_sinks) {
        // The tee's own level is the highest of its sinks, so a record may be too detailed for
        // some of them.
        if (record.eLevel <= pSink->MaxLevel()) {
            pSink->Write(record);
        }
    }
}

LogLevel LevelForVerbosity(int nVerbosity) {
    if (nVerbosity <= 0) {
        return LogLevel::Error;
    }
    return nVerbosity == 1 ? LogLevel::Exchange : LogLevel::Bytes;
}
