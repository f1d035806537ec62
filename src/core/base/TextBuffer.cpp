// SPDX-License-Identifier: MIT
#include "core/base/TextBuffer.h"

#include <cstring>

namespace {

// Appends text to a fixed buffer and, when it must cut, steps back over continuation bytes so that
// no partial character stays.
bool IsUtf8Continuation(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

}  // namespace

std::size_t AppendToBuffer(char* pBuffer, std::size_t nSize, std::size_t nLength,
                           std::string_view text) {
    if (pBuffer == nullptr || nSize == 0 || nLength >= nSize) {
        return nLength;
    }
    std::size_t nCount = text.size();
    // With nSize 4 and nLength 0, "a€" (61 E2 82 AC) is limited to 3 bytes, then steps back to 1
    // and leaves "a".
    if (nCount > nSize - 1 - nLength) {
        nCount = nSize - 1 - nLength;
        // Step back to the start of the character that would be split.
        while (nCount > 0 && IsUtf8Continuation(text[nCount])) {
            --nCount;
        }
    }
    if (nCount > 0) {
        std::memcpy(pBuffer + nLength, text.data(), nCount);
    }
    pBuffer[nLength + nCount] = '\0';
    return nLength + nCount;
}
