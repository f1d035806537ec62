// SPDX-License-Identifier: MIT
#include "cli/output/RunLog.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "cli/output/LogFolder.h"
#include "core/app/Title.h"

namespace {

// Decides where a run's log records go and words the trouble with the log file. Open attaches up
// to two sinks to one tee: stderr when verbosity is asked for, and a file, either the one named by
// --log-file or one in the log folder. The other CRunLog methods work on the file stream that Open
// leaves behind and do nothing without it. A named file that cannot be opened makes Open fail,
// while a folder log is optional.
constexpr char kLogFilePrefix[] = "pellorin: --log-file: ";

// Inode numbers are unique only within one device, so both must match; this also recognises hard
// links, which paths would not show.
bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Opens strPath for appending: never through a symbolic link, and only when it is (or is made
// as) a regular file. -1 with strReason set otherwise.
int OpenLogFile(const std::string& strPath, std::string& strReason) {
    struct stat st {};
    // This first look gives the clearer reason before anything is opened. A path that does not
    // exist yet passes and is created by the open below.
    if (::lstat(strPath.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        strReason = S_ISLNK(st.st_mode)   ? "is a symbolic link; name the file itself"
                    : S_ISDIR(st.st_mode) ? std::strerror(EISDIR)
                                          : "not a regular file";
        return -1;
    }
    // O_NONBLOCK: a pipe put there since the check fails at once instead of waiting.
    const int fd = ::open(
        strPath.c_str(),
        O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0600);
    if (fd < 0) {
        strReason = errno == ELOOP   ? "is a symbolic link; name the file itself"
                    : errno == ENXIO ? "not a regular file"
                                     : std::strerror(errno);
        return -1;
    }
    // Looks at the opened descriptor, not the name, as the name may have come to lead elsewhere
    // since the lstat.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        strReason = "not a regular file";
        return -1;
    }
    return fd;
}

// The line that starts this run's part of the log: the local time and the process.
std::string RunHeaderLine() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    char szTime[64] = {};
    if (::localtime_r(&now, &local) != nullptr) {
        std::strftime(szTime, sizeof szTime, "%Y-%m-%d %H:%M:%S %z", &local);
    }
    return "==== pellorin " + PackageVersion() + " run started " + szTime + ", process " +
           std::to_string(::getpid()) + " ====\n";
}

}  // namespace

std::string LogFileConflict(const std::string& strLogFile, const std::string& strSentFile) {
    if (strLogFile.empty() || strSentFile.empty()) {
        return {};
    }
    struct stat log {};
    struct stat sent {};
    bool bSame = false;
    // stat follows links, so a symbolic link to the sent file counts as that file.
    if (::stat(strLogFile.c_str(), &log) == 0 && ::stat(strSentFile.c_str(), &sent) == 0) {
        bSame = SameFile(log, sent);
    } else {
        // One does not exist yet: the log would become the file, when both names lead there.
        std::error_code logError;
        std::error_code sentError;
        // weakly_canonical resolves the part that exists and tidies the rest: with /tmp/l leading
        // to /srv, /tmp/l/fw.bin becomes /srv/fw.bin. If either name cannot be resolved, no
        // conflict is reported.
        const auto logPath = std::filesystem::weakly_canonical(strLogFile, logError);
        const auto sentPath = std::filesystem::weakly_canonical(strSentFile, sentError);
        bSame = !logError && !sentError && logPath == sentPath;
    }
    return bSame ? "--log-file: " + strLogFile + " is the file to download; name another log file"
                 : std::string();
}

bool CRunLog::Open(const LinuxOptions& options, COutputStream& err) {
    // The stderr sink joins first, so it stays in use on the early returns below, where no log
    // file comes about.
    if (options.nVerbosity > 0) {
        m_pVerbose = std::make_unique<CStreamLogSink>(err, LevelForVerbosity(options.nVerbosity));
        m_tee.Add(*m_pVerbose);
    }
    std::string strReason;
    int fd = -1;
    if (!options.strLogFile.empty()) {
        fd = OpenLogFile(options.strLogFile, strReason);
        m_strFile = options.strLogFile;
    } else {
        const std::string strFolder = LogFolder();
        fd = OpenFolderLog(strFolder, m_strFile, strReason);
        // Without --log-file a missing folder log is no failure: Open still returns true, and the
        // reason is shown only when verbosity was asked for.
        if (fd < 0) {
            if (options.nVerbosity > 0) {
                err.Write("pellorin: log folder " + strFolder + ": " + strReason +
                          "; this run keeps no log there\n");
            }
            return true;
        }
        m_bFolderLog = true;
    }
    std::FILE* pFile = fd >= 0 ? ::fdopen(fd, "a") : nullptr;
    if (pFile == nullptr) {
        // A failed fdopen does not take the descriptor over, so it is closed here, after errno is
        // read because close may change it. With fd at -1 the reason set by the failed opening
        // stands.
        if (fd >= 0) {
            strReason = std::strerror(errno);
            ::close(fd);
        }
        if (m_bFolderLog) {
            return true;
        }
        err.Write(kLogFilePrefix + options.strLogFile + ": " + strReason + "\n");
        return false;
    }
    // From here m_pFile owns the descriptor. It is declared before the stream and the sink built
    // on it, so it is destroyed after them.
    m_pFile.reset(pFile);
    m_pFileStream = std::make_unique<COutputStream>(pFile);
    // Written before the sink joins the tee, so that the start line precedes this run's records.
    m_pFileStream->Write(RunHeaderLine());
    m_pFileSink = std::make_unique<CStreamLogSink>(*m_pFileStream, LogLevel::Bytes);
    m_tee.Add(*m_pFileSink);
    return true;
}

// Goes straight to the file's stream and not through the tee, so the header does not show on
// stderr with -v.
void CRunLog::WriteFileHeader(const std::string& strText) {
    if (m_pFileStream) {
        m_pFileStream->Write(strText);
    }
}

std::string CRunLog::FileWriteError() const {
    // The folder's log is kept on the side: its trouble never shows in the run's output.
    if (!m_pFileStream || !m_pFileStream->IsBroken() || m_bFolderLog) {
        return {};
    }
    return kLogFilePrefix + m_strFile + ": " + std::strerror(m_pFileStream->ErrorNumber()) +
           "; the log is incomplete";
}

void CRunLog::ReportFileWriteError(COutputStream& err) const {
    const std::string strError = FileWriteError();
    if (!strError.empty()) {
        err.Write(strError + "\n");
    }
}

// Changes a copy, as the caller's record is const; level and other fields pass on as they came.
// Prefix "A: " and text "open" give "A: open".
void CPrefixLogSink::Write(const LogRecord& record) {
    const std::string strText = m_strPrefix + std::string(record.strText);
    LogRecord prefixed = record;
    prefixed.strText = strText;
    m_sink.Write(prefixed);
}
