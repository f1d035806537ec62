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

// The length of the well-formed UTF-8 sequence that starts at nAt, or 0. Overlong forms,
// surrogates and code points above U+10FFFF are not well-formed: their second byte is limited.
std::size_t SequenceLength(std::string_view strText, std::size_t nAt) {
    const auto nLead = static_cast<std::uint8_t>(strText[nAt]);
    std::size_t nLength = 0;
    std::uint8_t nSecondMin = 0x80;
    std::uint8_t nSecondMax = 0xBF;
    if (nLead >= 0xC2 && nLead <= 0xDF) {
        nLength = 2;
    } else if (nLead >= 0xE0 && nLead <= 0xEF) {
        nLength = 3;
        nSecondMin = nLead == 0xE0 ? 0xA0 : 0x80;
        nSecondMax = nLead == 0xED ? 0x9F : 0xBF;
    } else if (nLead >= 0xF0 && nLead <= 0xF4) {
        nLength = 4;
        nSecondMin = nLead == 0xF0 ? 0x90 : 0x80;
        nSecondMax = nLead == 0xF4 ? 0x8F : 0xBF;
    }
    if (nLength == 0 || nAt + nLength > strText.size()) {
        return 0;
    }
    const auto nSecond = static_cast<std::uint8_t>(strText[nAt + 1]);
    if (nSecond < nSecondMin || nSecond > nSecondMax) {
        return 0;
    }
    for (std::size_t i = 2; i < nLength; ++i) {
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

// Writes the character at nAt as it is shown and answers how many bytes it took.
// bEscapeStrayBytes: also write out bytes 0xA0 to 0xFF that start no well-formed character.
std::size_t AppendShown(std::string& strOut, std::string_view strText, std::size_t nAt,
                        bool bEscapeStrayBytes) {
    const auto nByte = static_cast<std::uint8_t>(strText[nAt]);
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
    } else if (const std::size_t nLength = SequenceLength(strText, nAt); nLength > 0) {
        const auto nSecond = static_cast<std::uint8_t>(strText[nAt + 1]);
        if (nByte == 0xC2 && nSecond <= 0x9F) {
            AppendHex(strOut, "\\u00", nSecond);
        } else {
            strOut.append(strText.substr(nAt, nLength));
        }
        return nLength;
    } else if (nByte <= 0x9F || bEscapeStrayBytes) {
        AppendHex(strOut, "\\x", nByte);
    } else {
        strOut += static_cast<char>(nByte);
    }
    return 1;
}

std::string Escape(std::string_view strText, bool bEscapeStrayBytes, std::size_t nMaxLength) {
    std::string strOut;
    strOut.reserve(strText.size());
    for (std::size_t i = 0; i < strText.size();) {
        const std::size_t nBefore = strOut.size();
        i += AppendShown(strOut, strText, i, bEscapeStrayBytes);
        if (strOut.size() > nMaxLength) {
            strOut.resize(nBefore);
            break;
        }
    }
    return strOut;
}

}  // namespace

std::string EscapeControlCharacters(std::string_view strText) {
    return Escape(strText, false, std::string::npos);
}

std::string EscapeReaderText(std::string_view strText, std::size_t nMaxLength) {
    return Escape(strText, true, nMaxLength);
}
