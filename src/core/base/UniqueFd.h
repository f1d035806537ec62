// SPDX-License-Identifier: MIT
// A file descriptor that closes itself, and writing a whole buffer to one.
#pragma once

#include <unistd.h>

#include <cerrno>
#include <cstddef>

class UniqueFd {
public:
    explicit UniqueFd(int fd = -1) : m_fd(fd) {}
    ~UniqueFd() { Reset(); }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    UniqueFd(UniqueFd&& other) noexcept : m_fd(other.m_fd) { other.m_fd = -1; }
    UniqueFd& operator=(UniqueFd&& other) noexcept {
        if (this != &other) {
            Reset(other.m_fd);
            other.m_fd = -1;
        }
        return *this;
    }

    int Get() const { return m_fd; }
    explicit operator bool() const { return m_fd >= 0; }
    void Reset(int fd = -1) {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
        m_fd = fd;
    }

private:
    int m_fd;
};

// Writes all nCount bytes, retrying after interruptions; false on any error.
inline bool WriteAll(int fd, const char* pData, std::size_t nCount) {
    while (nCount > 0) {
        const ssize_t n = ::write(fd, pData, nCount);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        pData += n;
        nCount -= static_cast<std::size_t>(n);
    }
    return true;
}
