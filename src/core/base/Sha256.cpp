// SPDX-License-Identifier: MIT
#include "core/base/Sha256.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr std::array<std::uint32_t, 64> kRound = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

constexpr std::uint32_t Rotate(std::uint32_t n, int nBits) {
    return (n >> nBits) | (n << (32 - nBits));
}

}  // namespace

CSha256::CSha256()
    : m_state{0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
              0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19} {}

void CSha256::Compress(const std::uint8_t* pBlock) {
    std::array<std::uint32_t, 64> w{};
    for (int i = 0; i < 16; ++i) {
        w[i] = (std::uint32_t{pBlock[4 * i]} << 24) | (std::uint32_t{pBlock[4 * i + 1]} << 16) |
               (std::uint32_t{pBlock[4 * i + 2]} << 8) | std::uint32_t{pBlock[4 * i + 3]};
    }
    for (int i = 16; i < 64; ++i) {
        const std::uint32_t s0 = Rotate(w[i - 15], 7) ^ Rotate(w[i - 15], 18) ^ (w[i - 15] >> 3);
        const std::uint32_t s1 = Rotate(w[i - 2], 17) ^ Rotate(w[i - 2], 19) ^ (w[i - 2] >> 10);
        w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    auto v = m_state;
    for (int i = 0; i < 64; ++i) {
        const std::uint32_t s1 = Rotate(v[4], 6) ^ Rotate(v[4], 11) ^ Rotate(v[4], 25);
        const std::uint32_t choice = (v[4] & v[5]) ^ (~v[4] & v[6]);
        const std::uint32_t t1 = v[7] + s1 + choice + kRound[i] + w[i];
        const std::uint32_t s0 = Rotate(v[0], 2) ^ Rotate(v[0], 13) ^ Rotate(v[0], 22);
        const std::uint32_t majority = (v[0] & v[1]) ^ (v[0] & v[2]) ^ (v[1] & v[2]);
        v = {t1 + s0 + majority, v[0], v[1], v[2], v[3] + t1, v[4], v[5], v[6]};
    }
    for (int i = 0; i < 8; ++i) {
        m_state[i] += v[i];
    }
}

void CSha256::Add(const void* pData, std::size_t nCount) {
    const auto* pBytes = static_cast<const std::uint8_t*>(pData);
    m_nTotalBytes += nCount;
    while (nCount > 0) {
        const std::size_t nTake = std::min(nCount, m_block.size() - m_nBlockUsed);
        std::memcpy(m_block.data() + m_nBlockUsed, pBytes, nTake);
        m_nBlockUsed += nTake;
        pBytes += nTake;
        nCount -= nTake;
        if (m_nBlockUsed == m_block.size()) {
            Compress(m_block.data());
            m_nBlockUsed = 0;
        }
    }
}

std::array<std::uint8_t, 32> CSha256::Finish() {
    const std::uint64_t nBits = m_nTotalBytes * 8;
    const std::uint8_t one = 0x80;
    Add(&one, 1);
    const std::uint8_t zero = 0;
    while (m_nBlockUsed != 56) {
        Add(&zero, 1);
    }
    std::array<std::uint8_t, 8> length{};
    for (int i = 0; i < 8; ++i) {
        length[i] = static_cast<std::uint8_t>(nBits >> (56 - 8 * i));
    }
    Add(length.data(), length.size());
    std::array<std::uint8_t, 32> digest{};
    for (int i = 0; i < 32; ++i) {
        digest[i] = static_cast<std::uint8_t>(m_state[i / 4] >> (24 - 8 * (i % 4)));
    }
    return digest;
}

std::string CSha256::FinishHex() {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string strHex;
    for (std::uint8_t b : Finish()) {
        strHex += kDigits[b >> 4];
        strHex += kDigits[b & 0x0f];
    }
    return strHex;
}

std::string Sha256Hex(std::string_view bytes) {
    CSha256 sha;
    sha.Add(bytes.data(), bytes.size());
    return sha.FinishHex();
}

bool FileSha256Hex(const std::string& strPath, std::string& strHex) {
    strHex.clear();
    std::FILE* pFile = std::fopen(strPath.c_str(), "rb");
    if (pFile == nullptr) {
        return false;
    }
    CSha256 sha;
    std::vector<char> buffer(1 << 16);
    std::size_t nRead = 0;
    while ((nRead = std::fread(buffer.data(), 1, buffer.size(), pFile)) > 0) {
        sha.Add(buffer.data(), nRead);
    }
    const bool bError = std::ferror(pFile) != 0;
    std::fclose(pFile);
    if (!bError) {
        strHex = sha.FinishHex();
    }
    return !bError;
}
