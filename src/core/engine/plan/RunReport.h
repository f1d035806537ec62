// SPDX-License-Identifier: MIT
// What one run of the download job against the stand-in reader left, and the plan report made
// from it: the files in the order the run took them up, their steps with the times on the run's
// clock and what each sent, then the files it did not take up, each with its own checks.
#pragma once

#include <string>
#include <vector>

#include "core/app/LoaderSettings.h"
#include "core/base/ReaderStatus.h"
#include "core/engine/job/CDownloadJob.h"
#include "core/engine/plan/PlanReport.h"
#include "core/engine/plan/RunRecorder.h"
#include "core/engine/plan/StandInReader.h"

// What one run against the stand-in left.
struct StandInRun {
    RecordedRun run;
    ReaderStatus finalStatus;
    std::vector<StandInCommand> commands;
    bool bRadioChipAsked = false;
    // The package's files that the run did not take up, each with its own checks.
    std::vector<PlannedFile> others;
};

// The files that the run did not take up, each with its own checks: a single file refused
// before its download began; of a package, in the order the run would have met them, the order
// file's later lines, then the folder's other files.
std::vector<PlannedFile> FilesNotTakenUp(CDownloadJob& job, const LoaderSettings& settings,
                                         const RecordedRun& run);

// Fills the report from the run with the reader's times; pSlow: the run with the slowest reader,
// for the longest times.
void FillReport(const StandInRun& run, const StandInRun* pSlow, PlanReport& report);
