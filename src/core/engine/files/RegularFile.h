// SPDX-License-Identifier: MIT
// A file opened for raw reading that must be a regular file: folders, devices and pipes do not
// open, so a path that names a folder fails like a missing file.
#pragma once

#include <cstddef>
#include <ctime>
#include <memory>
#include <string>

// Opens strPath for raw reading when it is a regular file and returns the descriptor, else -1.
// Opening never waits for a pipe's writer. pnSize, when given, receives the file's size.
int OpenRegularFile(const std::string& strPath, long long* pnSize = nullptr);

class RegularFile {
public:
    RegularFile() = default;
    ~RegularFile();
    RegularFile(const RegularFile&) = delete;
    RegularFile& operator=(const RegularFile&) = delete;

    bool Open(const std::string& strPath);
    long long Size() const { return m_nSize; }
    // Whether the file's size or modification time is no longer what it was at Open: it was
    // written to since, so what was read may be neither its old content nor its new one.
    bool ChangedSinceOpen() const;
    // Reads up to nCount bytes at the current position; the count read, 0 at the end, -1 on error.
    // Reads from the file in large pieces, so that small reads cost no system call each.
    long long Read(void* pBuffer, std::size_t nCount);
    // Reads up to nCount bytes at nOffset; the count read, or -1 on error.
    long long ReadAt(long long nOffset, void* pBuffer, std::size_t nCount);

private:
    static constexpr std::size_t kBufferSize = 64 * 1024;

    long long ReadFromFile(char* pBuffer, std::size_t nCount);

    int m_fd = -1;
    long long m_nSize = 0;
    timespec m_modified{};
    std::unique_ptr<char[]> m_pBuffer;
    std::size_t m_nBuffered = 0;  // bytes in the buffer
    std::size_t m_nTaken = 0;     // of them already handed out
};
