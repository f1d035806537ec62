// SPDX-License-Identifier: MIT
// Replays the JSON event writer fuzz target's seeds. The entry is renamed so that the replays of
// several targets link into one program.
#include "fuzz/RunSeeds.h"
#include "unit/fuzzreplay/ReplaySeeds.h"

#define LLVMFuzzerTestOneInput FuzzJsonEvents
#include "fuzz/fuzz_json_events.cpp"
#undef LLVMFuzzerTestOneInput

TEST(JsonEventsFuzzSeeds, RunCleanThroughTheFuzzEntry) {
    ReplaySeeds(JsonEventSeeds(), FuzzJsonEvents);
}
