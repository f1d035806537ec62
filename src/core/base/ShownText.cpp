// SPDX-License-Identifier: MIT
#include "core/base/ShownText.h"

#include <cstdint>
#include <cstdio>

namespace {

// Makes control characters visible by walking the text once: ASCII bytes are decided one at a
// time, and a byte from 0x80 up is first tried as the start of a UTF-8 sequence. A sequence is
// copied or escaped as a whole, and only a byte that starts none is judged alone.
bool IsContinuation(std::uint8_t nByte) {
    return (nByte & 0xC0) == 0x80;
}

// The length of the well-formed UTF-8 sequence that starts at nAt, or 0.
std::size_t SequenceLength(std::string_view strText, std::size_t nAt) {
    const auto nLead = static_cast<std::uint8_t>(strText[nAt]);
    std::size_t nLength = 0;
    // 0xC0 and 0xC1 could only start overlong forms and 0xF5 and above would pass U+10FFFF, so
    // these leads keep length 0, as continuation bytes do.
    if (nLead >= 0xC2 && nLead <= 0xDF) {
        nLength = 2;
    } else if (nLead >= 0xE0 && nLead <= 0xEF) {
        nLength = 3;
    } else if (nLead >= 0xF0 && nLead <= 0xF4) {
        nLength = 4;
    }
    if (nLength == 0 || nAt + nLength > strText.size()) {
        return 0;
    }
    for (std::size_t i = 1; i < nLength; ++i) {
        if (!IsContinuation(static_cast<std::uint8_t>(strText[nAt + i]))) {
            return 0;
        }
    }
    return nLength;
}

void AppendHex(std::string& strOut, const char* pszPrefix, std::uint8_t nByte) {
    // Room for the longest result: four prefix characters, two digits and the terminator.
    char szHex[8];
    std::snprintf(szHex, sizeof szHex, "%s%02X", pszPrefix, nByte);
    strOut += szHex;
}

}  // namespace

std::string EscapeControlCharacters(std::string_view strText) {
    std::string strOut;
    strOut.reserve(strText.size());
    for (std::size_t i = 0; i < strText.size();) {
        const auto nByte = static_cast<std::uint8_t>(strText[i]);
        if (nByte == '\n') {
            strOut += "\\n";
        } else if (nByte == '\r') {
            strOut += "\\r";
        } else if (nByte == '\t') {
            strOut += "\\t";
        } else if (nByte < 0x20 || nByte == 0x7F) {
            AppendHex(strOut, "\\x", nByte);
        } else if (nByte < 0x80) {
            strOut += static_cast<char>(nByte);
        } else if (const std::size_t nLength = SequenceLength(strText, i); nLength > 0) {
            const auto nSecond = static_cast<std::uint8_t>(strText[i + 1]);
            if (nByte == 0xC2 && nSecond <= 0x9F) {
                AppendHex(strOut, "\\u00", nSecond);
            } else {
                strOut.append(strText.substr(i, nLength));
            }
            i += nLength;
            continue;
        } else if (nByte <= 0x9F) {
            AppendHex(strOut, "\\x", nByte);
        } else {
            strOut += static_cast<char>(nByte);
        }
        ++i;
    }
    return strOut;
}
