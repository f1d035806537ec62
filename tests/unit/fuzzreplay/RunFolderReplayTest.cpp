// SPDX-License-Identifier: MIT
// Replays the run-folder clean-up fuzz target's seeds. The entry is renamed so that the replays of
// several targets link into one program.
#include "fuzz/RunSeeds.h"
#include "unit/fuzzreplay/ReplaySeeds.h"

#define LLVMFuzzerTestOneInput FuzzRunFolder
#include "fuzz/fuzz_run_folder.cpp"
#undef LLVMFuzzerTestOneInput

TEST(RunFolderFuzzSeeds, RunCleanThroughTheFuzzEntry) {
    ReplaySeeds(RunFolderSeeds(), FuzzRunFolder);
}
