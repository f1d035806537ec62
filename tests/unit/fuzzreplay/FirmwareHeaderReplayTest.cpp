// SPDX-License-Identifier: MIT
// Replays the firmware header fuzz target's seeds. The entry is renamed so that the replays of
// several targets link into one program.
#include "unit/fuzzreplay/ReplaySeeds.h"

#define LLVMFuzzerTestOneInput FuzzFirmwareHeader
#include "fuzz/fuzz_firmware_header.cpp"
#undef LLVMFuzzerTestOneInput

TEST(FirmwareHeaderFuzzSeeds, RunCleanThroughTheFuzzEntry) {
    ReplaySeeds(FirmwareHeaderSeeds(), FuzzFirmwareHeader);
}
