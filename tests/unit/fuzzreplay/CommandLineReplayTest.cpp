// SPDX-License-Identifier: MIT
// Replays the command-line fuzz target's seeds. The entry is renamed so that the replays of
// several targets link into one program.
#include "unit/fuzzreplay/ReplaySeeds.h"

#define LLVMFuzzerTestOneInput FuzzCommandLine
#include "fuzz/fuzz_command_line.cpp"
#undef LLVMFuzzerTestOneInput

TEST(CommandLineFuzzSeeds, RunCleanThroughTheFuzzEntry) {
    ReplaySeeds(CommandLineSeeds(), FuzzCommandLine);
}
