// SPDX-License-Identifier: MIT
#include "core/base/Log.h"

#include <cinttypes>
#include <cstdio>

#include "core/base/ShownText.h"

// Passes log text to one attached sink, stamped with the milliseconds since Attach. Attach reads
// the sink's level once, so a later change of that level needs a new Attach. Without a clock the
// sink is dropped too, because a record cannot be stamped. The helpers below turn bytes and
// records into printable text.
void CLog::Attach(ILogSink* pSink, const IClock* pClock) {
    m_pSink = pClock != nullptr ? pSink : nullptr;
    m_pClock = pClock;
    m_nStartMs = pClock != nullptr ? pClock->NowMs() : 0;
    m_eMaxLevel = m_pSink != nullptr ? m_pSink->MaxLevel() : LogLevel::Error;
}

void CLog::Write(LogLevel eLevel, std::string_view strText) const {
    if (!Enabled(eLevel)) {
        return;
    }
    m_pSink->Write({eLevel, m_pClock->NowMs() - m_nStartMs, strText});
}

void CLog::WriteBytes(std::string_view strLabel, const std::uint8_t* pData,
                      std::size_t nCount) const {
    // Checked before the text is built, so that a disabled level does not pay for the hex dump.
    if (!Enabled(LogLevel::Bytes)) {
        return;
    }
    std::string strText(strLabel);
    strText += " " + std::to_string(nCount) + " bytes";
    if (nCount > 0) {
        strText += ": " + HexBytes(pData, nCount);
    }
    Write(LogLevel::Bytes, strText);
}

// Reports at the end of the scope, so the time covers the whole wait and the status is the one
// held at that moment.
CWaitLog::~CWaitLog() {
    if (m_nPlannedMs <= 0 || !m_log.Enabled(LogLevel::Info)) {
        return;
    }
    m_log.Write(LogLevel::Info, std::string(m_strWhat) + ": planned " +
                                    std::to_string(m_nPlannedMs) + " ms, waited " +
                                    std::to_string(m_clock.NowMs() - m_nStartMs) + " ms, status " +
                                    std::to_string(m_nCode));
}

std::string HexBytes(const std::uint8_t* pData, std::size_t nCount) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string strHex;
    // Each byte takes two digits and a separator, one more character than needed in total: 1b 00
    // ff is 8 characters with 9 reserved.
    strHex.reserve(nCount * 3);
    for (std::size_t i = 0; i < nCount; ++i) {
        if (i > 0) {
            strHex += ' ';
        }
        strHex += kDigits[pData[i] >> 4];
        strHex += kDigits[pData[i] & 0x0F];
    }
    return strHex;
}

std::string ShowCommandByte(std::uint8_t nByte) {
    // Space (0x20) and DEL (0x7F) fall outside the range and appear as hex, while 0x41 becomes
    // 'A'.
    if (nByte >= 0x21 && nByte < 0x7F) {
        return std::string("'") + static_cast<char>(nByte) + "'";
    }
    char szHex[8];
    std::snprintf(szHex, sizeof szHex, "0x%02x", nByte);
    return szHex;
}

std::string FormatLogLine(const LogRecord& record) {
    char szStamp[32];
    // A time of 12345 ms splits into 12 and 345 and prints as "[    12.345] ".
    std::snprintf(szStamp, sizeof szStamp, "[%6" PRId64 ".%03" PRId64 "] ", record.nTimeMs / 1000,
                  record.nTimeMs % 1000);
    // A record may carry a reader's reply or a name from a file: it stays one line of valid
    // UTF-8 with its control characters written out.
    return szStamp + EscapeReaderText(record.strText);
}
