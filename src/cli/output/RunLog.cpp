// SPDX-License-Identifier: MIT
#include "cli/output/RunLog.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

bool CRunLog::Open(const LinuxOptions& options, COutputStream& err) {
    if (options.nVerbosity > 0) {
        m_pVerbose = std::make_unique<CStreamLogSink>(err, LevelForVerbosity(options.nVerbosity));
        m_tee.Add(*m_pVerbose);
    }
    if (!options.strLogFile.empty()) {
        const int fd = ::open(options.strLogFile.c_str(),
                              O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0644);
        std::FILE* pFile = fd >= 0 ? ::fdopen(fd, "w") : nullptr;
        if (pFile == nullptr) {
            err.Write("pellorin: --log-file: " + options.strLogFile + ": " + std::strerror(errno) +
                      "\n");
            if (fd >= 0) {
                ::close(fd);
            }
            return false;
        }
        m_pFile.reset(pFile);
        m_pFileStream = std::make_unique<COutputStream>(pFile);
        m_pFileSink = std::make_unique<CStreamLogSink>(*m_pFileStream, LogLevel::Bytes);
        m_tee.Add(*m_pFileSink);
    }
    return true;
}

void CPrefixLogSink::Write(const LogRecord& record) {
    const std::string strText = m_strPrefix + std::string(record.strText);
    LogRecord prefixed = record;
    prefixed.strText = strText;
    m_sink.Write(prefixed);
}
