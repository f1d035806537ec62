// SPDX-License-Identifier: MIT
// The command exchange: commands out in raw or packet form, replies in from packets or
// unframed, and the timed wait with progress reports.
#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "core/base/ShownText.h"
#include "core/base/StatusCodes.h"
#include "core/link/CReaderLink.h"
#include "core/protocol/CommandFrame.h"
#include "core/protocol/WireFormat.h"

namespace {

constexpr int kReadBlockSize = 255;
constexpr int kFurtherReads = 16;
// From this application version on, a USB reader takes packets even without an answered probe.
constexpr int kPacketFormAppVersion = 3276;
constexpr int kPollWaitMs = kWaitPollMs;

bool StartsWithReplyPrefix(const std::uint8_t* pBlock) {
    return std::memcmp(pBlock, wire::kReplyPrefix, sizeof wire::kReplyPrefix) == 0;
}

// Decides what the receive got: a packet's reply, or an unframed reply at the start of the
// block read last, which then becomes the reply with its end mark. Answers the status code and
// the received type.
int JudgeReply(ReplyReceiver& receiver, const std::uint8_t (&block)[kReadBlockSize],
               char cExpectedType, char& cReceivedType) {
    cReceivedType = static_cast<char>(receiver.ReplyData()[0]);
    if (cReceivedType == cExpectedType) {
        return RS_OK;
    }
    if (cReceivedType >= 'a' && cReceivedType <= 'z') {
        return RS_UNEXPECTED_RESPONSE;
    }
    if (!StartsWithReplyPrefix(block)) {
        return RS_UNKNOWN_PACKET_RESPONSE;
    }
    constexpr int kTypeOffset = sizeof wire::kReplyPrefix;
    cReceivedType = static_cast<char>(block[kTypeOffset]);
    if (cReceivedType != cExpectedType) {
        return RS_UNKNOWN_RAW_RESPONSE;
    }
    // Without an end mark in the block the reply is taken with no text.
    int nReplyLength = 0;
    for (int i = kTypeOffset + 1; i < kReadBlockSize; ++i) {
        if (block[i] == wire::kReplyEnd) {
            nReplyLength = i - kTypeOffset + 1;
            break;
        }
    }
    receiver.SetReply(block + kTypeOffset, static_cast<std::size_t>(nReplyLength));
    return RS_OK;
}

// The reply's text as the status keeps it for messages and the log: control characters and
// invalid UTF-8 written out (a reader may send anything), cut to the field's 253 characters at a
// whole character. An unframed reply's end mark stays at its end as received. The caller's own
// text buffer gets the bytes unchanged.
void StoreShownText(ReaderStatus& status, const std::uint8_t* pText, std::size_t nCount) {
    constexpr std::size_t kMaxLength = ReaderStatus::kTextSize - 2;
    std::string_view text(reinterpret_cast<const char*>(pText), nCount);
    const bool bEndMark = text.back() == static_cast<char>(wire::kReplyEnd);
    if (bEndMark) {
        text.remove_suffix(1);
    }
    std::string strShown = EscapeReaderText(text, bEndMark ? kMaxLength - 1 : kMaxLength);
    if (bEndMark) {
        strShown += static_cast<char>(wire::kReplyEnd);
    }
    std::memcpy(status.m_szText, strShown.data(), strShown.size());
}

// One line per receive that got something, and per failed receive that was meant to get it. A
// receive that got nothing from a reader still there says so; one from a reader that went away
// was logged as the failed read.
void LogReply(const CLog& log, const ReaderStatus& status, bool bReceived, bool bGone,
              int nWaitMs) {
    if (!log.Enabled(LogLevel::Exchange) || (!bReceived && status.m_nCode == RS_OK)) {
        return;
    }
    if (!bReceived && status.m_nCode == RS_NOT_CONNECTED) {
        if (!bGone) {
            log.Write(LogLevel::Exchange, "no reply within " + std::to_string(nWaitMs) + " ms");
        }
        return;
    }
    std::string strText = "reply";
    if (status.m_cResponseType != 0) {
        strText += " " + ShowCommandByte(static_cast<std::uint8_t>(status.m_cResponseType));
    }
    if (status.m_szText[0] != '\0') {
        strText += std::string(" \"") + status.m_szText + "\"";
    }
    strText += ", status " + std::to_string(status.m_nCode);
    log.Write(LogLevel::Exchange, strText);
}

}  // namespace

bool CReaderLink::SendsRaw() const {
    return m_nMode == CONNECT_USB && !m_readerInfo.m_bPacketMode &&
           !(m_readerInfo.m_bAppMode && m_readerInfo.m_nAppVersion >= kPacketFormAppVersion);
}

int CReaderLink::MaxPayloadLength() const {
    return static_cast<int>(SendsRaw() ? wire::kMaxRawPayload : wire::kMaxPacketPayload);
}

bool CReaderLink::SendCommand(ReaderStatus& status, int nWriteTimeoutMs, std::uint8_t nCommand,
                              const std::uint8_t* pPayload, int nLength) {
    status.m_nCode = RS_OK;
    if (!m_bOpen && !m_bInitializing) {
        status.m_nCode = RS_NOT_INITIALIZED;
        return false;
    }
    m_strTransportFailure.clear();

    const bool bRaw = SendsRaw();
    const int nMaxPayload = MaxPayloadLength();
    // A payload that the send buffer cannot hold is refused whole rather than cut.
    if (nLength < 0 || nLength > nMaxPayload || (nLength > 0 && pPayload == nullptr)) {
        status.m_nCode = RS_BAD_BUFFER_SIZE;
        return false;
    }

    std::uint8_t send[wire::kSendBufferSize];
    int nSendLength = 0;
    if (bRaw) {
        send[0] = nCommand;
        send[1] = static_cast<std::uint8_t>(nLength & 0xFF);
        if (nLength > 0) {
            std::memcpy(send + 2, pPayload, static_cast<std::size_t>(nLength));
        }
        nSendLength = nLength + 2;
    } else {
        std::size_t nFrameLength = 0;
        BuildCommandFrame(nCommand, pPayload, static_cast<std::size_t>(nLength), send,
                          &nFrameLength);
        nSendLength = static_cast<int>(nFrameLength);
    }

    if (m_log.Enabled(LogLevel::Exchange)) {
        m_log.Write(LogLevel::Exchange, "command " + ShowCommandByte(nCommand) +
                                            (bRaw ? " raw, " : " packet, ") +
                                            std::to_string(nLength) + " payload bytes");
    }
    if (!WriteBytes(nWriteTimeoutMs, send, nSendLength)) {
        m_bOpen = false;
        status.m_nCode = RS_NOT_CONNECTED;
    }
    return status.m_nCode == RS_OK;
}

bool CReaderLink::ReceiveReply(ReaderStatus& status, int nWaitMs, char cExpectedType, char* pText,
                               int* pnLength, bool bNoDataIsError) {
    status.m_nCode = RS_OK;
    char cReceivedType = 0;
    std::uint8_t block[kReadBlockSize] = {};
    int nCount = 0;
    bool bGone = false;
    if (!m_bOpen && !m_bInitializing) {
        status.m_nCode = RS_NOT_INITIALIZED;
    } else {
        nCount = ReadBytes(nWaitMs, block, kReadBlockSize);
    }

    m_receiver.ClearReply();
    if (nCount == kDeviceGone) {
        bGone = true;
        status.m_nCode = RS_NOT_CONNECTED;
    } else if (nCount <= 0) {
        if (status.m_nCode == RS_OK && bNoDataIsError) {
            status.m_nCode = RS_NO_DATA;
        }
    } else {
        m_receiver.Feed(block, static_cast<std::size_t>(nCount));
        if (!StartsWithReplyPrefix(block)) {
            for (int i = 0; i < kFurtherReads && !m_receiver.PacketComplete(); ++i) {
                std::memset(block, 0, sizeof block);
                nCount = ReadBytes(nWaitMs, block, kReadBlockSize);
                if (nCount <= 0) {
                    bGone = nCount == kDeviceGone;
                    break;
                }
                m_receiver.Feed(block, static_cast<std::size_t>(nCount));
            }
        }

        status.m_nCode = JudgeReply(m_receiver, block, cExpectedType, cReceivedType);
        // A reply cut short by a device that went away is the lost device, not a bad reply.
        if (bGone && status.m_nCode != RS_OK) {
            status.m_nCode = RS_NOT_CONNECTED;
        }
    }

    const std::uint8_t* pReply = m_receiver.ReplyData();
    const int nReply = static_cast<int>(m_receiver.ReplyLength());
    if (nReply > 1 && pText != nullptr && pnLength != nullptr && *pnLength > nReply) {
        *pnLength = nReply - 1;
        std::memcpy(pText, pReply + 1, static_cast<std::size_t>(nReply - 1));
        pText[nReply - 1] = '\0';
    }

    if (status.m_nCode == RS_NO_DATA) {
        m_bOpen = false;
        status.m_nCode = RS_NOT_CONNECTED;
    }

    status.m_cExpectedType = cExpectedType;
    status.m_cResponseType = cReceivedType;
    std::memset(status.m_szText, 0, sizeof status.m_szText);
    if (nReply > 1 && nReply < ReaderStatus::kTextSize) {
        StoreShownText(status, pReply + 1, static_cast<std::size_t>(nReply - 1));
    }
    LogReply(m_log, status, nCount > 0 || cReceivedType != 0, bGone, nWaitMs);
    return status.m_nCode == RS_OK;
}

bool CReaderLink::Transact(ReaderStatus& status, int nWriteTimeoutMs, std::uint8_t nCommand,
                           const std::uint8_t* pPayload, int nLength, int nWaitMs,
                           char cExpectedType, char* pText, int* pnLength) {
    if (!SendCommand(status, nWriteTimeoutMs, nCommand, pPayload, nLength)) {
        return false;
    }
    return ReceiveReply(status, nWaitMs, cExpectedType, pText, pnLength, true);
}

bool CReaderLink::WaitWithProgress(ReaderStatus& status, int nSeconds, void* pContext, int nPhase,
                                   ProgressCallback fnCallback, char cExpectedType) {
    m_bWaiting = true;
    const int nTickMs = nSeconds * (1000 / kWaitTicks);
    // Each tick ends a tick after the end of the one before (plus the poll between them), not
    // a tick after the thread woke up: late wake-ups do not add up over the wait.
    std::int64_t nTickEndMs = m_clock.NowMs();
    for (int nTick = 1; nTick <= kWaitTicks; ++nTick) {
        nTickEndMs += nTickMs;
        SleepInWaitUntil(nTickEndMs);
        if (fnCallback != nullptr && !fnCallback(pContext, nTick, nPhase)) {
            status.m_nCode = RS_CANCELLED;
            m_bWaiting = false;
            return false;
        }
        if (cExpectedType > 0) {
            m_bPolling = true;
            const std::int64_t nPollStartMs = m_clock.NowMs();
            const bool bPolled =
                ReceiveReply(status, kPollWaitMs, cExpectedType, nullptr, nullptr, false);
            nTickEndMs += m_clock.NowMs() - nPollStartMs;
            m_bPolling = false;
            if (bPolled && status.m_cResponseType == cExpectedType) {
                status.m_nCode = RS_REPLY_BEFORE_TIMEOUT;
                m_bWaiting = false;
                return true;
            }
            if (!bPolled && status.m_cResponseType > 0) {
                m_bWaiting = false;
                return false;
            }
            // A device that the transport reports gone can confirm nothing any more: the wait
            // fails now. A link only marked closed by a device event waits on (the reader may be
            // installing and come back); whoever waited reopens it afterwards.
            if (!bPolled && TransportGone()) {
                status.m_nCode = RS_NOT_CONNECTED;
                m_bWaiting = false;
                return false;
            }
        }
    }
    m_bWaiting = false;
    return true;
}

bool CReaderLink::SleepInWait(int nMs) {
    return SleepInWaitUntil(m_clock.NowMs() + nMs);
}

void CReaderLink::Pause(int nMs) {
    if (!m_fnWaitEvents) {
        m_clock.Sleep(nMs);
        return;
    }
    const ExchangePauseScope scope(*this);
    const std::int64_t nEndMs = m_clock.NowMs() + nMs;
    for (std::int64_t nNowMs = m_clock.NowMs(); nNowMs < nEndMs; nNowMs = m_clock.NowMs()) {
        m_fnWaitEvents();
        m_clock.SleepUntil(std::min<std::int64_t>(nEndMs, m_clock.NowMs() + kWaitEventSliceMs));
    }
}

bool CReaderLink::SleepInWaitUntil(std::int64_t nEndMs) {
    if (!m_fnWaitEvents) {
        m_clock.SleepUntil(nEndMs);
        return true;
    }
    for (std::int64_t nNowMs = m_clock.NowMs(); nNowMs < nEndMs; nNowMs = m_clock.NowMs()) {
        m_clock.SleepUntil(std::min<std::int64_t>(nEndMs, nNowMs + kWaitEventSliceMs));
        if (!m_fnWaitEvents()) {
            return false;
        }
    }
    return true;
}
