// SPDX-License-Identifier: MIT
// A reader that a link can be wired to in place of its transport: it decodes the command frames
// the link writes (raw and packet form), answers as a reader of a given identity would (the
// handshake, the identity, transfers with their confirmations, reboots, 'J', 'W', 'Z', batch
// commands), takes the transport's time on a virtual clock and records every command. A download
// job run against it does exactly what it would do against that reader, and sends nothing.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/base/Clock.h"
#include "core/engine/plan/ReaderTimes.h"
#include "core/link/LinkEndpoint.h"

struct StandInCommand {
    std::uint8_t nCommand = 0;
    std::vector<std::uint8_t> payload;
    std::int64_t nAtMs = 0;  // when it reached the reader
    bool bHandled = true;    // false: the reader was rebooting and ignored it
};

// A reply as the reader gives it: its type and text.
struct StandInReply {
    char cType = 'd';
    std::string strText;
};

// What the stand-in knows of the reader it stands in for.
struct StandInAnswers {
    // The texts it answers 'I' with, in order; the last one answers every later 'I'.
    std::vector<std::string> identityTexts;
    bool bAnswersProbe = true;
    // Its confirmation and boot times (the waits' choices are not its business). With
    // bConfirmAtLastPoll it confirms only at the last reply poll of the wait instead.
    ReaderTimes times;
    bool bConfirmAtLastPoll = false;
    // The answer to the radio chip query, which only the real reader can give; nullopt leaves
    // it unanswered.
    std::function<std::optional<StandInReply>(const StandInCommand& command)> fnRadioChip;
};

class CStandInReader final : public ILinkEndpoint {
public:
    CStandInReader(IClock& clock, StandInAnswers answers);

    // ILinkEndpoint.
    bool Open(int nMode, int nBitsPerSecond) override;
    void Close() override;
    bool Write(const std::uint8_t* pData, int nCount) override;
    int Read(int nWaitMs, bool bPolling, std::uint8_t* pBuffer, int nCapacity) override;
    void Drain() override;

    // Whether the reader is there to be seen (on USB: its device is attached); not while it
    // reboots.
    bool IsPresent();
    // A reboot of unknown length lasts through the timed wait that follows it: the job's next
    // wait begins, and the next step after it.
    void WaitBegins();
    void StepBegins();

    // Every command written to it, in order.
    const std::vector<StandInCommand>& Commands() const { return m_commands; }
    // How often the link closed it.
    int CloseCount() const { return m_nCloses; }
    // Whether a radio chip query came.
    bool RadioChipAsked() const { return m_bRadioChipAsked; }

private:
    struct Pending {
        std::vector<std::uint8_t> bytes;
        std::int64_t nDueMs = 0;  // -1 until the last poll comes
        int nPollsLeft = 0;       // polls until it is due (bConfirmAtLastPoll)
        bool bRebootAfter = false;
    };

    // The reply to one command, if any.
    void Answer(const StandInCommand& command, std::int64_t nArrivalMs);
    void Queue(const StandInReply& reply, std::int64_t nDueMs, bool bRebootAfter,
               bool bConfirmation);
    void StartReboot(std::int64_t nAtMs);
    // Ends a reboot whose time has come.
    void Update();
    bool IsSerialLine() const;

    IClock& m_clock;
    StandInAnswers m_answers;
    int m_nMode = 0;
    int m_nBitsPerSecond = 0;  // RS-232: commands take their time on the line
    bool m_bOpen = false;
    // A USB device or virtual COM port that rebooted while open: its handle stays dead until
    // the link opens the reader again.
    bool m_bHandleDead = false;
    bool m_bRebooting = false;
    std::int64_t m_nBackAtMs = -1;  // -1: after the next wait
    bool m_bWaitedInReboot = false;
    std::int64_t m_nLineFreeUs = 0;
    std::int64_t m_nDrainCarryUs = 0;
    std::deque<Pending> m_pending;
    std::size_t m_nIdentityAnswers = 0;
    std::vector<StandInCommand> m_commands;
    int m_nCloses = 0;
    bool m_bRadioChipAsked = false;
};
