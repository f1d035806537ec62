// SPDX-License-Identifier: MIT
#include "core/engine/rules/BatchDecoder.h"

#include <cstring>

namespace {

bool IsTerminator(char c) {
    return c == ' ' || c == '\t' || c == ';' || c == '\r' || c == '\n';
}

}  // namespace

BatchCommand DecodeBatchLine(const char* pLine, std::size_t nLength) {
    BatchCommand command;
    nLength = strnlen(pLine, nLength);
    std::size_t i = 0;
    while (i < nLength && !IsTerminator(pLine[i])) {
        if (command.nLength == kBatchMaxCommand) {
            command.nLength = 0;  // the command would reach 254 bytes
            return command;
        }
        if (pLine[i] != '%') {
            command.bytes[command.nLength++] = static_cast<std::uint8_t>(pLine[i]);
            ++i;
            continue;
        }
        // The two characters after '%' are consumed whatever they hold; past the line's end they
        // read as its end.
        char szHex[3] = {};
        for (std::size_t k = 0; k < 2 && i + 1 + k < nLength; ++k) {
            szHex[k] = pLine[i + 1 + k];
        }
        unsigned int nByte = 0;
        if (std::sscanf(szHex, "%x", &nByte) == 1) {
            command.bytes[command.nLength++] = static_cast<std::uint8_t>(nByte);
        } else {
            command.bytes[command.nLength++] = '%';
        }
        i += 3;
    }
    return command;
}

std::size_t ReadBatchLine(std::FILE* pFile, char (&szLine)[kBatchLineBufferSize]) {
    std::size_t n = 0;
    while (n + 1 < kBatchLineBufferSize) {
        const int c = std::fgetc(pFile);
        if (c == EOF) {
            break;
        }
        szLine[n++] = static_cast<char>(c);
        if (c == '\n') {
            break;
        }
    }
    szLine[n] = '\0';
    return n;
}

bool IsBatchSendLetter(std::uint8_t cLetter) {
    static constexpr char kLetters[] = "#*+-./:=?BJNOPQW~";
    return cLetter != 0 && std::strchr(kLetters, cLetter) != nullptr;
}
