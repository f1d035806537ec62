// SPDX-License-Identifier: MIT
// Replays the batch-line fuzz target's seeds. The entry is renamed so that the replays of
// several targets link into one program.
#include "unit/fuzzreplay/ReplaySeeds.h"

#define LLVMFuzzerTestOneInput FuzzBatchLine
#include "fuzz/fuzz_batch_line.cpp"
#undef LLVMFuzzerTestOneInput

TEST(BatchLineFuzzSeeds, RunCleanThroughTheFuzzEntry) {
    ReplaySeeds(BatchLineSeeds(), FuzzBatchLine);
}
