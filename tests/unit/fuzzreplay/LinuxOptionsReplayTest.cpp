// SPDX-License-Identifier: MIT
// Replays the Linux option fuzz target's seeds. The entry is renamed so that the replays of
// several targets link into one program.
#include "fuzz/RunSeeds.h"
#include "unit/fuzzreplay/ReplaySeeds.h"

#define LLVMFuzzerTestOneInput FuzzLinuxOptions
#include "fuzz/fuzz_linux_options.cpp"
#undef LLVMFuzzerTestOneInput

TEST(LinuxOptionsFuzzSeeds, RunCleanThroughTheFuzzEntry) {
    ReplaySeeds(LinuxOptionSeeds(), FuzzLinuxOptions);
}
