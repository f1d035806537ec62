// SPDX-License-Identifier: MIT
#include "core/engine/files/RunFolder.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>
#include <utility>
#include <vector>

#include "core/base/StatusCodes.h"
#include "core/engine/files/PackageFolder.h"

namespace {

constexpr std::string_view kRunPrefix = "run-";
constexpr char kRunTemplate[] = "run-XXXXXX";
constexpr int kCreateAttempts = 8;

bool IsRunFolderName(std::string_view strName) {
    return strName.size() == sizeof kRunTemplate - 1 &&
           strName.substr(0, kRunPrefix.size()) == kRunPrefix;
}

int OpenSubfolder(int dirFd, const std::string& strName) {
    return ::openat(dirFd, strName.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

void RemoveContents(int dirFd);

// Removes one entry of the open folder, a subfolder with everything in it; a link is removed,
// never followed.
void RemoveEntryAt(int dirFd, const std::string& strName) {
    struct stat st {};
    if (::fstatat(dirFd, strName.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        return;
    }
    if (S_ISDIR(st.st_mode)) {
        UniqueFd sub(OpenSubfolder(dirFd, strName));
        if (sub) {
            RemoveContents(sub.Get());
        }
        ::unlinkat(dirFd, strName.c_str(), AT_REMOVEDIR);
    } else {
        ::unlinkat(dirFd, strName.c_str(), 0);
    }
}

// Removes everything inside the open folder.
void RemoveContents(int dirFd) {
    for (const std::string& strName : NamesInFolder(dirFd)) {
        RemoveEntryAt(dirFd, strName);
    }
}

bool TryLock(int fd) {
    int nResult = 0;
    do {
        nResult = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (nResult != 0 && errno == EINTR);
    return nResult == 0;
}

// Whether fd is the folder that strName names in parentFd right now, and one of ours.
bool IsSameOwnFolder(int parentFd, const std::string& strName, int fd) {
    struct stat held {};
    struct stat named {};
    return ::fstat(fd, &held) == 0 &&
           ::fstatat(parentFd, strName.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
           held.st_dev == named.st_dev && held.st_ino == named.st_ino && S_ISDIR(held.st_mode) &&
           held.st_uid == ::geteuid();
}

int RemoveAbandonedAt(int parentFd) {
    int nRemoved = 0;
    for (const std::string& strName : NamesInFolder(parentFd)) {
        if (!IsRunFolderName(strName)) {
            continue;
        }
        // A live run holds its folder's lock; a folder whose lock we get belongs to nobody.
        UniqueFd folder(OpenSubfolder(parentFd, strName));
        if (!folder || !TryLock(folder.Get()) ||
            !IsSameOwnFolder(parentFd, strName, folder.Get())) {
            continue;
        }
        RemoveContents(folder.Get());
        if (::unlinkat(parentFd, strName.c_str(), AT_REMOVEDIR) == 0) {
            ++nRemoved;
        }
    }
    return nRemoved;
}

}  // namespace

CRunFolder::CRunFolder(CRunFolder&& other) noexcept
    : m_parent(std::move(other.m_parent)),
      m_lock(std::move(other.m_lock)),
      m_strName(std::move(other.m_strName)),
      m_strPath(std::move(other.m_strPath)) {
    other.m_strName.clear();
    other.m_strPath.clear();
}

CRunFolder& CRunFolder::operator=(CRunFolder&& other) noexcept {
    if (this != &other) {
        Remove();
        m_parent = std::move(other.m_parent);
        m_lock = std::move(other.m_lock);
        m_strName = std::move(other.m_strName);
        m_strPath = std::move(other.m_strPath);
        other.m_strName.clear();
        other.m_strPath.clear();
    }
    return *this;
}

int CRunFolder::Create(const std::string& strParent) {
    Remove();
    const std::string strFolder = WithSlash(strParent);
    if (!PrepareTempFolder(strFolder)) {
        return RS_TEMP_DIR_UNAVAILABLE;
    }
    UniqueFd parent(OpenFolderNoFollow(strFolder));
    if (!parent) {
        return RS_TEMP_DIR_UNAVAILABLE;
    }
    RemoveAbandonedAt(parent.Get());

    std::string strTemplate = strFolder + kRunTemplate;
    if (!FitsPathLimit(strTemplate + "/")) {
        return RS_TEMP_DIR_CREATE_FAILED;
    }
    for (int i = 0; i < kCreateAttempts; ++i) {
        std::string strPath = strTemplate;
        if (::mkdtemp(strPath.data()) == nullptr) {
            return RS_TEMP_DIR_CREATE_FAILED;
        }
        std::string strName = strPath.substr(strFolder.size());
        // Another run's clean-up may take a folder between its creation and its lock: then the
        // lock fails or the name no longer leads to it, and a fresh name is tried.
        UniqueFd lock(OpenSubfolder(parent.Get(), strName));
        if (!lock || !TryLock(lock.Get()) || !IsSameOwnFolder(parent.Get(), strName, lock.Get())) {
            continue;
        }
        m_parent = std::move(parent);
        m_lock = std::move(lock);
        m_strName = std::move(strName);
        m_strPath = WithSlash(strPath);
        return RS_OK;
    }
    return RS_TEMP_DIR_CREATE_FAILED;
}

void CRunFolder::Remove() {
    if (!m_lock) {
        return;
    }
    RemoveContents(m_lock.Get());
    ::unlinkat(m_parent.Get(), m_strName.c_str(), AT_REMOVEDIR);
    m_lock.Reset();
    m_parent.Reset();
    m_strName.clear();
    m_strPath.clear();
}

void CRunFolder::RemoveEntry(const std::string& strName) {
    if (m_lock) {
        RemoveEntryAt(m_lock.Get(), strName);
    }
}

int RemoveAbandonedRunFolders(const std::string& strParent) {
    UniqueFd parent(OpenFolderNoFollow(strParent));
    return parent ? RemoveAbandonedAt(parent.Get()) : 0;
}
