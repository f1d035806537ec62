// SPDX-License-Identifier: MIT
#include "sim/lib/SimReader.h"

#include <algorithm>
#include <deque>
#include <random>
#include <utility>

#include "core/protocol/WireFormat.h"
#include "sim/lib/SimCommandParser.h"
#include "sim/lib/SimReplay.h"
#include "sim/lib/SimReplyEncoder.h"

namespace {

// Batch letters the reader acknowledges (':' with 0x11 is the radio chip query instead).
constexpr std::string_view kBatchLetters = "#*+-./:=?BJNOPQW~";
constexpr std::uint8_t kProbe = 0x05;
constexpr std::uint8_t kRadioChipQuery = 0x11;

// Takes one hit off a fault count; kSimEvery never runs out.
bool Hit(int& nCount) {
    // The endless count is tested before the decrement, so it stays as it is. A count of 2 gives
    // two hits and then stops at 0.
    if (nCount == kSimEvery) {
        return true;
    }
    if (nCount > 0) {
        --nCount;
        return true;
    }
    return false;
}

std::uint32_t RandomWord() {
    // Two draws are combined, the first shifted up 16 bits, so the upper half is filled even if
    // the device yields few bits per draw.
    std::random_device device;
    return (static_cast<std::uint32_t>(device()) << 16) ^ static_cast<std::uint32_t>(device());
}

// What follows the delivery of a reply.
enum class After { Nothing, Reboot, Unplug };

// What Answer decides before anything is encoded. Queue turns it into bytes and carries the delay
// and the follow-up over to the output group.
struct Reply {
    char cType = 'd';
    std::string strText;
    std::int64_t nDelayMs = 0;
    After after = After::Nothing;
};

// A reply goes out on the transport whose command asked for it.
bool ForChannel(int nReplyChannel, int nTaker) {
    // The wildcard works from both sides: a taker for any channel gets every reply, and a reply
    // bound to no channel goes to whichever taker asks first.
    return nTaker == kSimAnyChannel || nReplyChannel == kSimAnyChannel || nReplyChannel == nTaker;
}

// Where a firmware file's header names its version: at byte 20 (application and bootloader
// files with a header in front), or at the start of the last 14 bytes (those with it at the end).
constexpr std::size_t kFrontVersionAt = 20;
constexpr std::size_t kTailHeaderSize = 14;
constexpr std::size_t kVersionDigits = 4;

// The four decimal digits at pDigits as a number; none when they are not all digits.
std::optional<int> VersionDigits(const std::uint8_t* pDigits) {
    // Leading zeros carry no weight, so "0123" gives 123. The caller must supply four readable
    // bytes, since no length is checked here.
    int nVersion = 0;
    for (std::size_t i = 0; i < kVersionDigits; ++i) {
        if (pDigits[i] < '0' || pDigits[i] > '9') {
            return std::nullopt;
        }
        nVersion = nVersion * 10 + (pDigits[i] - '0');
    }
    return nVersion;
}

}  // namespace

// All that changes in a reader. Its methods take no lock: the public methods of CSimReader hold
// m_mutex around them. They also get the time as an argument, so one public call works with a
// single instant throughout.
struct CSimReader::State {
    // The chunks of one reply, handed out in order; what follows it happens after the last.
    struct Group {
        // Never empty once the group is in the output queue; Update, Queue and the take methods
        // read front(), back() or chunks[nNext] without checking.
        std::vector<SimChunk> chunks;
        std::size_t nNext = 0;
        After after = After::Nothing;
        int nChannel = kSimAnyChannel;   // the transport that asked for it
        std::int64_t nRebootEndMs = -1;  // a reboot that ends then, not after its usual silence
    };
    // Collected by Handle under the lock and passed to the command listener by Feed after the lock
    // is released.
    struct Notice {
        SimCommandRecord command;
        std::optional<SimFileRecord> file;
    };
    // Set by Feed before any command is handled; Queue and Replay stamp it on the groups they
    // make.
    int nChannel = kSimAnyChannel;  // the transport that sent the last command

    SimReaderConfig config;
    SimFaults faults;
    std::uint32_t nSourceId = 0;
    std::uint8_t nSequenceLow = 0;
    std::uint8_t nSequenceHigh = 0x80;
    std::uint32_t nValue = 0;

    CSimCommandParser parser;
    // Only the front group may be partly sent (nNext above 0). Its channel and due time decide
    // what can be taken next, so a group behind it has to wait.
    std::deque<Group> output;

    SimPresence presence = SimPresence::Present;
    std::int64_t nRebootEndMs = -1;  // -1: never
    // Kept apart from the counter in counters, which ClearRecords sets back to zero. The
    // pseudo-terminal server compares this one with the last value it saw, so it must only grow.
    int nReboots = 0;

    // Set by command '1', cleared by an end command or DropTransfer. Data blocks that arrive while
    // it is false are counted but not kept.
    bool bTransfer = false;
    // The first and the last bytes of the transfer, where a firmware header names its version.
    std::vector<std::uint8_t> transferHead;
    std::deque<std::uint8_t> transferTail;
    // A firmware file that was installed: its end command ('3' application, '6' bootloader)
    // and version, taken on at the end of the next reboot.
    std::optional<std::pair<std::uint8_t, int>> installed;
    std::vector<std::uint8_t> transferData;
    std::size_t nTransferSize = 0;
    int nTransferBlocks = 0;
    bool bStoppedReading = false;
    // Not owned. It is called with the reader's lock held, and must stay alive until another sink
    // or null is set.
    ISimFileSink* pSink = nullptr;

    std::vector<SimCommandRecord> commands;
    std::vector<SimFileRecord> files;
    SimCounters counters;
    CommandListener fnListener;

    std::unique_ptr<CSimReplay> pReplay;
    DivergenceListener fnDiverged;
    // While the host follows the recording, the reader's own answers are not sent.
    bool bMuted = false;

    void Update(std::int64_t nNowMs);
    // What the recording answers to the bytes fed at nNowMs.
    void Replay(const std::uint8_t* pData, std::size_t nCount, std::int64_t nNowMs);
    // Goes on in the recording's reply form, source and sequence after its last reply.
    void ContinueAfterReplay();
    void StartReboot(std::int64_t nNowMs);
    // What follows a group once its last chunk is out (or lost).
    void Follow(const Group& group, std::int64_t nNowMs);
    void PullPlug();
    void Handle(const SimParsedCommand& parsed, std::int64_t nNowMs, std::vector<Notice>& notices);
    std::optional<Reply> Answer(const SimParsedCommand& command, std::int64_t nNowMs,
                                std::optional<SimFileRecord>& file);
    SimFileRecord FinishFile(const SimParsedCommand& command, std::int64_t nNowMs);
    void Queue(const Reply& reply, std::int64_t nNowMs);
    std::uint8_t NextSequence();
    // Keeps what a firmware header may occupy of the transfer's bytes.
    void NoteTransferBytes(const std::vector<std::uint8_t>& payload);
    // The version that the header of the file transferred so far names; none without one.
    std::optional<int> TransferVersion() const;
    // The transfer in progress breaks off (reboot, unplug).
    void DropTransfer();
};

void CSimReader::State::DropTransfer() {
    // The sink hears Abort only after a Begin that had no End, because bTransfer is true just
    // between those two.
    if (bTransfer && pSink != nullptr) {
        pSink->Abort();
    }
    bTransfer = false;
    // The size and block count are left alone here; the next '1' sets them to zero.
    transferData.clear();
    transferHead.clear();
    transferTail.clear();
}

void CSimReader::State::NoteTransferBytes(const std::vector<std::uint8_t>& payload) {
    for (const std::uint8_t nByte : payload) {
        // Works byte by byte because a header may straddle two blocks. After 100 bytes the head
        // holds bytes 0 to 23 and the tail bytes 86 to 99, whatever the block sizes were.
        if (transferHead.size() < kFrontVersionAt + kVersionDigits) {
            transferHead.push_back(nByte);
        }
        transferTail.push_back(nByte);
        if (transferTail.size() > kTailHeaderSize) {
            transferTail.pop_front();
        }
    }
}

std::optional<int> CSimReader::State::TransferVersion() const {
    // The front position wins when it holds four digits; otherwise the tail is tried. A file of 14
    // to 23 bytes has only the tail, and a shorter one names no version.
    if (transferHead.size() == kFrontVersionAt + kVersionDigits) {
        if (const auto nVersion = VersionDigits(transferHead.data() + kFrontVersionAt)) {
            return nVersion;
        }
    }
    if (transferTail.size() == kTailHeaderSize) {
        // A deque is not contiguous, so the tail is copied before a plain pointer to its digits is
        // handed on.
        const std::vector<std::uint8_t> tail(transferTail.begin(), transferTail.end());
        return VersionDigits(tail.data());
    }
    return std::nullopt;
}

// Brings the presence up to nNowMs. Nothing here runs on a timer: a reboot starts late or ends
// only when some call gets here, so methods that depend on the presence or the queue call this
// first.
void CSimReader::State::Update(std::int64_t nNowMs) {
    if (presence == SimPresence::Present) {
        // A reply before a reboot that nobody took in time: the reader reboots anyway.
        const auto late = std::find_if(output.begin(), output.end(), [&](const Group& group) {
            return group.after != After::Nothing &&
                   nNowMs >= group.chunks.back().m_nDueMs + std::max(0, config.m_nRebootGraceMs);
        });
        if (late != output.end()) {
            // A copy, because Follow clears the output queue and would destroy the group that it
            // is still reading.
            const Group group = *late;
            // The reboot is dated from the deadline, not from this call. With a last chunk due at
            // 1000, a grace of 500 and a silence of 3000 it runs from 1500 to 4500; a first look
            // at 5000 starts it and, through the test below, ends it in the same call.
            Follow(group, group.chunks.back().m_nDueMs + std::max(0, config.m_nRebootGraceMs));
        }
    }
    if (presence != SimPresence::Rebooting || nRebootEndMs < 0 || nNowMs < nRebootEndMs) {
        return;
    }
    presence = SimPresence::Present;
    // A command begun during the silence must not be completed by bytes that arrive after it.
    parser.Reset();
    // A prepared identity takes precedence over an installed version and is used for one reboot
    // only.
    if (config.m_bIdentityAfterReboot) {
        config.m_identity = config.m_identityAfterReboot;
        config.m_bIdentityAfterReboot = false;
    } else if (installed && config.m_bReportInstalledVersions) {
        (installed->first == '6' ? config.m_identity.m_nBootVersion
                                 : config.m_identity.m_nAppVersion) = installed->second;
    }
    // Forgotten even when it was not taken on, so that a later reboot does not apply it.
    installed.reset();
}

void CSimReader::State::Follow(const Group& group, std::int64_t nNowMs) {
    if (group.after == After::Unplug) {
        PullPlug();
    } else if (group.after == After::Reboot) {
        StartReboot(nNowMs);
        // A recording knows when its reader came back, and that time replaces the one StartReboot
        // worked out, even one that means never. It is not allowed to lie before the start of the
        // reboot.
        if (group.nRebootEndMs >= 0) {
            nRebootEndMs = std::max(nNowMs, group.nRebootEndMs);
        }
    }
}

// Replies not yet taken are lost, and so is a half-received command. A reboot under way does not
// bring the reader back either, since Update ends a reboot only while the presence is Rebooting.
void CSimReader::State::PullPlug() {
    presence = SimPresence::Unplugged;
    output.clear();
    parser.Reset();
    DropTransfer();
}

void CSimReader::State::StartReboot(std::int64_t nNowMs) {
    presence = SimPresence::Rebooting;
    ++nReboots;
    ++counters.m_nReboots;
    // Replies queued behind the one that led to the reboot are lost too. Callers that still need
    // the group must copy or move it out first.
    output.clear();
    parser.Reset();
    DropTransfer();
    // Either setting keeps the reader away for good, which the end time -1 stands for. Otherwise a
    // negative silence counts as 0, and the reader is back at the next Update.
    const bool bForever = faults.m_bNeverReturn || config.m_nRebootSilenceMs == kSimNever;
    nRebootEndMs = bForever ? -1 : nNowMs + std::max(0, config.m_nRebootSilenceMs);
}

void CSimReader::State::Handle(const SimParsedCommand& parsed, std::int64_t nNowMs,
                               std::vector<Notice>& notices) {
    ++counters.m_nCommands;
    ++(parsed.form == SimCommandForm::Packet ? counters.m_nPacketCommands
                                             : counters.m_nRawCommands);
    SimCommandRecord record{parsed.nCommand, parsed.payload, parsed.form, nNowMs, true};
    std::optional<SimFileRecord> file;
    // Tested for each command, since an earlier one in the same Feed can unplug the reader.
    // Ignored commands still reach the records and the listener, marked as not handled.
    if (presence != SimPresence::Present) {
        record.m_bHandled = false;
        ++counters.m_nIgnoredCommands;
    } else if (std::optional<Reply> reply = Answer(parsed, nNowMs, file)) {
        Queue(*reply, nNowMs);
    }
    if (config.m_bKeepRecords) {
        commands.push_back(record);
    }
    notices.push_back({std::move(record), std::move(file)});
}

// Carries out the command's effect on the transfer and the file records, and returns the reply to
// queue, or none for silence. A reboot is not started here: it hangs on the reply and begins once
// the reply's last chunk is out, so a command without a reply causes no reboot.
std::optional<Reply> CSimReader::State::Answer(const SimParsedCommand& command, std::int64_t nNowMs,
                                               std::optional<SimFileRecord>& file) {
    const std::int64_t nDelay = config.m_nReplyDelayMs;
    const Reply ack{'d', config.m_strAckText, nDelay};
    std::optional<Reply> reply;
    switch (command.nCommand) {
        case kProbe:
            if (config.m_bAnswerProbe) {
                reply = ack;
            }
            break;
        case 'I':
            reply = Reply{'i', config.m_identity.Text(), nDelay};
            break;
        case '1':
            // A start in the middle of a transfer aborts the old one first, so the sink sees Abort
            // before the new Begin. This also empties the head and tail, which would otherwise mix
            // two files.
            DropTransfer();
            bTransfer = true;
            nTransferSize = 0;
            nTransferBlocks = 0;
            if (pSink != nullptr) {
                pSink->Begin();
            }
            reply = ack;
            break;
        case '2':
            ++counters.m_nDataBlocks;
            if (bTransfer) {
                // Without records the data goes only to the sink, while the size and the version
                // bytes are still tracked.
                if (config.m_bKeepRecords) {
                    transferData.insert(transferData.end(), command.payload.begin(),
                                        command.payload.end());
                }
                if (pSink != nullptr) {
                    pSink->Append(command.payload.data(), command.payload.size());
                }
                NoteTransferBytes(command.payload);
                nTransferSize += command.payload.size();
                ++nTransferBlocks;
                // The block that reaches the limit is still stored: with a limit of 3 the third
                // block is appended and then the plug is pulled. The fault is spent at once, so a
                // transfer after Replug can run through.
                if (faults.m_nUnplugAfterBlocks != kSimNever &&
                    nTransferBlocks >= faults.m_nUnplugAfterBlocks) {
                    faults.m_nUnplugAfterBlocks = kSimNever;
                    presence = SimPresence::Unplugged;
                    output.clear();
                    parser.Reset();
                    DropTransfer();
                }
                // The block count survives DropTransfer, so this fault can also take effect on the
                // very block that unplugged the reader.
                if (faults.m_nStopReadingAfterBlocks != kSimNever &&
                    nTransferBlocks >= faults.m_nStopReadingAfterBlocks) {
                    bStoppedReading = true;
                }
            }
            return std::nullopt;  // data blocks are never answered
        case '3':
        case '4':
        case '6':
            // The version must be read before FinishFile, which ends the transfer and clears
            // bTransfer. Command '4' installs nothing that carries a version.
            if (command.nCommand != '4' && bTransfer) {
                if (const auto nVersion = TransferVersion()) {
                    installed = std::make_pair(command.nCommand, *nVersion);
                }
            }
            file = FinishFile(command, nNowMs);
            // With an endless delay the file is finished and recorded, but neither the reply nor
            // the reboot comes.
            if (config.m_nInstallDelayMs != kSimNever) {
                reply = Reply{'d', config.m_strAckText, config.m_nInstallDelayMs,
                              config.m_bRebootAfterInstall ? After::Reboot : After::Nothing};
            }
            break;
        case '5':
        case '8':
            file = FinishFile(command, nNowMs);
            if (config.m_nStoreDelayMs != kSimNever) {
                // A rule set (no name) and a keyboard map take effect by a restart.
                const bool bReboot = command.nCommand == '8' || command.payload.empty();
                reply = Reply{'d', config.m_strAckText, config.m_nStoreDelayMs,
                              bReboot ? After::Reboot : After::Nothing};
            }
            break;
        case 'Z':
            reply = Reply{'d', config.m_strAckText, nDelay, After::Reboot};
            break;
        case ':':
            if (command.payload.size() == 1 && command.payload[0] == kRadioChipQuery) {
                reply = Reply{'d', config.m_strRadioChip, nDelay};
                break;
            }
            reply = ack;
            break;
        default:
            // A letter that is not in the list gets the configured reply type with an empty text,
            // or silence when that type is 0.
            if (kBatchLetters.find(static_cast<char>(command.nCommand)) != std::string_view::npos) {
                reply = ack;
            } else if (config.m_cUnknownReplyType != 0) {
                reply = Reply{config.m_cUnknownReplyType, {}, nDelay};
            }
            break;
    }
    // A replaced answer keeps the command's effect on the reader but not what would follow
    // the normal answer (a reboot).
    const auto override = config.m_answers.find(command.nCommand);
    if (override != config.m_answers.end()) {
        if (override->second.m_bSilent) {
            return std::nullopt;
        }
        // The replacement comes when the normal answer would have: a replaced install reply keeps
        // the install delay. Where there was no normal answer, the plain reply delay applies.
        const std::int64_t nAfter = reply ? reply->nDelayMs : nDelay;
        reply = Reply{override->second.m_cType, override->second.m_strText, nAfter};
    }
    // A hit is spent only when there is a reply to hold back. The reboot tied to that reply is
    // dropped with it.
    if (reply && Hit(faults.m_nSilentNext)) {
        return std::nullopt;
    }
    return reply;
}

// Builds the record for an end command. Without a transfer running, the record holds just the
// name, command and time; it goes to the listener but not to the sink, the stored files or the
// file count.
SimFileRecord CSimReader::State::FinishFile(const SimParsedCommand& command, std::int64_t nNowMs) {
    SimFileRecord file;
    file.m_nEndCommand = command.nCommand;
    file.m_nTimeMs = nNowMs;
    if (command.nCommand == '5' && !command.payload.empty()) {
        // The name runs up to its terminating zero byte.
        const auto end = std::find(command.payload.begin(), command.payload.end(), 0);
        // A payload of "AB", a zero and more bytes gives "AB"; without a zero the whole payload is
        // the name.
        file.m_strName.assign(command.payload.begin(), end);
        file.m_bNamed = true;
    } else {
        // Files without a name are filed under their end command, so File("3") finds the last one
        // ended by '3'.
        file.m_strName = std::string(1, static_cast<char>(command.nCommand));
    }
    if (bTransfer) {
        // The data is empty when records are off, but the size and block count below are still
        // those of the whole transfer.
        file.m_data = std::move(transferData);
        file.m_nSize = nTransferSize;
        file.m_nBlocks = nTransferBlocks;
        bTransfer = false;
        transferData.clear();
        nTransferBlocks = 0;
        if (pSink != nullptr) {
            pSink->End(file);
        }
        if (config.m_bKeepRecords) {
            files.push_back(file);
        }
        ++counters.m_nFiles;
    }
    return file;
}

std::uint8_t CSimReader::State::NextSequence() {
    // Each channel half has its own counter, so switching the channel and back goes on where that
    // half left off. The top bit is fixed and the lower seven wrap: 0x7F is followed by 0x00, and
    // 0xFF by 0x80.
    std::uint8_t& nCounter = config.m_bHighChannel ? nSequenceHigh : nSequenceLow;
    const std::uint8_t nChannel = config.m_bHighChannel ? 0x80 : 0x00;
    const std::uint8_t nSequence = nChannel | (nCounter & 0x7F);
    nCounter = static_cast<std::uint8_t>(nChannel | ((nCounter + 1) & 0x7F));
    return nSequence;
}

void CSimReader::State::Replay(const std::uint8_t* pData, std::size_t nCount, std::int64_t nNowMs) {
    SimReplayActions actions;
    pReplay->Feed(pData, nCount, nNowMs, actions);
    Group group;
    group.nChannel = nChannel;
    group.after = actions.bUnplug             ? After::Unplug
                  : actions.nAwayUntilMs >= 0 ? After::Reboot
                                              : After::Nothing;
    group.nRebootEndMs = actions.nAwayUntilMs;
    // With nothing to send there is no last chunk to wait for, so a removal or reboot takes effect
    // at once.
    if (actions.chunks.empty()) {
        Follow(group, nNowMs);
        return;
    }
    // Each recorded read its own group: the removal or reboot follows the last.
    for (std::size_t i = 0; i < actions.chunks.size(); ++i) {
        ++counters.m_nReplies;
        // Just the last piece carries the follow-up. On an earlier piece it would clear the queue,
        // and the remaining pieces would be lost.
        Group piece =
            i + 1 == actions.chunks.size() ? group : Group{{}, 0, After::Nothing, nChannel};
        piece.chunks.push_back(std::move(actions.chunks[i]));
        // Appended in the order of the recording, without the sorting by due time that Queue does.
        output.push_back(std::move(piece));
    }
}

void CSimReader::State::ContinueAfterReplay() {
    const std::vector<std::uint8_t>& last = pReplay->LastReply();
    constexpr std::size_t kSyncSize = sizeof wire::kSync;
    // Six bytes must follow the sync bytes: the type, four of source and the sequence. Anything
    // shorter or without sync is no packet; it can at most show that replies are unframed.
    if (last.size() < kSyncSize + 6 ||
        !std::equal(last.begin(), last.begin() + kSyncSize, wire::kSync)) {
        if (!last.empty() && last[0] == wire::kReplyPrefix[0]) {
            config.m_replyForm = SimReplyForm::Unframed;
        }
        return;
    }
    const std::uint8_t nType = last[kSyncSize];
    std::uint8_t nSequence = 0;
    if (nType == '0') {
        config.m_replyForm = SimReplyForm::Packet0;
        // Form '0' has its sequence right after the type and no source, so the reader's own source
        // stays.
        nSequence = last[kSyncSize + 1];
    } else if (nType == '1' || nType == '2' || nType == '4') {
        config.m_replyForm = nType == '1'   ? SimReplyForm::Packet1
                             : nType == '2' ? SimReplyForm::Packet2
                                            : SimReplyForm::Packet4;
        nSourceId = 0;
        for (std::size_t i = 1; i <= 4; ++i) {
            // Most significant byte first: 12 34 56 78 in hex becomes 0x12345678.
            nSourceId = (nSourceId << 8) | last[kSyncSize + i];
        }
        nSequence = last[kSyncSize + 5];
    } else {
        return;
    }
    // The top bit selects the channel and the next number is set for both halves. After 0x85 the
    // high counter is 0x86 and the low one 0x06, so the next reply goes out as 0x86.
    config.m_bHighChannel = (nSequence & 0x80) != 0;
    const std::uint8_t nNext = static_cast<std::uint8_t>((nSequence + 1) & 0x7F);
    nSequenceLow = nNext;
    nSequenceHigh = 0x80 | nNext;
}

void CSimReader::State::Queue(const Reply& reply, std::int64_t nNowMs) {
    // Left before anything is counted, so the sequence and the faults used below do not move while
    // the recording answers. A reboot tied to the reply is dropped as well; during replay only the
    // recording causes one.
    if (bMuted) {
        return;
    }
    ++counters.m_nReplies;
    const char cType = Hit(faults.m_nWrongType) ? faults.m_cWrongType : reply.cType;
    // Scrambler input and type-'0' value: any number; a simple sequence of odd steps.
    nValue = nValue * 1664525u + 1013904223u;
    const SimPacketHeader header{NextSequence(), nSourceId, nValue};
    std::vector<std::uint8_t> bytes =
        SimEncodeReply(config.m_replyForm, header, cType, reply.strText, config.m_bEndMark);
    // Done before the repeat is made, so both copies carry the same wrong CRC. The hit is spent
    // even on an unframed reply, which is left unchanged.
    if (Hit(faults.m_nCorruptCrc) && config.m_replyForm != SimReplyForm::Unframed) {
        SimCorruptCrc(bytes);
    }
    std::vector<std::uint8_t> repeat;
    if (Hit(faults.m_nRepeat)) {
        if (faults.m_bRepeatApart) {
            repeat = bytes;
        } else {
            // Inserting a vector's own range into itself is undefined, since growing may move the
            // bytes being read; hence the copy.
            const std::vector<std::uint8_t> once = bytes;
            bytes.insert(bytes.end(), once.begin(), once.end());
        }
    }

    Group group;
    // Belongs to the whole group, so a reboot waits for stray pieces, split pieces and a separate
    // repeat too.
    group.after = reply.after;
    group.nChannel = nChannel;
    std::int64_t nDue = nNowMs + std::max<std::int64_t>(0, reply.nDelayMs);
    const std::int64_t nStep = std::max(0, faults.m_nPieceIntervalMs);
    if (Hit(faults.m_nStray)) {
        // Without a piece count the stray bytes share the reply's first chunk. With 2 pieces, an
        // interval of 50 and a reply due at 100, they go out at 100 and 150 and the reply moves to
        // 200.
        if (faults.m_nStrayPieces <= 0) {
            bytes.insert(bytes.begin(), faults.m_strayBytes.begin(), faults.m_strayBytes.end());
        } else {
            for (int i = 0; i < faults.m_nStrayPieces; ++i) {
                group.chunks.push_back({faults.m_strayBytes, nDue, true});
                nDue += nStep;
            }
        }
    }
    if (Hit(faults.m_nSplit) && faults.m_nSplitPieces > 1 && bytes.size() > 1) {
        const std::size_t nPieces = std::min<std::size_t>(faults.m_nSplitPieces, bytes.size());
        // Rounded up, so the last piece may be short and there may be fewer pieces than asked for:
        // 10 bytes in 4 give 3, 3, 3 and 1, but 5 bytes in 4 give 2, 2 and 1.
        const std::size_t nSize = (bytes.size() + nPieces - 1) / nPieces;
        for (std::size_t nAt = 0; nAt < bytes.size(); nAt += nSize) {
            const std::size_t nEnd = std::min(bytes.size(), nAt + nSize);
            group.chunks.push_back({{bytes.begin() + nAt, bytes.begin() + nEnd}, nDue, true});
            nDue += nStep;
        }
    } else {
        // The last field asks for a read of its own, which a whole reply needs only when stray
        // pieces go before it.
        group.chunks.push_back({std::move(bytes), nDue, !group.chunks.empty()});
    }
    if (!repeat.empty()) {
        // Due together with the last chunk; the own-read mark is what keeps the two copies apart.
        group.chunks.push_back({std::move(repeat), group.chunks.back().m_nDueMs, true});
    }

    // Keep replies in order of their first due time, never inside a reply already begun.
    const std::int64_t nFirstDue = group.chunks.front().m_nDueMs;
    auto at = output.begin();
    // A front group with a chunk already taken is passed over whatever its due time, as its
    // remaining chunks must follow without a gap.
    if (at != output.end() && at->nNext > 0) {
        ++at;
    }
    // Equal times keep the order of the commands. With groups due at 100 and 300, a new one due at
    // 100 goes between them.
    while (at != output.end() && at->chunks.front().m_nDueMs <= nFirstDue) {
        ++at;
    }
    output.insert(at, std::move(group));
}

CSimReader::CSimReader(IClock& clock, SimReaderConfig config)
    : m_clock(clock), m_pState(std::make_unique<State>()) {
    State& state = *m_pState;
    // The source and the first sequence are read here only, so SetConfig and Configure do not
    // change them later. They must be read before the config is moved away below.
    state.nSourceId = config.m_nSourceId ? *config.m_nSourceId : RandomWord();
    const std::uint8_t nFirst = config.m_nFirstSequence ? *config.m_nFirstSequence
                                                        : static_cast<std::uint8_t>(RandomWord());
    // Both halves start at the same number: a first sequence of 0x85 gives 0x05 for the low and
    // 0x85 for the high one.
    state.nSequenceLow = nFirst & 0x7F;
    state.nSequenceHigh = 0x80 | nFirst;
    state.nValue = RandomWord();
    state.config = std::move(config);
}

CSimReader::~CSimReader() = default;

SimReaderConfig CSimReader::Config() const {
    std::lock_guard lock(m_mutex);
    return m_pState->config;
}

void CSimReader::SetConfig(const SimReaderConfig& config) {
    std::lock_guard lock(m_mutex);
    // Replaces everything, including an identity taken on after a reboot. Configure changes single
    // values and keeps the rest.
    m_pState->config = config;
}

void CSimReader::Configure(const std::function<void(SimReaderConfig&)>& fnEdit) {
    std::lock_guard lock(m_mutex);
    // Runs under the lock, so a serving thread sees either none or all of the edit.
    fnEdit(m_pState->config);
}

SimFaults CSimReader::Faults() const {
    std::lock_guard lock(m_mutex);
    return m_pState->faults;
}

void CSimReader::SetFaults(const SimFaults& faults) {
    std::lock_guard lock(m_mutex);
    m_pState->faults = faults;
}

void CSimReader::EditFaults(const std::function<void(SimFaults&)>& fnEdit) {
    std::lock_guard lock(m_mutex);
    fnEdit(m_pState->faults);
}

SimIdentity CSimReader::Identity() const {
    std::lock_guard lock(m_mutex);
    // A reboot that has ended by now may bring a new identity, so it is completed first.
    m_pState->Update(m_clock.NowMs());
    return m_pState->config.m_identity;
}

std::uint32_t CSimReader::SourceId() const {
    std::lock_guard lock(m_mutex);
    return m_pState->nSourceId;
}

// Takes in host bytes split at any point; the parser keeps an unfinished command for the next
// call. The recording is asked first, then the same bytes go through the reader's own parser,
// which keeps the transfer and the records up to date even while its answers are muted.
void CSimReader::Feed(const std::uint8_t* pData, std::size_t nCount, int nChannel) {
    std::vector<State::Notice> notices;
    CommandListener fnListener;
    DivergenceListener fnDiverged;
    std::string strDivergence;
    {
        std::lock_guard lock(m_mutex);
        State& state = *m_pState;
        const std::int64_t nNowMs = m_clock.NowMs();
        state.Update(nNowMs);
        state.nChannel = nChannel;
        // The recording is left alone while the reader is away, and for good once the host has
        // departed from it.
        if (state.pReplay && !state.pReplay->Diverged() && state.presence == SimPresence::Present) {
            state.Replay(pData, nCount, nNowMs);
            // Settled before the commands are handled, so the bytes that depart from the recording
            // already get the reader's own answer, in the form that ContinueAfterReplay has set.
            state.bMuted = !state.pReplay->Diverged();
            if (!state.bMuted) {
                state.ContinueAfterReplay();
                fnDiverged = std::move(state.fnDiverged);
                strDivergence = state.pReplay->Divergence();
            }
        }
        CSimCommandParser::Result result;
        state.parser.Feed(pData, nCount, nNowMs, state.config.m_nCommandTimeoutMs, result);
        state.counters.m_nBadFrames += result.nBadFrames;
        state.counters.m_nDroppedBytes += result.nDroppedBytes;
        for (const SimParsedCommand& command : result.commands) {
            state.Handle(command, nNowMs, notices);
        }
        fnListener = state.fnListener;
    }
    // Both listeners run after the lock is released, so they can call the reader's methods.
    if (fnDiverged) {
        fnDiverged(strDivergence);
    }
    if (fnListener) {
        for (const State::Notice& notice : notices) {
            // The pointer is good only during the call, since the notices are local; a listener
            // that needs the file later must copy it.
            fnListener(notice.command, notice.file ? &*notice.file : nullptr);
        }
    }
}

std::int64_t CSimReader::NextDueMs(int nChannel) const {
    std::lock_guard lock(m_mutex);
    State& state = *m_pState;
    state.Update(m_clock.NowMs());
    // Looks at the front group alone, so -1 can also mean that another channel's reply is first in
    // line. A time that has already passed is returned as it is.
    if (state.output.empty() || !ForChannel(state.output.front().nChannel, nChannel)) {
        return -1;
    }
    const State::Group& group = state.output.front();
    return group.chunks[group.nNext].m_nDueMs;
}

std::optional<SimChunk> CSimReader::TakeDue(int nChannel) {
    std::lock_guard lock(m_mutex);
    State& state = *m_pState;
    const std::int64_t nNowMs = m_clock.NowMs();
    state.Update(nNowMs);
    if (state.output.empty() || !ForChannel(state.output.front().nChannel, nChannel)) {
        return std::nullopt;
    }
    State::Group& group = state.output.front();
    if (group.chunks[group.nNext].m_nDueMs > nNowMs) {
        return std::nullopt;
    }
    SimChunk chunk = std::move(group.chunks[group.nNext++]);
    if (group.nNext == group.chunks.size()) {
        // Moved out and removed before Follow runs, because a reboot or unplug clears the queue.
        // The chunk is already in the caller's hands, so the last bytes before a reboot still go
        // out.
        const State::Group done = std::move(group);
        state.output.pop_front();
        state.Follow(done, nNowMs);
    }
    return chunk;
}

SimPresence CSimReader::Presence() const {
    std::lock_guard lock(m_mutex);
    m_pState->Update(m_clock.NowMs());
    return m_pState->presence;
}

std::int64_t CSimReader::RebootEndMs() const {
    std::lock_guard lock(m_mutex);
    m_pState->Update(m_clock.NowMs());
    // The value -1 means either no reboot or one that never ends; Presence tells the two apart.
    return m_pState->presence == SimPresence::Rebooting ? m_pState->nRebootEndMs : -1;
}

int CSimReader::RebootCount() const {
    std::lock_guard lock(m_mutex);
    // Does not call Update. A caller that needs the current count asks for Presence first, as the
    // pseudo-terminal server does.
    return m_pState->nReboots;
}

bool CSimReader::StoppedReading() const {
    std::lock_guard lock(m_mutex);
    return m_pState->bStoppedReading;
}

void CSimReader::Unplug() {
    std::lock_guard lock(m_mutex);
    m_pState->PullPlug();
}

void CSimReader::Replug() {
    std::lock_guard lock(m_mutex);
    State& state = *m_pState;
    // Acts only on an unplugged reader, so it cannot cut a reboot short.
    if (state.presence == SimPresence::Unplugged) {
        state.presence = SimPresence::Present;
        state.parser.Reset();
    }
}

std::vector<SimCommandRecord> CSimReader::Commands() const {
    std::lock_guard lock(m_mutex);
    return m_pState->commands;
}

std::string CSimReader::CommandLetters() const {
    std::lock_guard lock(m_mutex);
    std::string strLetters;
    for (const SimCommandRecord& command : m_pState->commands) {
        // Leaves out commands that came while the reader was away, which Commands still lists.
        if (command.m_bHandled) {
            strLetters.push_back(static_cast<char>(command.m_nCommand));
        }
    }
    return strLetters;
}

std::vector<SimFileRecord> CSimReader::Files() const {
    std::lock_guard lock(m_mutex);
    return m_pState->files;
}

std::optional<SimFileRecord> CSimReader::File(const std::string& strName) const {
    std::lock_guard lock(m_mutex);
    const std::vector<SimFileRecord>& files = m_pState->files;
    // Searched from the back, so the newest of several files with one name is returned.
    const auto found = std::find_if(files.rbegin(), files.rend(), [&](const SimFileRecord& file) {
        return file.m_strName == strName;
    });
    if (found == files.rend()) {
        return std::nullopt;
    }
    return *found;
}

SimCounters CSimReader::Counters() const {
    std::lock_guard lock(m_mutex);
    return m_pState->counters;
}

void CSimReader::ClearRecords() {
    std::lock_guard lock(m_mutex);
    m_pState->commands.clear();
    m_pState->files.clear();
    // The reboot counter in here restarts at 0, but RebootCount goes on.
    m_pState->counters = {};
}

void CSimReader::SetFileSink(ISimFileSink* pSink) {
    std::lock_guard lock(m_mutex);
    m_pState->pSink = pSink;
}

void CSimReader::SetReplay(std::unique_ptr<CSimReplay> pReplay, DivergenceListener fnDiverged) {
    std::lock_guard lock(m_mutex);
    State& state = *m_pState;
    if (pReplay && !pReplay->IdentityText().empty()) {
        // The reader's own answer to 'I' then matches the recording, also after the host departs
        // from it.
        state.config.m_identity = SimIdentity::Raw(pReplay->IdentityText());
    }
    state.pReplay = std::move(pReplay);
    state.fnDiverged = std::move(fnDiverged);
}

void CSimReader::SetCommandListener(CommandListener fnListener) {
    std::lock_guard lock(m_mutex);
    m_pState->fnListener = std::move(fnListener);
}
