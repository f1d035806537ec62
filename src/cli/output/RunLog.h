// SPDX-License-Identifier: MIT
// The log of a terminal run: its sinks for the options (-v on stderr, --log-file at the most
// verbose level), the run's events written into it, and a sink that names the reader of each
// line when several readers share the log.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "cli/options/LinuxOptions.h"
#include "cli/output/LogSinks.h"
#include "cli/output/OutputStream.h"
#include "cli/output/RunEvents.h"
#include "core/base/Log.h"

// Exit code of a log file that cannot be created (the usual code for it).
inline constexpr int kCannotCreateExitCode = 73;

// Why the log file may not be the file that is sent (the same file, also through a link: the
// run would send its own growing log, or truncate what it sends); empty when it may.
std::string LogFileConflict(const std::string& strLogFile, const std::string& strSentFile);

// The log's sinks for the options: -v on stderr, --log-file at the most verbose level. The log
// file is appended to after a line that starts the run, created 0600 when new, and must be a
// regular file that is not a symbolic link; a failed write to it never stops the run.
class CRunLog {
public:
    // False when the log file cannot be opened; the reason then goes to err. Nothing else
    // than a regular file is opened, so that a pipe or device neither blocks nor is touched.
    bool Open(const LinuxOptions& options, COutputStream& err);
    ILogSink* Sink() { return m_tee.IsEmpty() ? nullptr : &m_tee; }
    // "pellorin: --log-file: FILE: No space left on device; the log is incomplete" once a
    // write to the log file failed; empty while none has.
    std::string FileWriteError() const;
    // Writes that line to err, where there is one (runs whose events do not carry it).
    void ReportFileWriteError(COutputStream& err) const;

private:
    struct FileCloser {
        void operator()(std::FILE* pFile) const { std::fclose(pFile); }
    };
    CLogTee m_tee;
    std::unique_ptr<CStreamLogSink> m_pVerbose;
    std::unique_ptr<std::FILE, FileCloser> m_pFile;
    std::unique_ptr<COutputStream> m_pFileStream;
    std::unique_ptr<CStreamLogSink> m_pFileSink;
    std::string m_strFile;
};

// The run's events into the log as well, so that a log file tells the whole run.
class CEventLog final : public IRunEventSink {
public:
    explicit CEventLog(const CLog& log) : m_log(log) {}
    void OnStart(const StartEvent& e) override {
        m_log.Write(LogLevel::Info, "pellorin " + e.strVersion + ": " + ModeName(e.nMode) +
                                        (e.strDevice.empty() ? "" : " " + e.strDevice) + ", " +
                                        e.strFile);
    }
    void OnIdentity(const IdentityEvent& e) override {
        m_log.Write(LogLevel::Info, "reader: " + e.strStatusLine);
    }
    void OnFile(const FileEvent& e) override {
        m_log.Write(LogLevel::Info, "file " + e.strName + " (" + e.strKind + ")" +
                                        (e.bSkipped ? ": already installed" : ""));
    }
    void OnPhase(const PhaseEvent& e) override {
        m_log.Write(LogLevel::Info,
                    "phase " + e.strPhase + (e.strText.empty() ? "" : ": ") + e.strText);
    }
    void OnDone(const DoneEvent& e) override {
        m_log.Write(LogLevel::Info, "done: code " + std::to_string(e.nCode) + ", " + e.strResult +
                                        (e.strMessage.empty() ? "" : " " + e.strMessage) +
                                        (e.strDetail.empty() ? "" : " " + e.strDetail));
    }

private:
    const CLog& m_log;
};

// Passes every record on with a prefix (the reader's device) before its text.
class CPrefixLogSink final : public ILogSink {
public:
    CPrefixLogSink(ILogSink& sink, std::string strPrefix)
        : m_sink(sink), m_strPrefix(std::move(strPrefix)) {}

    LogLevel MaxLevel() const override { return m_sink.MaxLevel(); }
    void Write(const LogRecord& record) override;

private:
    ILogSink& m_sink;
    std::string m_strPrefix;
};
