// SPDX-License-Identifier: MIT
#include "cli/multi/PhaseNames.h"

#include "core/engine/rules/DownloadPlan.h"
#include "core/link/Progress.h"

// Maps plan steps and progress phases to the phase names; the caller passes the current name in
// and gets it back for values that have no case here.
std::string PhaseAfterStep(const std::string& strCurrent, int nStep) {
    switch (nStep) {
        case STEP_AWAIT_STORE:
            return "storing";
        case STEP_RECONNECT:
            return "reconnecting";
        default:
            return strCurrent;
    }
}

std::string PhaseAfterProgress(const std::string& strCurrent, int nPhase) {
    switch (nPhase) {
        case PHASE_SENDING:
            return "sending";
        case PHASE_INSTALLING:
            // "sending" becomes "installing", but "storing", set by STEP_AWAIT_STORE, stays.
            return strCurrent == "storing" ? strCurrent : "installing";
        case PHASE_REBOOTING:
            return "rebooting";
        case PHASE_REFORMATTING:
            return "reformatting";
        default:
            return strCurrent;
    }
}
