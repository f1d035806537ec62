// SPDX-License-Identifier: MIT
// The expected time of each step of a download, from what the protocol itself imposes: the
// link's read limits and rate, the fixed pauses, the timed waits with their ticks and polls,
// and the reader's own confirmation and boot times where they are known (0: it answers at
// once). A plan shows these numbers and the download benchmark measures against them.
#pragma once

#include "core/engine/rules/DownloadPlan.h"
#include "core/engine/times/TransferTimes.h"

// How an exchange costs time on the link.
struct LinkTimes {
    int nMode = 0;           // connection mode (1 USB, 2 RS-232, 3 virtual COM)
    int nBitsPerSecond = 0;  // RS-232: the line's rate; each block waits out its wire time
};

// A boot time nobody knows: a wait that could end when the reader is back counts in full.
inline constexpr int kBootUnknown = -1;

// What the reader itself takes, as far as it is known.
struct ReaderTimes {
    int nInstallConfirmMs = 0;    // from a firmware file's end command to its confirmation
    int nStoreConfirmMs = 0;      // from a plain file's end command to its confirmation
    int nBootMs = kBootUnknown;   // from the start of a reboot wait until it answers again
    bool bFastReconnect = false;  // reboot and reformat waits end when the reader is back
    bool bProbe = false;          // ... found by asking (RS-232), not by its arrival
};

// What one file's steps depend on.
struct FileTimes {
    long long nBytes = 0;
    int nBatchCommands = 0;         // commands a batch file sends to the reader
    bool bBatchReboot = false;      // the batch asks for a reboot
    bool bLongRebootWait = false;   // 30 s reboot waits
    bool bFactoryDefaults = false;  // 'J' and 'W' after the reconnect
};

// Data blocks of a file of nBytes.
long long BlockCount(long long nBytes);
// The storing wait of a plain file in whole seconds (at least 1).
int StoringWaitSeconds(long long nBytes);

// One receive that waits nWaitMs and then finds (bData) or does not find a reply.
int ReceiveMs(const LinkTimes& link, int nWaitMs, bool bData);
// The handshake of an opening (probe, three 'P', identity), and with the final 'W'.
int HandshakeMs(const LinkTimes& link, bool bFinalW);
// A command-line run's opening: the handshake and the job's own identity query.
int ConnectMs(const LinkTimes& link);
// A timed wait of nSeconds polling for a reply that comes nConfirmMs after its start (< 0:
// never); ends with the poll that sees it, or after the last tick.
int PolledWaitMs(const LinkTimes& link, int nSeconds, int nConfirmMs);

// The expected time of one step, and the longest it may take when the reader is slow.
struct StepTime {
    int nExpectedMs = 0;
    int nLongestMs = 0;
    int nWaitSeconds = 0;  // the step's timed wait, 0 for none
};
// What the steps of one file leave for the next ones, updated as the run would.
struct StepState {
    bool bRebootExpected = false;
    bool bLinkClosed = false;  // a reboot wait closed the link; the reconnect reopens it
    int nRebootLeadMs = 0;     // the reader began its reboot this long before the wait
};
StepTime ExpectedStepTime(DownloadStep step, const FileTimes& file, const LinkTimes& link,
                          const ReaderTimes& reader, StepState& state);

// The whole plan of one file (all its steps), the same way.
StepTime ExpectedPlanTime(const DownloadPlan& plan, const FileTimes& file, const LinkTimes& link,
                          const ReaderTimes& reader);
