// SPDX-License-Identifier: MIT
// What a plan assumes of the reader's own times and of the run's reboot waits.
#pragma once

// A boot time nobody knows: a wait that could end when the reader is back runs in full, and the
// reader is back by the time the step after its reboot begins.
inline constexpr int kBootUnknown = -1;

struct ReaderTimes {
    int nInstallConfirmMs = 0;    // from a firmware file's end command to its confirmation
    int nStoreConfirmMs = 0;      // from a plain file's end command to its confirmation
    int nBootMs = kBootUnknown;   // from the start of a reboot until it answers again
    bool bFastReconnect = false;  // reboot and reformat waits end when the reader is back
    bool bProbe = false;          // ... found by asking (RS-232), not by its arrival
};
