// SPDX-License-Identifier: MIT
#include "core/engine/times/StepTimes.h"

#include <algorithm>

#include "core/base/ConnectMode.h"
#include "core/engine/times/TransferTimes.h"
#include "core/link/HandshakeTimes.h"
#include "core/link/Progress.h"

namespace {

constexpr int kPollWaitMs = kWaitPollMs;
constexpr int kHandshakeReplyWaitMs = handshake::kReplyWaitMs;
constexpr int kHandshakeIdentityWaitMs = handshake::kIdentityWaitMs;
constexpr int kHandshakePauseMs = handshake::kPauseMs;
constexpr int kHandshakeParameters = handshake::kParameterCommands;
// A serial read ends 1 ms after the last byte; one that gets nothing (other than a poll) runs
// the line's total limit: 1 ms per byte of the 255-byte block and 1 ms.
constexpr int kSerialIntervalMs = 1;
constexpr int kSerialEmptyReadMs = 255 + 1;
// A data block in packet form carries the 9 bytes of the frame besides its data.
constexpr int kFrameBytes = 9;

bool IsSerialLine(int nMode) {
    return nMode == CONNECT_SERIAL || nMode == CONNECT_VCOM;
}

// The read after a receive's wait: its length when a reply is there, and when none is.
int DataReadMs(const LinkTimes& link) {
    return IsSerialLine(link.nMode) ? kSerialIntervalMs : 0;
}
int EmptyReadMs(const LinkTimes& link, int nWaitMs) {
    // A USB read's time limit is the receive's wait.
    return IsSerialLine(link.nMode) ? kSerialEmptyReadMs : nWaitMs;
}

// The data blocks of a file on the link: over RS-232 each block leaves the line at its rate
// (10 bits a byte) before the pause after it starts; elsewhere they go back to back.
int BlocksMs(const LinkTimes& link, long long nBytes) {
    if (link.nMode != CONNECT_SERIAL) {
        return 0;
    }
    auto blockUs = [&link](long long nData) {
        const long long nWireBytes = nData + kFrameBytes;
        const long long nWireUs =
            link.nBitsPerSecond > 0
                ? (nWireBytes * 10 * 1000000 + link.nBitsPerSecond - 1) / link.nBitsPerSecond
                : 0;
        return nWireUs + transfer::kSerialBlockPauseMs * 1000LL;
    };
    const long long nFull = nBytes / transfer::kBlockSize;
    const long long nLast = nBytes % transfer::kBlockSize;
    const long long nUs = nFull * blockUs(transfer::kBlockSize) + (nLast > 0 ? blockUs(nLast) : 0);
    return static_cast<int>(nUs / 1000);
}

// A wait that the reader's return may end early: until the watch sees it back, and never
// longer than the wait itself.
int ReturnWaitMs(const ReaderTimes& reader, int nFullMs, int nLeadMs) {
    if (!reader.bFastReconnect || reader.nBootMs < 0) {
        return nFullMs;
    }
    const int nBootLeftMs = std::max(0, reader.nBootMs - nLeadMs);
    int nBackMs = 0;
    if (reader.bProbe) {
        // Asked first after kProbeStartMs, then once every kProbeIntervalMs.
        nBackMs = kProbeStartMs;
        while (nBackMs < nBootLeftMs) {
            nBackMs += kProbeIntervalMs;
        }
    } else {
        nBackMs = (nBootLeftMs + kReturnPollMs - 1) / kReturnPollMs * kReturnPollMs;
    }
    return std::min(nBackMs, nFullMs);
}

int ShortTransactMs(const LinkTimes& link) {
    return ReceiveMs(link, transfer::kShortReplyWaitMs, true);
}

}  // namespace

long long BlockCount(long long nBytes) {
    return (nBytes + transfer::kBlockSize - 1) / transfer::kBlockSize;
}

int StoringWaitSeconds(long long nBytes) {
    const long long nStoreMs = std::max<long long>(transfer::kBeginReplyWaitMs, nBytes / 100);
    return static_cast<int>(std::max<long long>(1, nStoreMs / 1000));
}

int ReceiveMs(const LinkTimes& link, int nWaitMs, bool bData) {
    return nWaitMs + (bData ? DataReadMs(link) : EmptyReadMs(link, nWaitMs));
}

int HandshakeMs(const LinkTimes& link, bool bFinalW) {
    int nMs = ReceiveMs(link, kHandshakeReplyWaitMs, true) * (1 + kHandshakeParameters) +
              kHandshakePauseMs * kHandshakeParameters +
              ReceiveMs(link, kHandshakeIdentityWaitMs, true);
    if (bFinalW) {
        nMs += kHandshakePauseMs + ReceiveMs(link, kHandshakeReplyWaitMs, true);
    }
    return nMs;
}

int ConnectMs(const LinkTimes& link) {
    return HandshakeMs(link, false) + ShortTransactMs(link);
}

int PolledWaitMs(const LinkTimes& link, int nSeconds, int nConfirmMs) {
    const int nTickMs = nSeconds * (1000 / kWaitTicks);
    // A serial poll that finds nothing returns at once; a USB poll waits out its report limit.
    const int nEmptyPollMs = IsSerialLine(link.nMode) ? 0 : kPollWaitMs;
    int nMs = 0;
    for (int nTick = 1; nTick <= kWaitTicks; ++nTick) {
        nMs += nTickMs + kPollWaitMs;
        if (nConfirmMs >= 0 && nConfirmMs <= nMs + nEmptyPollMs) {
            return std::max(nMs, nConfirmMs) + DataReadMs(link);
        }
        nMs += nEmptyPollMs;
    }
    return nMs;
}

StepTime ExpectedStepTime(DownloadStep step, const FileTimes& file, const LinkTimes& link,
                          const ReaderTimes& reader, StepState& state) {
    StepTime time;
    auto fixed = [&time](int nMs) { time.nExpectedMs = time.nLongestMs = nMs; };
    // A wait that the reader's return ends early has opened the link again (with the final 'W').
    auto rebootWait = [&](int nSeconds) {
        time.nWaitSeconds = nSeconds;
        time.nLongestMs = nSeconds * 1000;
        time.nExpectedMs = ReturnWaitMs(reader, time.nLongestMs, state.nRebootLeadMs);
        state.nRebootLeadMs = 0;
        if (time.nExpectedMs < time.nLongestMs) {
            time.nExpectedMs += HandshakeMs(link, true);
            state.bLinkClosed = false;
        }
    };
    switch (step) {
        case STEP_SEND:
            if (file.nBatchCommands > 0 || file.bBatchReboot) {
                fixed(file.nBatchCommands * (transfer::kBatchCommandPauseMs +
                                             ReceiveMs(link, transfer::kBatchReplyWaitMs, true)));
            } else {
                fixed(ReceiveMs(link, transfer::kBeginReplyWaitMs, true) +
                      BlocksMs(link, file.nBytes));
            }
            break;
        case STEP_BATCH_REBOOT:
            if (file.bBatchReboot) {
                fixed(transfer::kBatchCommandPauseMs + ShortTransactMs(link));
                state.bRebootExpected = true;
            }
            break;
        case STEP_EXPECT_REBOOT:
            state.bRebootExpected = true;
            break;
        case STEP_AWAIT_INSTALL:
            time.nWaitSeconds = transfer::kInstallWaitS;
            time.nExpectedMs =
                PolledWaitMs(link, transfer::kInstallWaitS, reader.nInstallConfirmMs);
            // The reader reboots from its confirmation on; the poll sees it a little later.
            state.nRebootLeadMs = std::max(0, time.nExpectedMs - reader.nInstallConfirmMs);
            // A confirmation only after the last poll: the final receive still takes it.
            time.nLongestMs = PolledWaitMs(link, transfer::kInstallWaitS, -1) +
                              ReceiveMs(link, transfer::kShortReplyWaitMs, true);
            state.bRebootExpected = true;
            break;
        case STEP_AWAIT_STORE: {
            const int nSeconds = StoringWaitSeconds(file.nBytes);
            time.nWaitSeconds = nSeconds;
            time.nExpectedMs = PolledWaitMs(link, nSeconds, reader.nStoreConfirmMs);
            time.nLongestMs = PolledWaitMs(link, nSeconds, -1);
            break;
        }
        case STEP_REBOOT_WAIT:
            if (state.bRebootExpected) {
                state.bRebootExpected = false;
                state.bLinkClosed = true;
                rebootWait(file.bLongRebootWait ? transfer::kLongRebootWaitS
                                                : transfer::kRebootWaitS);
            }
            break;
        case STEP_FIXED_REBOOT_WAIT:
            // The link stays as it is, but a rebooting reader drops it; the reconnect reopens.
            state.bLinkClosed = state.bLinkClosed || state.bRebootExpected;
            rebootWait(transfer::kFixedRebootWaitS);
            break;
        case STEP_REFORMAT_WAIT:
            rebootWait(transfer::kReformatWaitS);
            break;
        case STEP_FIXED_INSTALL_WAIT:
            time.nWaitSeconds = transfer::kFixedInstallWaitS;
            fixed(transfer::kFixedInstallWaitS * 1000);
            break;
        case STEP_RECONNECT:
            fixed((state.bLinkClosed ? HandshakeMs(link, true) : 0) +
                  (file.bFactoryDefaults ? 2 * ShortTransactMs(link) : 0));
            state.bLinkClosed = false;
            break;
        case STEP_NONE:
            break;
    }
    return time;
}

StepTime ExpectedPlanTime(const DownloadPlan& plan, const FileTimes& file, const LinkTimes& link,
                          const ReaderTimes& reader) {
    StepTime total;
    StepState state;
    for (int i = 0; i < plan.m_nCount; ++i) {
        const StepTime step = ExpectedStepTime(plan.m_steps[i], file, link, reader, state);
        total.nExpectedMs += step.nExpectedMs;
        total.nLongestMs += step.nLongestMs;
        total.nWaitSeconds += step.nWaitSeconds;
    }
    return total;
}
