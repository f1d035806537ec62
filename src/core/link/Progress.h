// SPDX-License-Identifier: MIT
// Progress reports of transfers and timed waits.
#pragma once

enum DownloadPhase : int {
    PHASE_NONE = 0,
    PHASE_SENDING = 1,
    PHASE_INSTALLING = 2,
    PHASE_REBOOTING = 3,
    PHASE_REFORMATTING = 4,
};

// A timed wait runs this many ticks, with one report each; a wait that polls for a reply
// receives with this wait after every tick.
inline constexpr int kWaitTicks = 100;
inline constexpr int kWaitPollMs = 1;
// The longest a timed wait sleeps before a front end may handle its user's events.
inline constexpr int kWaitEventSliceMs = 50;

// Called with the caller's context, a percentage or tick number 1 to 100 and the phase; answers
// true to go on, false to cancel.
using ProgressCallback = bool (*)(void* pContext, int nPercent, int nPhase);
