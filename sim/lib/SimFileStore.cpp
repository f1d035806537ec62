// SPDX-License-Identifier: MIT
#include "sim/lib/SimFileStore.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace {
// Stores one transfer at a time under a temporary name and renames it when it ends, so the final
// name never shows a half-written file. Begin opens the temporary file, Append fills it, and End
// or Abort closes it. m_nFile is -1 while no transfer is open, which turns Append and End into
// no-ops after a failure. The first error is kept until TakeError or the next Begin.
constexpr std::size_t kMaxNameLength = 255;
}

std::string SimStoredFileName(const SimFileRecord& file) {
    if (!file.m_bNamed) {
        return std::string("end-") + static_cast<char>(file.m_nEndCommand) + ".bin";
    }
    const std::string& strName = file.m_strName;
    if (strName.empty() || strName.size() > kMaxNameLength || strName == "." || strName == ".." ||
        strName.find('/') != std::string::npos) {
        return {};
    }
    return strName;
}

CSimFileStore::CSimFileStore(std::string strFolder)
    : m_strFolder(std::move(strFolder)), m_strIncoming(".incoming-" + std::to_string(::getpid())) {}

CSimFileStore::~CSimFileStore() {
    Abort();
    if (m_nFolder >= 0) {
        ::close(m_nFolder);
    }
}

std::string CSimFileStore::TakeError() {
    return std::exchange(m_strError, {});
}

void CSimFileStore::Fail(const std::string& strWhat) {
    // Later failures do not replace the first reason. errno must still be that of the failed call.
    if (m_strError.empty()) {
        m_strError = strWhat + ": " + std::strerror(errno);
    }
}

void CSimFileStore::Begin() {
    Abort();
    m_strError.clear();
    // The folder stays open between transfers, so later files go to the same folder even if its
    // path changes meanwhile.
    if (m_nFolder < 0) {
        m_nFolder = ::open(m_strFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (m_nFolder < 0) {
            Fail(m_strFolder);
            return;
        }
    }
    m_nFile = ::openat(m_nFolder, m_strIncoming.c_str(),
                       O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (m_nFile < 0) {
        Fail(m_strIncoming);
    }
}

void CSimFileStore::Append(const std::uint8_t* pData, std::size_t nCount) {
    std::size_t nDone = 0;
    while (m_nFile >= 0 && nDone < nCount) {
        const ssize_t n = ::write(m_nFile, pData + nDone, nCount - nDone);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            // Fail comes before Abort, whose close and unlink may change errno.
            Fail(m_strIncoming);
            Abort();
            return;
        }
        // A write may take only part of the data; the loop goes on from there.
        nDone += static_cast<std::size_t>(n);
    }
}

void CSimFileStore::End(const SimFileRecord& file) {
    if (m_nFile < 0) {
        return;
    }
    const std::string strName = SimStoredFileName(file);
    if (strName.empty()) {
        // No system call has failed here, so errno is set for the text Fail builds.
        errno = EINVAL;
        Fail("not a plain file name");
        Abort();
        return;
    }
    // The descriptor is given up first because it must not be closed twice, even when close fails.
    // A failed close also skips the rename, and the temporary file is removed.
    const int nFile = std::exchange(m_nFile, -1);
    // rename replaces a link of that name instead of writing through it.
    if (::close(nFile) != 0 ||
        ::renameat(m_nFolder, m_strIncoming.c_str(), m_nFolder, strName.c_str()) != 0) {
        Fail(strName);
        ::unlinkat(m_nFolder, m_strIncoming.c_str(), 0);
    }
}

void CSimFileStore::Abort() {
    if (m_nFile >= 0) {
        ::close(m_nFile);
        m_nFile = -1;
        ::unlinkat(m_nFolder, m_strIncoming.c_str(), 0);
    }
}
