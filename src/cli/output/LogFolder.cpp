// SPDX-License-Identifier: MIT
#include "cli/output/LogFolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "core/base/UniqueFd.h"

namespace {

// The umask can take bits away from this mode, and folders that already exist keep their own.
constexpr mode_t kFolderMode = 0700;
constexpr char kLogPrefix[] = "run-";
constexpr char kLogSuffix[] = ".log";

// Pruning looks only at names that pass this test, so other files in the folder are neither
// removed nor counted.
bool IsLogName(const std::string& strName) {
    return strName.starts_with(kLogPrefix) && strName.ends_with(kLogSuffix);
}

// Makes each missing folder on the way to strFolder.
bool MakeFolders(const std::string& strFolder, std::string& strReason) {
    // Stops at each slash and at the end: "/a/b" makes "/a" at 2 and "/a/b" at 4. Starting at 1
    // passes over the leading slash, which would give an empty name.
    for (std::size_t nEnd = 1; nEnd <= strFolder.size(); ++nEnd) {
        if (nEnd != strFolder.size() && strFolder[nEnd] != '/') {
            continue;
        }
        const std::string strPart = strFolder.substr(0, nEnd);
        if (::mkdir(strPart.c_str(), kFolderMode) != 0 && errno != EEXIST) {
            strReason = std::strerror(errno);
            return false;
        }
    }
    struct stat st {};
    // EEXIST above is also what a plain file or a link of that name gives, so the last part is
    // checked here. lstat refuses a link in that place, while links in earlier parts are followed.
    if (::lstat(strFolder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        strReason = "not a folder";
        return false;
    }
    return true;
}

// The time has a fixed width and runs from year to second, so sorting by name sorts by time, which
// pruning relies on. The process ID keeps apart runs that start in the same second.
std::string NewLogName() {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    char szTime[32] = {};
    if (::gmtime_r(&now, &utc) != nullptr) {
        std::strftime(szTime, sizeof szTime, "%Y%m%dT%H%M%SZ", &utc);
    }
    return std::string(kLogPrefix) + szTime + "-" + std::to_string(::getpid()) + kLogSuffix;
}

// Whether another run holds the log (a shared lock that an exclusive one cannot get past).
bool HeldByAnotherRun(int dirFd, const std::string& strName) {
    // O_NONBLOCK keeps the open from waiting if the name is a FIFO. A file that cannot be opened
    // counts as held, so it is left in place.
    UniqueFd fd(::openat(dirFd, strName.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!fd) {
        return true;
    }
    // LOCK_NB returns at once instead of waiting for the other run to end. The lock belongs to the
    // open file, so a log that this process holds open elsewhere counts as held too.
    return ::flock(fd.Get(), LOCK_EX | LOCK_NB) != 0;
}

}  // namespace

std::string LogFolder() {
    const char* szState = std::getenv("XDG_STATE_HOME");
    if (szState != nullptr && szState[0] == '/') {
        return std::string(szState) + "/pellorin/logs";
    }
    const char* szHome = std::getenv("HOME");
    if (szHome != nullptr && szHome[0] == '/') {
        return std::string(szHome) + "/.local/state/pellorin/logs";
    }
    return {};
}

std::vector<std::string> LogFolderFiles(const std::string& strFolder) {
    std::vector<std::string> names;
    UniqueFd dirFd(::open(strFolder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    // The DIR takes over the descriptor it is given and closedir closes it, so it gets a duplicate
    // and dirFd stays usable for fstatat.
    DIR* pDir = dirFd ? ::fdopendir(::fcntl(dirFd.Get(), F_DUPFD_CLOEXEC, 0)) : nullptr;
    if (pDir == nullptr) {
        return names;
    }
    while (const dirent* pEntry = ::readdir(pDir)) {
        struct stat st {};
        if (::fstatat(dirFd.Get(), pEntry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(st.st_mode)) {
            names.emplace_back(pEntry->d_name);
        }
    }
    ::closedir(pDir);
    std::sort(names.begin(), names.end());
    return names;
}

void PruneLogFolder(const std::string& strFolder, const std::string& strKeep, int nKeep,
                    std::int64_t nMaxBytes) {
    UniqueFd dirFd(::open(strFolder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!dirFd) {
        return;
    }
    std::vector<std::string> names = LogFolderFiles(strFolder);
    std::erase_if(names, [](const std::string& strName) { return !IsLogName(strName); });
    int nCount = 0;
    std::int64_t nBytes = 0;
    // Newest first: the ones within both limits stay.
    for (auto it = names.rbegin(); it != names.rend(); ++it) {
        struct stat st {};
        // A log that can no longer be examined, perhaps pruned by another run meanwhile, is passed
        // over and not counted.
        if (::fstatat(dirFd.Get(), it->c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            continue;
        }
        ++nCount;
        nBytes += st.st_size;
        const bool bWithin = nCount <= nKeep && nBytes <= nMaxBytes;
        // With 12 small unheld logs and nKeep 10, the eleventh raises the count to 11, is removed
        // and brings it back to 10, and so does the twelfth. A held log beyond the limits stays
        // counted, which leaves less room for older ones.
        if (bWithin || *it == strKeep || HeldByAnotherRun(dirFd.Get(), *it)) {
            continue;
        }
        ::unlinkat(dirFd.Get(), it->c_str(), 0);
        --nCount;
        nBytes -= st.st_size;
    }
}

int OpenFolderLog(const std::string& strFolder, std::string& strPath, std::string& strReason) {
    if (strFolder.empty()) {
        strReason = "neither XDG_STATE_HOME nor HOME is set";
        return -1;
    }
    if (!MakeFolders(strFolder, strReason)) {
        return -1;
    }
    const std::string strName = NewLogName();
    // Set before the open, so the caller has the path even when the open fails.
    strPath = strFolder + "/" + strName;
    const int fd = ::open(strPath.c_str(),
                          O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0600);
    if (fd < 0) {
        strReason = std::strerror(errno);
        return -1;
    }
    ::flock(fd, LOCK_SH | LOCK_NB);
    PruneLogFolder(strFolder, strName, kKeptLogs, kKeptLogBytes);
    return fd;
}
