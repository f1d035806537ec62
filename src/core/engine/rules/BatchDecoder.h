// SPDX-License-Identifier: MIT
// Batch command files (".vtb"): one reader command per line. A command runs from the line's
// first character to the first blank, tab, ';', CR, LF or the line's end; "%hh" stands for one
// byte. Lines are read in pieces of at most 3999 bytes, so a longer line reads as several.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

inline constexpr std::size_t kBatchLineBufferSize = 4000;
inline constexpr std::size_t kBatchMaxCommand = 253;

struct BatchCommand {
    std::uint8_t bytes[kBatchMaxCommand] = {};
    std::size_t nLength = 0;  // 0: the line holds no command
};

// Decodes one line (nLength bytes, a zero byte counts as its end). A line that starts with a
// terminator, or whose command reaches 254 bytes, holds no command.
BatchCommand DecodeBatchLine(const char* pLine, std::size_t nLength);

// Reads the next line piece as a 4000-byte line buffer would hold it: up to and including the
// next line feed, at most 3999 bytes. Returns the piece's length; 0 at the end of the file.
std::size_t ReadBatchLine(std::FILE* pFile, char (&szLine)[kBatchLineBufferSize]);

// Whether cLetter is sent to the reader (and must be acknowledged).
bool IsBatchSendLetter(std::uint8_t cLetter);
