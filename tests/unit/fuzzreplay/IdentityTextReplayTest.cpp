// SPDX-License-Identifier: MIT
// Replays the identity text fuzz target's seeds. The entry is renamed so that the replays of
// several targets link into one program.
#include "unit/fuzzreplay/ReplaySeeds.h"

#define LLVMFuzzerTestOneInput FuzzIdentityText
#include "fuzz/fuzz_identity_text.cpp"
#undef LLVMFuzzerTestOneInput

TEST(IdentityTextFuzzSeeds, RunCleanThroughTheFuzzEntry) {
    ReplaySeeds(IdentityTextSeeds(), FuzzIdentityText);
}
