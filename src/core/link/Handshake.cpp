// SPDX-License-Identifier: MIT
// The identity query and the connection handshake that ends every opening of the link.
#include <cstdint>
#include <cstdio>
#include <string>

#include "core/base/StatusCodes.h"
#include "core/link/CReaderLink.h"
#include "core/link/HandshakeTimes.h"
#include "core/link/IdentityText.h"

namespace {

// Brings the link up step by step: a probe settles whether packet mode stays on, three parameter
// commands and an identity query follow, and a last command may end the sequence. After the probe,
// the first step that fails ends the handshake. ReadReaderInfo runs the same identity query on its
// own and leaves the link's stored m_readerInfo alone.
constexpr int kWriteTimeoutMs = 40;
constexpr int kReplyWaitMs = handshake::kReplyWaitMs;
constexpr int kHandshakeIdentityWaitMs = handshake::kIdentityWaitMs;
constexpr int kPauseMs = handshake::kPauseMs;

constexpr std::uint8_t kProbe = 0x05;
constexpr std::uint8_t kSetParameter = 'P';
constexpr std::uint8_t kIdentify = 'I';
constexpr std::uint8_t kFinalW = 'W';

// The interface parameter tells the reader how it is attached.
std::uint8_t InterfaceDigit(int nMode) {
    switch (nMode) {
        case CONNECT_USB:
            return '5';
        case CONNECT_VCOM:
            return '6';
        default:
            return '1';
    }
}

// Both IDs as the status line shows them.
std::string OtherReaderText(const CReaderLink::ReaderIdMismatch& other) {
    char szText[160];
    std::snprintf(szText, sizeof szText,
                  "another reader answered after the reconnect: reader ID %010lld instead of "
                  "%010lld; nothing more was sent to it",
                  static_cast<long long>(other.nFound), static_cast<long long>(other.nExpected));
    return szText;
}

}  // namespace

bool CReaderLink::QueryReaderInfo(ReaderStatus& status, int nWriteTimeoutMs, int nWaitMs,
                                  ReaderInfo& info) {
    if (!SendCommand(status, nWriteTimeoutMs, kIdentify, nullptr, 0)) {
        return false;
    }
    char szText[kIdentityTextBufferSize] = {};
    int nLength = kIdentityTextBufferSize;
    if (!ReceiveReply(status, nWaitMs, 'i', szText, &nLength, true)) {
        return false;
    }
    RepairIdentityText(szText);
    if (m_pTap != nullptr) {
        m_pTap->Identified(szText);
    }
    ScanIdentityText(szText, info);
    return true;
}

bool CReaderLink::ReadReaderInfo(ReaderInfo* pInfo) {
    ReaderStatus status;
    m_clock.Sleep(kPauseMs);
    ReaderInfo info;
    const bool bOk = QueryReaderInfo(status, kWriteTimeoutMs, kReplyWaitMs, info);
    // Copied on failure too: the caller then gets a default ReaderInfo, not its old values.
    if (pInfo != nullptr) {
        *pInfo = info;
    }
    return bOk;
}

bool CReaderLink::Handshake(ReaderStatus& status, bool withFinalW) {
    // One command and its 'd' reply, as every step of the handshake exchanges them.
    auto exchange = [&](std::uint8_t nCommand, const std::uint8_t* pPayload, int nLength) {
        char szText[ReaderStatus::kTextSize] = {};
        int nTextLength = ReaderStatus::kTextSize;
        return SendCommand(status, kWriteTimeoutMs, nCommand, pPayload, nLength) &&
               ReceiveReply(status, kReplyWaitMs, 'd', szText, &nTextLength, true);
    };

    m_bInitializing = true;
    m_otherReader.reset();
    // The probe always goes out in packet form; an answer keeps the link on packets.
    m_readerInfo.m_bPacketMode = true;
    if (!exchange(kProbe, nullptr, 0)) {
        m_readerInfo.m_bPacketMode = false;
    }

    const std::uint8_t interfaceParam[] = {0x1B, InterfaceDigit(m_nMode)};
    const std::uint8_t secondParam[] = {'B', '0'};
    const std::uint8_t thirdParam[] = {0x08, '2'};
    ReaderInfo info;
    bool bOk = exchange(kSetParameter, interfaceParam, sizeof interfaceParam);
    if (bOk) {
        m_clock.Sleep(kPauseMs);
        bOk = exchange(kSetParameter, secondParam, sizeof secondParam);
    }
    if (bOk) {
        m_clock.Sleep(kPauseMs);
        bOk = exchange(kSetParameter, thirdParam, sizeof thirdParam);
    }
    if (bOk) {
        m_clock.Sleep(kPauseMs);
        bOk = QueryReaderInfo(status, kWriteTimeoutMs, kHandshakeIdentityWaitMs, info);
    }
    if (bOk && m_nExpectedReaderId != 0 && info.m_nSerialNumber != m_nExpectedReaderId) {
        m_otherReader = ReaderIdMismatch{m_nExpectedReaderId, info.m_nSerialNumber};
        status.m_nCode = RS_NOT_CONNECTED;
        status.m_strDetail = OtherReaderText(*m_otherReader);
        bOk = false;
        m_log.Write(LogLevel::Info, status.m_strDetail);
    }

    info.m_bPacketMode = m_readerInfo.m_bPacketMode;
    m_readerInfo = info;
    if (bOk && m_log.Enabled(LogLevel::Info)) {
        m_log.Write(LogLevel::Info, "identity: " + DecodedIdentityText(info));
    }
    if (!bOk) {
        m_bInitializing = false;
        return false;
    }

    if (withFinalW && m_readerInfo.m_bAppMode) {
        m_clock.Sleep(kPauseMs);
        bOk = exchange(kFinalW, nullptr, 0);
    }
    m_bInitializing = false;
    if (bOk) {
        m_bOpen = true;
        ++m_nOpenings;
    }
    return bOk;
}
