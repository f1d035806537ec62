// SPDX-License-Identifier: MIT
#include "core/engine/files/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

RegularFile::~RegularFile() {
    if (m_fd >= 0) {
        ::close(m_fd);
    }
}

int OpenRegularFile(const std::string& strPath, long long* pnSize) {
    if (strPath.empty()) {
        return -1;
    }
    const int fd = ::open(strPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        return -1;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    if (pnSize != nullptr) {
        *pnSize = static_cast<long long>(st.st_size);
    }
    return fd;
}

namespace {

bool StatOf(int fd, long long& nSize, timespec& modified) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        return false;
    }
    nSize = static_cast<long long>(st.st_size);
    modified = st.st_mtim;
    return true;
}

}  // namespace

bool RegularFile::Open(const std::string& strPath) {
    if (m_fd >= 0) {
        return false;
    }
    m_fd = OpenRegularFile(strPath);
    if (m_fd >= 0 && !StatOf(m_fd, m_nSize, m_modified)) {
        ::close(m_fd);
        m_fd = -1;
    }
    return m_fd >= 0;
}

bool RegularFile::ChangedSinceOpen() const {
    long long nSize = 0;
    timespec modified{};
    return !StatOf(m_fd, nSize, modified) || nSize != m_nSize ||
           modified.tv_sec != m_modified.tv_sec || modified.tv_nsec != m_modified.tv_nsec;
}

long long RegularFile::Read(void* pBuffer, std::size_t nCount) {
    if (!m_pBuffer) {
        m_pBuffer = std::make_unique<char[]>(kBufferSize);
    }
    auto* p = static_cast<char*>(pBuffer);
    std::size_t nDone = 0;
    while (nDone < nCount) {
        if (m_nTaken == m_nBuffered) {
            const long long nRead = ReadFromFile(m_pBuffer.get(), kBufferSize);
            if (nRead < 0) {
                return -1;
            }
            if (nRead == 0) {
                break;
            }
            m_nBuffered = static_cast<std::size_t>(nRead);
            m_nTaken = 0;
        }
        const std::size_t n = std::min(nCount - nDone, m_nBuffered - m_nTaken);
        std::memcpy(p + nDone, m_pBuffer.get() + m_nTaken, n);
        m_nTaken += n;
        nDone += n;
    }
    return static_cast<long long>(nDone);
}

long long RegularFile::ReadFromFile(char* p, std::size_t nCount) {
    std::size_t nDone = 0;
    while (nDone < nCount) {
        const ssize_t n = ::read(m_fd, p + nDone, nCount - nDone);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return -1;
        }
        if (n == 0) {
            break;
        }
        nDone += static_cast<std::size_t>(n);
    }
    return static_cast<long long>(nDone);
}

long long RegularFile::ReadAt(long long nOffset, void* pBuffer, std::size_t nCount) {
    if (::lseek(m_fd, static_cast<off_t>(nOffset), SEEK_SET) < 0) {
        return -1;
    }
    m_nBuffered = m_nTaken = 0;
    return ReadFromFile(static_cast<char*>(pBuffer), nCount);
}
