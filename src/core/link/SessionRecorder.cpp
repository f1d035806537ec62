// SPDX-License-Identifier: MIT
#include "core/link/SessionRecorder.h"

#include <cerrno>
#include <utility>

#include "core/base/UniqueFd.h"

namespace {

// Repeat lines are written at least every this many exchanges of a run, so that a run that
// dies in a long transfer leaves most of it.
constexpr int kRepeatLineMax = 32;

}  // namespace

CSessionRecorder::CSessionRecorder(int fd, IClock& clock, const std::string& strProgram)
    : m_fd(fd), m_clock(clock), m_nStartMs(clock.NowMs()) {
    SessionEntry start;
    start.event = SessionEvent::Start;
    start.strText = strProgram;
    WriteLine(start);
}

CSessionRecorder::~CSessionRecorder() {
    if (!m_bFinished) {
        Finish(-1);
    }
}

void CSessionRecorder::Finish(int nExitCode) {
    SessionEntry end;
    end.event = SessionEvent::End;
    end.nCount = nExitCode;
    Event(std::move(end));
    m_bFinished = true;
}

std::int64_t CSessionRecorder::Now() const {
    return m_clock.NowMs() - m_nStartMs;
}

bool CSessionRecorder::Alike(const Exchange& a, const Exchange& b) {
    return a.send.bOk && b.send.bOk && a.send.bytes.size() == b.send.bytes.size() &&
           a.replies.size() <= 1 && a.replies.size() == b.replies.size() &&
           (a.replies.empty() || a.replies[0].bytes == b.replies[0].bytes);
}

void CSessionRecorder::Opened(int nMode, bool bOk) {
    if (bOk && m_bRemoved) {
        m_bRemoved = false;
        SessionEntry arrival;
        arrival.event = SessionEvent::Arrival;
        Event(std::move(arrival));
    }
    SessionEntry open;
    open.event = SessionEvent::Open;
    open.nMode = nMode;
    open.bOk = bOk;
    Event(std::move(open));
}

void CSessionRecorder::Closed() {
    SessionEntry close;
    close.event = SessionEvent::Close;
    Event(std::move(close));
}

void CSessionRecorder::Removed() {
    // A gone transport fails every later read and write as well; it went away once.
    if (m_bRemoved) {
        return;
    }
    m_bRemoved = true;
    SessionEntry removal;
    removal.event = SessionEvent::Removal;
    Event(std::move(removal));
}

void CSessionRecorder::Identified(const std::string& strText) {
    SessionEntry identity;
    identity.event = SessionEvent::Identity;
    identity.strText = strText;
    Event(std::move(identity));
}

void CSessionRecorder::Sent(const std::uint8_t* pData, int nCount, bool bOk) {
    EndExchange();
    Exchange exchange;
    exchange.send.event = SessionEvent::Send;
    exchange.send.nTimeMs = Now();
    exchange.send.bytes.assign(pData, pData + nCount);
    exchange.send.bOk = bOk;
    m_current = std::move(exchange);
}

void CSessionRecorder::Received(const std::uint8_t* pData, int nCount, std::int64_t nReadFromMs) {
    SessionEntry receive;
    receive.event = SessionEvent::Receive;
    receive.nTimeMs = Now();
    receive.nFromMs = nReadFromMs - m_nStartMs;
    receive.bytes.assign(pData, pData + nCount);
    if (m_current) {
        m_current->replies.push_back(std::move(receive));
    } else {
        Event(std::move(receive));
    }
}

void CSessionRecorder::Event(SessionEntry entry) {
    if (m_bFinished) {
        return;
    }
    EndExchange();
    if (m_last && !m_bLastWritten) {
        FlushRun();
        WriteExchange(*m_last);
    }
    m_last.reset();
    if (entry.nTimeMs == 0) {
        entry.nTimeMs = Now();
    }
    WriteLine(entry);
}

void CSessionRecorder::EndExchange() {
    if (!m_current) {
        return;
    }
    Exchange exchange = std::move(*m_current);
    m_current.reset();
    if (m_last && Alike(*m_last, exchange)) {
        if (!m_bLastWritten) {
            if (m_run.nCount == 0) {
                m_run = SessionEntry{};
                m_run.event = SessionEvent::Repeat;
                m_run.nTimeMs = m_last->send.nTimeMs;
                m_run.nLength = static_cast<int>(m_last->send.bytes.size());
                m_run.nDigest = kSessionDigestStart;
                m_run.bytes = m_last->replies.empty() ? std::vector<std::uint8_t>{}
                                                      : m_last->replies[0].bytes;
                m_nRunReplyMs = 0;
            }
            ++m_run.nCount;
            m_run.nDigest =
                SessionDigest(m_run.nDigest, m_last->send.bytes.data(), m_last->send.bytes.size());
            if (!m_last->replies.empty()) {
                m_nRunReplyMs += m_last->replies[0].nTimeMs - m_last->send.nTimeMs;
            }
            if (m_run.nCount == kRepeatLineMax) {
                FlushRun();
            }
        }
        m_last = std::move(exchange);
        m_bLastWritten = false;
        return;
    }
    if (m_last && !m_bLastWritten) {
        FlushRun();
        WriteExchange(*m_last);
    }
    WriteExchange(exchange);
    m_last = std::move(exchange);
    m_bLastWritten = true;
}

void CSessionRecorder::FlushRun() {
    if (m_run.nCount == 0) {
        return;
    }
    m_run.nReplyMs = static_cast<int>(m_nRunReplyMs / m_run.nCount);
    WriteLine(m_run);
    m_run.nCount = 0;
}

void CSessionRecorder::WriteExchange(const Exchange& exchange) {
    WriteLine(exchange.send);
    for (const SessionEntry& reply : exchange.replies) {
        WriteLine(reply);
    }
}

void CSessionRecorder::WriteLine(const SessionEntry& entry) {
    if (m_nWriteErrno != 0) {
        return;
    }
    const std::string strLine = FormatSessionEntry(entry) + '\n';
    errno = 0;
    if (!WriteAll(m_fd, strLine.data(), strLine.size())) {
        m_nWriteErrno = errno != 0 ? errno : EIO;
    }
}
