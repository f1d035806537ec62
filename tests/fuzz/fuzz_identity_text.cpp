// SPDX-License-Identifier: MIT
// Fuzz target for the identity text. The input fills a zeroed 255-byte buffer as the 'i' reply
// does (at most 253 bytes and a terminator); inputs of 255 bytes or more leave no terminator,
// so the reader must also stop at the buffer's end. The buffer is an exactly-sized heap block,
// so any access past it is caught. Both the raw and the repaired text are scanned and compared
// with the C library's scan of the same format.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "core/link/IdentityText.h"

namespace {

void Require(bool bCondition) {
    if (!bCondition) {
        std::abort();
    }
}

// Numeric fields start from values that no scan can produce, so an unread field shows.
constexpr ReaderInfo kUnread{.m_nAppVersion = INT_MIN,
                             .m_nBootVersion = INT_MIN,
                             .m_nRadioVersion = INT_MIN,
                             .m_nSerialNumber = INT64_MIN,
                             .m_nOemId = INT_MIN,
                             .m_nFileSystemVersion = INT_MIN,
                             .m_bPacketMode = true};

ReaderInfo ReferenceScan(const char (&szText)[kIdentityTextBufferSize]) {
    char szCopy[kIdentityTextBufferSize + 1] = {};
    std::memcpy(szCopy, szText, kIdentityTextBufferSize);
    ReaderInfo info = kUnread;
    long long nSerial = info.m_nSerialNumber;
    char cMode = 0;
    char cFamily = 0;
    std::sscanf(szCopy, "%04d%04d%04d%010lld%01c%02d%01c%04d", &info.m_nAppVersion,
                &info.m_nBootVersion, &info.m_nRadioVersion, &nSerial, &cMode, &info.m_nOemId,
                &cFamily, &info.m_nFileSystemVersion);
    info.m_nSerialNumber = nSerial;
    info.m_bAppMode = cMode == 'A';
    info.m_bSecondFamily = cFamily == 'D';
    return info;
}

void ScanAndCompare(const char (&szText)[kIdentityTextBufferSize]) {
    ReaderInfo info = kUnread;
    ScanIdentityText(szText, info);
    Require(info == ReferenceScan(szText));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize) {
    const auto pBuffer = std::make_unique<char[]>(kIdentityTextBufferSize);
    std::copy_n(pData, nSize < kIdentityTextBufferSize ? nSize : kIdentityTextBufferSize,
                pBuffer.get());
    auto& szText = *reinterpret_cast<char(*)[kIdentityTextBufferSize]>(pBuffer.get());

    ScanAndCompare(szText);
    RepairIdentityText(szText);
    for (const int nOffset : {0, 4, 8, 12, 23, 26}) {
        Require(szText[nOffset] >= '0' && szText[nOffset] <= '9');
    }
    ScanAndCompare(szText);
    return 0;
}
