// SPDX-License-Identifier: MIT
// The plan of a download: what a command-line run of the settings' file would do, worked out by
// the download job itself. The job runs on a virtual clock against a stand-in reader that
// answers as the real one would and records what it is sent, so every check, refusal, order and
// time of the plan is the run's own.
#pragma once

#include <string>

#include "core/app/LoaderSettings.h"
#include "core/engine/plan/PlanReport.h"
#include "core/engine/plan/ReaderTimes.h"

// With bConnect the real reader is opened as the run opens it (the handshake without its final
// 'W', then the identity query), and closed again at the end; those commands and, for a radio
// package, the radio chip query are all it is sent. Without, the identity in the settings
// stands in for it and the radio chip is unknown: the longer of the chips' runs counts.
// strTempFolder: where the job expands packages (see DefaultTempFolder); nothing stays there.
// The job runs once with the reader's times as given, and once with a reader that confirms only
// at the last poll and whose boot time is unknown, for the longest times. Fills the report; its
// code is the code the run would end with.
void PlanDownload(LoaderSettings& settings, const std::string& strTempFolder,
                  const ReaderTimes& times, bool bConnect, PlanReport& report);
