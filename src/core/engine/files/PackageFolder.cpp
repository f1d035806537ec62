// SPDX-License-Identifier: MIT
#include "core/engine/files/PackageFolder.h"
#include "core/base/UniqueFd.h"
#include "core/engine/files/FileKinds.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <string_view>

namespace {

constexpr mode_t kPrivateFolderMode = 0700;
constexpr mode_t kPrivateFileMode = 0600;

// Entries of an open folder that are regular files (no links, folders or devices), or with
// bFolders its subfolders (no links), in case-folded order.
std::vector<std::string> EntriesIn(int dirFd, bool bFolders) {
    std::vector<std::string> names;
    for (std::string& strName : NamesInFolder(dirFd)) {
        struct stat st {};
        if (::fstatat(dirFd, strName.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
            (bFolders ? S_ISDIR(st.st_mode) : S_ISREG(st.st_mode))) {
            names.push_back(std::move(strName));
        }
    }
    std::sort(names.begin(), names.end(),
              [](const std::string& a, const std::string& b) { return LessNoCase(a, b); });
    return names;
}

}  // namespace

std::vector<std::string> NamesInFolder(int dirFd) {
    std::vector<std::string> names;
    const int fd = ::dup(dirFd);
    if (fd < 0) {
        return names;
    }
    DIR* pDir = ::fdopendir(fd);
    if (pDir == nullptr) {
        ::close(fd);
        return names;
    }
    ::rewinddir(pDir);
    while (const dirent* pEntry = ::readdir(pDir)) {
        const std::string_view strName = pEntry->d_name;
        if (strName != "." && strName != "..") {
            names.emplace_back(strName);
        }
    }
    ::closedir(pDir);
    return names;
}

namespace {

std::vector<std::string> RegularFilesIn(int dirFd) {
    return EntriesIn(dirFd, false);
}

std::vector<std::string> ListEntries(const std::string& strFolder, bool bFolders) {
    UniqueFd dir(OpenFolderNoFollow(strFolder));
    if (!dir) {
        return {};
    }
    return EntriesIn(dir.Get(), bFolders);
}

bool CopyFileAt(int srcDirFd, int dstDirFd, const std::string& strName) {
    UniqueFd src(::openat(srcDirFd, strName.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!src) {
        return false;
    }
    UniqueFd dst(::openat(dstDirFd, strName.c_str(),
                          O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, kPrivateFileMode));
    if (!dst) {
        return false;
    }
    char buffer[16384];
    for (;;) {
        const ssize_t n = ::read(src.Get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return n == 0;
        }
        if (!WriteAll(dst.Get(), buffer, static_cast<std::size_t>(n))) {
            return false;
        }
    }
}

}  // namespace

std::string WithSlash(std::string strFolder) {
    if (!strFolder.empty() && strFolder.back() != '/') {
        strFolder.push_back('/');
    }
    return strFolder;
}

std::string WithoutSlash(std::string strFolder) {
    while (strFolder.size() > 1 && strFolder.back() == '/') {
        strFolder.pop_back();
    }
    return strFolder;
}

int OpenFolderNoFollow(const std::string& strFolder) {
    return ::open(WithoutSlash(strFolder).c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

bool FitsPathLimit(const std::string& strPath) {
    return strPath.size() < PATH_MAX;
}

bool PrepareTempFolder(const std::string& strFolder) {
    if (strFolder.empty() || strFolder.front() != '/' || !FitsPathLimit(strFolder)) {
        return false;
    }
    // Create the missing parents and the folder itself, each private to the user.
    for (std::size_t nSlash = strFolder.find('/', 1); nSlash != std::string::npos;
         nSlash = strFolder.find('/', nSlash + 1)) {
        const std::string strPart = strFolder.substr(0, nSlash);
        if (::mkdir(strPart.c_str(), kPrivateFolderMode) != 0 && errno != EEXIST) {
            return false;
        }
    }
    if (::mkdir(strFolder.c_str(), kPrivateFolderMode) != 0 && errno != EEXIST) {
        return false;
    }
    struct stat st {};
    return ::lstat(WithoutSlash(strFolder).c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
           st.st_uid == ::geteuid();
}

void CopyFolderFiles(const std::string& strDestination, const std::string& strSource) {
    UniqueFd src(OpenFolderNoFollow(strSource));
    UniqueFd dst(OpenFolderNoFollow(strDestination));
    if (!src || !dst) {
        return;
    }
    std::vector<std::string> existing = RegularFilesIn(dst.Get());
    for (const std::string& strName : RegularFilesIn(src.Get())) {
        for (const std::string& strOld : existing) {
            if (strOld != strName && EqualsNoCase(strOld, strName)) {
                ::unlinkat(dst.Get(), strOld.c_str(), 0);
            }
        }
        CopyFileAt(src.Get(), dst.Get(), strName);
        existing.push_back(strName);
    }
}

std::vector<std::string> ListFolderFiles(const std::string& strFolder) {
    return ListEntries(strFolder, false);
}

std::vector<std::string> ListSubfoldersNamed(const std::string& strFolder,
                                             std::string_view strName) {
    std::vector<std::string> found;
    for (std::string& strEntry : ListEntries(strFolder, true)) {
        if (EqualsNoCase(strEntry, strName)) {
            found.push_back(std::move(strEntry));
        }
    }
    return found;
}

std::string FindFileNamed(const std::string& strFolder, std::string_view strName) {
    std::string strFound;
    for (std::string& strEntry : ListFolderFiles(strFolder)) {
        if (strEntry == strName) {
            return std::move(strEntry);
        }
        if (strFound.empty() && EqualsNoCase(strEntry, strName)) {
            strFound = std::move(strEntry);
        }
    }
    return strFound;
}

bool SplitPackagePath(const std::string& strPath, std::vector<std::string>& parts) {
    parts.clear();
    if (!strPath.empty() && (strPath.front() == '/' || strPath.front() == '\\')) {
        return false;
    }
    std::string strPart;
    for (std::size_t i = 0; i <= strPath.size(); ++i) {
        if (i < strPath.size() && strPath[i] != '/' && strPath[i] != '\\') {
            strPart.push_back(strPath[i]);
            continue;
        }
        if (strPart == "..") {
            return false;
        }
        if (!strPart.empty() && strPart != ".") {
            parts.push_back(strPart);
        }
        strPart.clear();
    }
    return true;
}
