// SPDX-License-Identifier: MIT
#include "sim/lib/SimCommandParser.h"

#include <algorithm>

#include "core/protocol/Crc16.h"
#include "core/protocol/WireFormat.h"

namespace {

// Assembles commands from a byte stream that may be cut anywhere. Feed applies the timeout and
// passes each byte to TakeByte, which matches the lead-in, then fills m_buffer until the length
// byte says the command is whole. Complete checks and emits it, then clears the state for the next
// one. SimCommandLength uses none of that state and reads only the header at pData.
constexpr int kLeadInLength = static_cast<int>(sizeof wire::kLeadIn);
// Command byte, length byte, then the payload; a frame adds 0x00 and two CRC bytes.
constexpr std::size_t kRawOverhead = 2;
constexpr std::size_t kFrameTail = 3;

// Compares only the bytes at hand, so a lead-in cut short still counts as one and is not misread
// as a raw header.
bool StartsWithLeadIn(const std::uint8_t* pData, std::size_t nCount) {
    const std::size_t n = std::min<std::size_t>(nCount, kLeadInLength);
    return n > 0 && std::equal(pData, pData + n, wire::kLeadIn);
}

}  // namespace

std::size_t SimCommandLength(const std::uint8_t* pData, std::size_t nCount) {
    if (StartsWithLeadIn(pData, nCount)) {
        // With the four-byte lead-in the length byte is at index 5; a payload of 10 gives 4 + 2 +
        // 10 + 3 = 19.
        const std::size_t nLengthAt = kLeadInLength + 1;
        return nCount > nLengthAt ? kLeadInLength + kRawOverhead + pData[nLengthAt] + kFrameTail
                                  : 0;
    }
    return nCount >= kRawOverhead ? kRawOverhead + pData[1] : 0;
}

void CSimCommandParser::Feed(const std::uint8_t* pData, std::size_t nCount, std::int64_t nNowMs,
                             int nTimeoutMs, Result& result) {
    if (nCount == 0) {
        return;
    }
    const bool bInProgress = m_nLeadIn > 0 || !m_buffer.empty();
    // A negative timeout turns the check off; a gap of exactly nTimeoutMs still keeps the command.
    if (bInProgress && nTimeoutMs >= 0 && nNowMs - m_nLastByteMs > nTimeoutMs) {
        result.nDroppedBytes += static_cast<int>(m_buffer.size()) + m_nLeadIn;
        Reset();
    }
    m_nLastByteMs = nNowMs;
    for (std::size_t i = 0; i < nCount; ++i) {
        TakeByte(pData[i], result);
    }
}

void CSimCommandParser::Reset() {
    m_buffer.clear();
    m_nLeadIn = 0;
}

void CSimCommandParser::TakeByte(std::uint8_t nByte, Result& result) {
    if (m_buffer.empty() && m_nLeadIn < kLeadInLength) {
        if (nByte == wire::kLeadIn[m_nLeadIn]) {
            ++m_nLeadIn;
            return;
        }
        // A broken lead-in is noise; this byte starts a raw command.
        result.nDroppedBytes += m_nLeadIn;
        // After EE EE 31 00 two bytes count as dropped and 31 00 becomes a raw command without
        // payload.
        m_nLeadIn = 0;
    }
    m_buffer.push_back(nByte);
    if (m_buffer.size() < kRawOverhead) {
        return;
    }
    const std::size_t nPayload = m_buffer[1];
    const bool bPacket = m_nLeadIn == kLeadInLength;
    const std::size_t nTotal = kRawOverhead + nPayload + (bPacket ? kFrameTail : 0);
    if (m_buffer.size() == nTotal) {
        Complete(result);
    }
}

void CSimCommandParser::Complete(Result& result) {
    const bool bPacket = m_nLeadIn == kLeadInLength;
    const std::size_t nPayload = m_buffer[1];
    bool bGood = true;
    if (bPacket) {
        const std::size_t nZeroAt = kRawOverhead + nPayload;
        // The CRC takes in the zero byte, hence the + 1: a payload of 3 puts the zero at index 5,
        // the CRC runs over 6 bytes and is compared with indexes 6 and 7.
        const std::uint16_t nCrc = Crc16(0, m_buffer.data(), nZeroAt + 1);
        bGood = m_buffer[nZeroAt] == 0x00 && m_buffer[nZeroAt + 1] == ((nCrc >> 8) & 0x7F) &&
                m_buffer[nZeroAt + 2] == (nCrc & 0x7F);
    }
    if (bGood) {
        SimParsedCommand command;
        command.nCommand = m_buffer[0];
        command.payload.assign(m_buffer.begin() + kRawOverhead,
                               m_buffer.begin() + kRawOverhead + nPayload);
        command.form = bPacket ? SimCommandForm::Packet : SimCommandForm::Raw;
        result.commands.push_back(std::move(command));
    } else {
        ++result.nBadFrames;
    }
    // A bad frame is discarded whole; its bytes are not searched for another command.
    Reset();
}
