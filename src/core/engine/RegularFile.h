// SPDX-License-Identifier: MIT
// A file opened for raw reading that must be a regular file: folders, devices and pipes do not
// open, so a path that names a folder fails like a missing file.
#pragma once

#include <cstddef>
#include <string>

class RegularFile {
public:
    RegularFile() = default;
    ~RegularFile();
    RegularFile(const RegularFile&) = delete;
    RegularFile& operator=(const RegularFile&) = delete;

    bool Open(const std::string& strPath);
    long long Size() const { return m_nSize; }
    // Reads up to nCount bytes at the current position; the count read, 0 at the end, -1 on error.
    long long Read(void* pBuffer, std::size_t nCount);
    // Reads up to nCount bytes at nOffset; the count read, or -1 on error.
    long long ReadAt(long long nOffset, void* pBuffer, std::size_t nCount);

private:
    int m_fd = -1;
    long long m_nSize = 0;
};
