// SPDX-License-Identifier: MIT
#include "core/link/IdentityText.h"

#include <cstdint>
#include <cstdio>

namespace {

struct NumericField {
    int nOffset;
    int nWidth;
};

// Each field is repaired by testing its first character only; the letters at 22 and 25 are not.
constexpr NumericField kRepairedFields[] = {{0, 4}, {4, 4}, {8, 4}, {12, 10}, {23, 2}, {26, 4}};

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool IsSpace(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// A scanner over the buffer whose end is the first zero byte or the buffer's end.
class FieldReader {
public:
    explicit FieldReader(const char (&szText)[kIdentityTextBufferSize]) : m_szText(szText) {}

    // A decimal number of at most nWidth characters, sign included, after white space.
    bool ReadNumber(int nWidth, std::int64_t& nValue) {
        while (!AtEnd() && IsSpace(m_szText[m_nPos])) {
            ++m_nPos;
        }
        int nUsed = 0;
        bool bNegative = false;
        if (!AtEnd() && nUsed < nWidth && (m_szText[m_nPos] == '-' || m_szText[m_nPos] == '+')) {
            bNegative = m_szText[m_nPos] == '-';
            ++m_nPos;
            ++nUsed;
        }
        std::int64_t nRead = 0;
        int nDigits = 0;
        while (!AtEnd() && nUsed < nWidth && IsDigit(m_szText[m_nPos])) {
            nRead = nRead * 10 + (m_szText[m_nPos] - '0');
            ++m_nPos;
            ++nUsed;
            ++nDigits;
        }
        if (nDigits == 0) {
            return false;
        }
        nValue = bNegative ? -nRead : nRead;
        return true;
    }

    // Exactly one character, white space included.
    bool ReadChar(char& c) {
        if (AtEnd()) {
            return false;
        }
        c = m_szText[m_nPos++];
        return true;
    }

private:
    bool AtEnd() const { return m_nPos >= kIdentityTextBufferSize || m_szText[m_nPos] == '\0'; }

    const char (&m_szText)[kIdentityTextBufferSize];
    int m_nPos = 0;
};

bool ReadInt(FieldReader& reader, int nWidth, int& nField) {
    std::int64_t nValue = 0;
    if (!reader.ReadNumber(nWidth, nValue)) {
        return false;
    }
    nField = static_cast<int>(nValue);
    return true;
}

}  // namespace

void RepairIdentityText(char (&szText)[kIdentityTextBufferSize]) {
    for (const NumericField& field : kRepairedFields) {
        if (!IsDigit(szText[field.nOffset])) {
            for (int i = 0; i < field.nWidth; ++i) {
                szText[field.nOffset + i] = '0';
            }
        }
    }
}

void ScanIdentityText(const char (&szText)[kIdentityTextBufferSize], ReaderInfo& info) {
    FieldReader reader(szText);
    char cMode = 0;
    char cFamily = 0;
    // Each step runs only while every earlier field was read, as a scan stops at its first miss.
    (void)(ReadInt(reader, 4, info.m_nAppVersion) && ReadInt(reader, 4, info.m_nBootVersion) &&
           ReadInt(reader, 4, info.m_nRadioVersion) &&
           reader.ReadNumber(10, info.m_nSerialNumber) && reader.ReadChar(cMode) &&
           ReadInt(reader, 2, info.m_nOemId) && reader.ReadChar(cFamily) &&
           ReadInt(reader, 4, info.m_nFileSystemVersion));
    info.m_bAppMode = cMode == 'A';
    info.m_bSecondFamily = cFamily == 'D';
}

void FormatIdentityText(const ReaderInfo& info, char (&szText)[kIdentityTextBufferSize]) {
    std::snprintf(szText, sizeof szText, "%04d%04d%04d%010lld%c%02d%c%04d", info.m_nAppVersion,
                  info.m_nBootVersion, info.m_nRadioVersion,
                  static_cast<long long>(info.m_nSerialNumber), info.m_bAppMode ? 'A' : 'B',
                  info.m_nOemId, info.m_bSecondFamily ? 'D' : 'C', info.m_nFileSystemVersion);
}

std::string DecodedIdentityText(const ReaderInfo& info) {
    char szText[200];
    std::snprintf(szText, sizeof szText,
                  "reader ID %010lld, application %04d, bootloader %04d, radio %04d, OEM %02d, "
                  "file system %04d, %s, %s family, %s form",
                  static_cast<long long>(info.m_nSerialNumber), info.m_nAppVersion,
                  info.m_nBootVersion, info.m_nRadioVersion, info.m_nOemId,
                  info.m_nFileSystemVersion,
                  info.m_bAppMode ? "application mode" : "bootloader mode",
                  info.m_bSecondFamily ? "second" : "first", info.m_bPacketMode ? "packet" : "raw");
    return szText;
}
