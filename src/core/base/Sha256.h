// SPDX-License-Identifier: MIT
// SHA-256 digests of bytes and files: what logs, journals and reports name a package by.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class CSha256 {
public:
    CSha256();
    void Add(const void* pData, std::size_t nCount);
    // The digest of everything added; the object is spent after it.
    std::array<std::uint8_t, 32> Finish();
    // Finish as 64 lower-case hexadecimal digits.
    std::string FinishHex();

private:
    void Compress(const std::uint8_t* pBlock);

    std::array<std::uint32_t, 8> m_state;
    std::array<std::uint8_t, 64> m_block{};
    std::size_t m_nBlockUsed = 0;
    std::uint64_t m_nTotalBytes = 0;
};

// The digest of bytes, in hexadecimal.
std::string Sha256Hex(std::string_view bytes);

// The digest of a file's contents, read in pieces; false (strHex empty) when it cannot be read.
bool FileSha256Hex(const std::string& strPath, std::string& strHex);
