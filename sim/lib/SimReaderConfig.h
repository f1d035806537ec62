// SPDX-License-Identifier: MIT
// What a simulated reader is (identity, reply form, timings, answers) and which faults it
// plays. Plain records: edit a copy and hand it to CSimReader, also while it runs.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// A time or count that never runs out: a reboot that never ends, a confirmation never sent.
inline constexpr int kSimNever = -1;
// A fault count meaning "every reply from now on" instead of "the next N replies".
inline constexpr int kSimEvery = -1;
// Install delays that land after the last poll of the host's 100 s install wait but within
// its final 100 ms receive: the confirmation comes "only after the 100 s". The host's 100 polls
// add their own time to the wait: 1 ms each on a serial line (the final receive reads at
// 100200 ms), 2 ms each over USB (it reads from 100300 ms on).
inline constexpr int kSimConfirmAfterInstallWaitMs = 100150;
inline constexpr int kSimConfirmAfterInstallWaitUsbMs = 100300;

// The reader's identity; Text() gives the 30-character reply text of 'I'. Every value must fit
// its field (4, 4, 4, 10, 1, 2, 1, 4 characters).
struct SimIdentity {
    int m_nAppVersion = 310;
    int m_nBootVersion = 105;
    int m_nRadioVersion = 7;
    std::int64_t m_nSerialNumber = 1234567890;
    char m_cMode = 'A';  // 'A' application, anything else bootloader
    int m_nOemId = 5;
    char m_cFamily = 'C';  // 'D' second model family
    int m_nFileSystemVersion = 16;
    // Sent instead of the formatted text when m_bRawText is set (malformed identities, also an
    // empty text).
    bool m_bRawText = false;
    std::string m_strRawText;

    // An identity that answers exactly this text.
    static SimIdentity Raw(std::string strText) {
        SimIdentity identity;
        identity.m_bRawText = true;
        identity.m_strRawText = std::move(strText);
        return identity;
    }

    std::string Text() const;
    bool IsAppMode() const { return m_cMode == 'A'; }
};

// How replies travel: unframed (reply prefix, type, text, end mark) or in a packet type.
enum class SimReplyForm { Unframed, Packet0, Packet1, Packet2, Packet4 };

// An answer that replaces the normal one for a command byte: none at all, or a reply of the
// given type and text.
struct SimAnswer {
    bool m_bSilent = true;
    char m_cType = 0;
    std::string m_strText;

    static SimAnswer Silent() { return {}; }
    static SimAnswer Reply(char cType, std::string strText = {}) {
        return {false, cType, std::move(strText)};
    }
};

struct SimReaderConfig {
    SimIdentity m_identity;
    // When m_bIdentityAfterReboot is set, taken on at the end of the next reboot (the flag is
    // then cleared).
    bool m_bIdentityAfterReboot = false;
    SimIdentity m_identityAfterReboot;

    SimReplyForm m_replyForm = SimReplyForm::Packet1;
    // Packet payloads end with the end mark 0x04 (unframed replies always do).
    bool m_bEndMark = true;
    // Source identifier of packet types '1', '2' and '4'; random per instance when unset.
    std::optional<std::uint32_t> m_nSourceId;
    // Replies use the high sequence channel (bit 7 set) instead of the low one.
    bool m_bHighChannel = false;
    // First sequence byte (bit 7 is forced to the channel); random per instance when unset.
    std::optional<std::uint8_t> m_nFirstSequence;

    // The handshake probe 0x05 is answered with 'd' (false: ignored).
    bool m_bAnswerProbe = true;
    // Text of every 'd' acknowledgement.
    std::string m_strAckText;
    // Text of the 'd' answer to the radio chip query ':' 0x11.
    std::string m_strRadioChip = "BC2";
    // Answers that replace the normal ones, by command byte: refused batch letters, a wrong
    // reply type or no answer for one command.
    std::map<std::uint8_t, SimAnswer> m_answers;
    // Reply type for command bytes the reader does not know; 0 ignores them.
    char m_cUnknownReplyType = 0;

    // Time from a command's arrival to its reply.
    int m_nReplyDelayMs = 0;
    // Firmware end commands ('3', '4', '6'): confirmation after this delay, or kSimNever.
    int m_nInstallDelayMs = 2000;
    // The reader reboots after confirming firmware.
    bool m_bRebootAfterInstall = true;
    // After the reboot that follows an application or bootloader firmware file, the identity
    // reports the version that the file's header names (unless m_bIdentityAfterReboot is set).
    bool m_bReportInstalledVersions = true;
    // Plain files, rule sets and keyboard maps ('5', '8'): store confirmation delay, or kSimNever.
    int m_nStoreDelayMs = 200;
    // Silence of a reboot, or kSimNever: the reader never comes back.
    int m_nRebootSilenceMs = 5000;
    // A reply that ends in a reboot starts it when a transport takes it; one that nobody takes
    // is lost this long after it was due, and the reboot starts then.
    int m_nRebootGraceMs = 2000;
    // A command whose bytes stop arriving for this long is dropped.
    int m_nCommandTimeoutMs = 1000;
    // Commands and files are kept for Commands() and Files(). Off, only the counters are kept
    // and a file's bytes go only to the file sink, so a long run needs no more memory.
    bool m_bKeepRecords = true;
};

// Fault switches. Counts say how many of the coming replies a fault hits (kSimEvery: all).
struct SimFaults {
    // The next N commands that would be answered get no answer.
    int m_nSilentNext = 0;
    // Replies that carry m_cWrongType instead of their own type.
    int m_nWrongType = 0;
    char m_cWrongType = 'x';
    // Replies whose (outer) CRC is wrong; unframed replies have none and are sent as they are.
    int m_nCorruptCrc = 0;
    // Replies sent twice with the same sequence byte.
    int m_nRepeat = 0;
    // The repeat comes in a read of its own (over USB: a report of its own), not joined to
    // the reply.
    bool m_bRepeatApart = false;
    // Replies cut into m_nSplitPieces pieces, each delivered to a read of its own.
    int m_nSplit = 0;
    int m_nSplitPieces = 3;
    // Spacing of the due times of pieces (split and stray), for real-time peers.
    int m_nPieceIntervalMs = 10;
    // Replies preceded by stray bytes: joined to the reply (m_nStrayPieces 0) or as that many
    // pieces of their own, each needing one read (17 or more: the host loses the reply).
    int m_nStray = 0;
    std::vector<std::uint8_t> m_strayBytes = {0x55, 0xAA, 0x13, 0x00};
    int m_nStrayPieces = 0;
    // The reader is unplugged after this many data blocks of a transfer (kSimNever: never).
    int m_nUnplugAfterBlocks = kSimNever;
    // The reader stops reading its serial line after this many data blocks of a transfer and
    // never reads it again, so the host's side fills up (kSimNever: never).
    int m_nStopReadingAfterBlocks = kSimNever;
    // The next reboot never ends.
    bool m_bNeverReturn = false;
};
