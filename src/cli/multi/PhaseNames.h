// SPDX-License-Identifier: MIT
// The names of a run's phases as its events and rows show them: sending, installing, storing,
// rebooting, reformatting, reconnecting.
#pragma once

#include <string>

// The phase after a step of the file's plan starts (DownloadStep) or after a progress phase
// (PHASE_ values) is reported: strCurrent when the step or phase changes nothing. The wait
// after a plain file stores it, although it reports the installing phase.
std::string PhaseAfterStep(const std::string& strCurrent, int nStep);
std::string PhaseAfterProgress(const std::string& strCurrent, int nPhase);
