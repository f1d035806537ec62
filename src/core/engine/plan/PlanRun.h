// SPDX-License-Identifier: MIT
// The plan of a download job: what its run would do, without sending.
#pragma once

#include "core/engine/job/CDownloadJob.h"
#include "core/engine/plan/PlanReport.h"

// Connects (command line) as the run does, or takes the identity already in the job's settings
// (bConnect false); classifies or expands, checks every file and times every step. Only the
// handshake, the identity query and the radio chip query reach the reader. Fills the report; its
// code is the run's exit code.
void PlanDownload(CDownloadJob& job, PlanReport& report, const ReaderTimes& readerTimes,
                  bool bConnect);
