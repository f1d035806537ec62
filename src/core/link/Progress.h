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

// Called with the caller's context, a percentage or tick number 1 to 100 and the phase; answers
// true to go on, false to cancel.
using ProgressCallback = bool (*)(void* pContext, int nPercent, int nPhase);
