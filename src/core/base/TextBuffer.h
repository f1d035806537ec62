// SPDX-License-Identifier: MIT
// Texts into fixed-size character buffers: cut to fit, always terminated, and never cut in the
// middle of a UTF-8 character (the German and Japanese texts are UTF-8).
#pragma once

#include <cstddef>
#include <string_view>

// Writes text at pBuffer[nLength], cut so that the whole fits nSize with its terminator.
// nLength must be below nSize. Returns the new length. Nothing happens when nSize is 0.
std::size_t AppendToBuffer(char* pBuffer, std::size_t nSize, std::size_t nLength,
                           std::string_view text);

inline std::size_t CopyToBuffer(char* pBuffer, std::size_t nSize, std::string_view text) {
    return AppendToBuffer(pBuffer, nSize, 0, text);
}
