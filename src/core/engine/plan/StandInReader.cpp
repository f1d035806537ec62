// SPDX-License-Identifier: MIT
#include "core/engine/plan/StandInReader.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "core/base/ConnectMode.h"
#include "core/engine/rules/PackageChoices.h"
#include "core/link/Progress.h"
#include "core/protocol/CommandFrame.h"
#include "core/protocol/WireFormat.h"

namespace {

// Simulates a reader on a virtual clock. Write decodes and records a command, and Answer queues
// the reply with the time it falls due. Read hands out the front reply and moves the clock up to
// that time; taking the last byte of a reply marked for a reboot starts the reboot. Nothing runs
// in the background: methods that depend on the reboot call Update first, which ends it once the
// clock has passed its end. A reboot of unknown length ends through WaitBegins and then
// StepBegins.
constexpr std::uint8_t kProbe = 0x05;
constexpr int kBitsPerCharacter = 10;  // 8N1

// A command as the link wrote it: the packet form (rebuilt by the framing code to check it) or
// the raw form, command byte and length byte before the payload.
bool DecodeCommand(const std::uint8_t* pData, int nCount, StandInCommand& command) {
    const auto nSize = static_cast<std::size_t>(nCount);
    constexpr std::size_t kLeadIn = sizeof wire::kLeadIn;
    // The size is checked first because the length byte is read before the whole frame is known to
    // be there.
    if (nSize >= kLeadIn + 2 && std::memcmp(pData, wire::kLeadIn, kLeadIn) == 0) {
        const std::size_t nLength = pData[kLeadIn + 1];
        std::uint8_t frame[wire::kSendBufferSize];
        std::size_t nFrameLength = 0;
        // The length test must come first, as it keeps the rebuild from reading past the data.
        // Comparing the rebuilt frame with the input also checks whatever follows the payload.
        // Data that starts with the lead-in but fails here is not tried as a raw command.
        if (nSize < kLeadIn + 2 + nLength ||
            !BuildCommandFrame(pData[kLeadIn], pData + kLeadIn + 2, nLength, frame,
                               &nFrameLength) ||
            nFrameLength != nSize || std::memcmp(frame, pData, nSize) != 0) {
            return false;
        }
        command.nCommand = pData[kLeadIn];
        command.payload.assign(pData + kLeadIn + 2, pData + kLeadIn + 2 + nLength);
        return true;
    }
    // The length byte leaves out itself and the command byte: 3 payload bytes make 5 in all, and a
    // command without payload is 2 bytes long.
    if (nSize < 2 || nSize != static_cast<std::size_t>(pData[1]) + 2) {
        return false;
    }
    command.nCommand = pData[0];
    command.payload.assign(pData + 2, pData + nSize);
    return true;
}

// The unframed form of a reply: the reply prefix, the type, the text and the end mark.
std::vector<std::uint8_t> EncodeReply(const StandInReply& reply) {
    std::vector<std::uint8_t> bytes(std::begin(wire::kReplyPrefix), std::end(wire::kReplyPrefix));
    bytes.push_back(static_cast<std::uint8_t>(reply.cType));
    bytes.insert(bytes.end(), reply.strText.begin(), reply.strText.end());
    bytes.push_back(wire::kReplyEnd);
    return bytes;
}

bool IsRadioChipQuery(const StandInCommand& command) {
    return command.nCommand == static_cast<std::uint8_t>(kRadioQueryCommand) &&
           command.payload.size() == 1 && command.payload[0] == kRadioQueryPayload;
}

}  // namespace

CStandInReader::CStandInReader(IClock& clock, StandInAnswers answers)
    : m_clock(clock), m_answers(std::move(answers)) {}

// Decides how reads are timed. A virtual COM port counts as a serial line here, although Open
// gives it no line rate.
bool CStandInReader::IsSerialLine() const {
    return m_nMode == CONNECT_SERIAL || m_nMode == CONNECT_VCOM;
}

bool CStandInReader::Open(int nMode, int nBitsPerSecond) {
    Update();
    m_nMode = nMode;
    // A virtual COM port is USB underneath: no line rate holds its bytes back.
    m_nBitsPerSecond = nMode == CONNECT_SERIAL ? nBitsPerSecond : 0;
    // A rebooting reader's USB device and virtual COM port are gone; an RS-232 port opens, but
    // nobody answers on it.
    if (m_bRebooting && nMode != CONNECT_SERIAL) {
        return false;
    }
    // Only a successful opening revives a dead handle; the refusal above leaves it dead.
    m_bOpen = true;
    m_bHandleDead = false;
    return true;
}

void CStandInReader::Close() {
    ++m_nCloses;
    m_bOpen = false;
    // What nobody read is lost; a confirmation that ends in a reboot starts it all the same.
    std::int64_t nRebootAtMs = -1;
    // The first reply that ends in a reboot sets its start, but not before now. Closed at 5000 ms
    // with the reply due at 7000, the reboot counts from 7000; with one due at 4000, or at -1,
    // from 5000.
    for (const Pending& pending : m_pending) {
        if (pending.bRebootAfter && nRebootAtMs < 0) {
            nRebootAtMs = std::max(m_clock.NowMs(), pending.nDueMs);
        }
    }
    m_pending.clear();
    if (nRebootAtMs >= 0 && !m_bRebooting) {
        StartReboot(nRebootAtMs);
    }
}

bool CStandInReader::Write(const std::uint8_t* pData, int nCount) {
    Update();
    if (!m_bOpen || m_bHandleDead) {
        return false;
    }
    std::int64_t nArrivalMs = m_clock.NowMs();
    // Bytes queue behind those still on the line. With the clock at 50 ms and the line free, 96
    // bytes at 9600 bits per second take 100 ms and arrive at 150. The clock itself does not move
    // here; Drain makes up the time. A rate of 0 skips this and the division.
    if (m_nBitsPerSecond > 0) {
        const std::int64_t nNowUs = nArrivalMs * 1000;
        m_nLineFreeUs = std::max(m_nLineFreeUs, nNowUs) + static_cast<std::int64_t>(nCount) *
                                                              kBitsPerCharacter * 1000000 /
                                                              m_nBitsPerSecond;
        nArrivalMs = m_nLineFreeUs / 1000;
    }
    StandInCommand command;
    if (!DecodeCommand(pData, nCount, command)) {
        return true;  // bytes that are no command: the reader ignores them
    }
    command.nAtMs = nArrivalMs;
    // A command sent during a reboot is still recorded, so the steps' index ranges cover it, but
    // it gets no reply.
    command.bHandled = !m_bRebooting;
    m_commands.push_back(command);
    if (command.bHandled) {
        Answer(command, nArrivalMs);
    }
    return true;
}

void CStandInReader::Answer(const StandInCommand& command, std::int64_t nArrivalMs) {
    const StandInReply ack{'d', {}};
    switch (command.nCommand) {
        case kProbe:
            if (m_answers.bAnswersProbe) {
                Queue(ack, nArrivalMs, false, false);
            }
            break;
        case 'I':
            if (!m_answers.identityTexts.empty()) {
                // With two texts, successive queries get the first, the second and then the second
                // again. The enclosing test for an empty list keeps size() - 1 from wrapping
                // around.
                const std::size_t nIndex =
                    std::min(m_nIdentityAnswers++, m_answers.identityTexts.size() - 1);
                Queue({'i', m_answers.identityTexts[nIndex]}, nArrivalMs, false, false);
            }
            break;
        case '2':
            break;  // data blocks are never answered
        case '3':
        case '4':
        case '6':
            Queue(ack, nArrivalMs + m_answers.times.nInstallConfirmMs, true, true);
            break;
        case '5':
        case '8':
            // A rule set (no name) and a keyboard map take effect by a restart.
            Queue(ack, nArrivalMs + m_answers.times.nStoreConfirmMs,
                  command.nCommand == '8' || command.payload.empty(), true);
            break;
        // Acknowledged without a confirmation time, and not delayed by bConfirmAtLastPoll; the
        // reboot starts once the reply is read.
        case 'Z':
            Queue(ack, nArrivalMs, true, false);
            break;
        default:
            if (IsRadioChipQuery(command)) {
                // Noted even if no answer follows, so the caller can tell that the run depended on
                // the chip.
                m_bRadioChipAsked = true;
                // An empty function is tested first because calling it would throw.
                const std::optional<StandInReply> reply =
                    m_answers.fnRadioChip ? m_answers.fnRadioChip(command) : std::nullopt;
                if (reply) {
                    Queue(*reply, nArrivalMs, false, false);
                }
            } else {
                Queue(ack, nArrivalMs, false, false);
            }
            break;
    }
}

void CStandInReader::Queue(const StandInReply& reply, std::int64_t nDueMs, bool bRebootAfter,
                           bool bConfirmation) {
    Pending pending;
    pending.bytes = EncodeReply(reply);
    pending.nDueMs = nDueMs;
    pending.bRebootAfter = bRebootAfter;
    // Replaces the given due time: -1 keeps the reply back until kWaitTicks polling reads have
    // been made.
    if (bConfirmation && m_answers.bConfirmAtLastPoll) {
        pending.nDueMs = -1;
        pending.nPollsLeft = kWaitTicks;
    }
    m_pending.push_back(std::move(pending));
}

int CStandInReader::Read(int nWaitMs, bool bPolling, std::uint8_t* pBuffer, int nCapacity) {
    Update();
    // Over USB the wait is also the report's time limit; a serial poll takes only what is there.
    const int nLimitMs = !IsSerialLine() ? nWaitMs : bPolling ? 0 : kSerialEmptyReadMs;
    const std::int64_t nNowMs = m_clock.NowMs();
    if (m_bOpen && !m_bHandleDead && !m_pending.empty()) {
        // Replies leave strictly in order, so one that is not yet due holds back those behind it.
        Pending& front = m_pending.front();
        // Only polling reads count down. With 3 polls left, two find nothing and the third makes
        // the reply due at once.
        if (bPolling && front.nPollsLeft > 0 && --front.nPollsLeft == 0) {
            front.nDueMs = nNowMs;
        }
        // At 1000 ms with a limit of 250, a reply due at 1200 is returned after a sleep of 200;
        // one due at 1300 is not, and the read costs the full 250. The first test excludes -1.
        if (front.nDueMs >= 0 && front.nDueMs <= nNowMs + nLimitMs) {
            m_clock.Sleep(static_cast<int>(std::max<std::int64_t>(0, front.nDueMs - nNowMs)));
            if (IsSerialLine()) {
                m_clock.Sleep(kSerialReadIntervalMs);
            }
            const int nCopied = std::min(nCapacity, static_cast<int>(front.bytes.size()));
            std::memcpy(pBuffer, front.bytes.data(), static_cast<std::size_t>(nCopied));
            // A buffer smaller than the reply takes part of it; the rest stays at the front,
            // already due, for the next read.
            front.bytes.erase(front.bytes.begin(), front.bytes.begin() + nCopied);
            if (front.bytes.empty()) {
                // The flag is copied because pop_front destroys the entry that front refers to.
                const bool bReboot = front.bRebootAfter;
                m_pending.pop_front();
                if (bReboot) {
                    StartReboot(m_clock.NowMs());
                }
            }
            return nCopied;
        }
    }
    // A closed or dead reader costs the same wait as a silent one, so time limits measured on the
    // clock still run out.
    m_clock.Sleep(nLimitMs);
    return 0;
}

void CStandInReader::Drain() {
    // Whole milliseconds on the clock; what is left over counts toward the next drain.
    const std::int64_t nWaitUs =
        std::max<std::int64_t>(0, m_nLineFreeUs - m_clock.NowMs() * 1000) + m_nDrainCarryUs;
    // A wait of 1250 us sleeps 1 ms and carries 250; a further 800 makes 1050, which sleeps 1 ms
    // and carries 50.
    m_clock.Sleep(static_cast<int>(nWaitUs / 1000));
    m_nDrainCarryUs = nWaitUs % 1000;
    m_nLineFreeUs = 0;
}

bool CStandInReader::IsPresent() {
    Update();
    return !m_bRebooting;
}

void CStandInReader::WaitBegins() {
    // Tells a wait that began during the reboot from one before it; StepBegins ends an open-ended
    // reboot only after the former.
    m_bWaitedInReboot = m_bRebooting;
}

void CStandInReader::StepBegins() {
    Update();
    if (m_bRebooting && m_nBackAtMs < 0 && m_bWaitedInReboot) {
        m_bRebooting = false;
    }
}

// The reboot takes hold at once, even if nAtMs lies ahead; nAtMs only sets the end, so 4000 with a
// boot time of 3000 gives 7000. A negative boot time means unknown. Unread replies are lost, and
// an open handle dies except on RS-232.
void CStandInReader::StartReboot(std::int64_t nAtMs) {
    m_bRebooting = true;
    m_bWaitedInReboot = false;
    m_pending.clear();
    m_bHandleDead = m_bOpen && m_nMode != CONNECT_SERIAL;
    m_nBackAtMs = m_answers.times.nBootMs >= 0 ? nAtMs + m_answers.times.nBootMs : -1;
}

void CStandInReader::Update() {
    if (m_bRebooting && m_nBackAtMs >= 0 && m_clock.NowMs() >= m_nBackAtMs) {
        m_bRebooting = false;
    }
}
