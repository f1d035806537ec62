// SPDX-License-Identifier: MIT
// Replays the zip package fuzz target's seeds. The entry is renamed so that the replays of
// several targets link into one program.
#include "fuzz/RunSeeds.h"
#include "unit/fuzzreplay/ReplaySeeds.h"

#define LLVMFuzzerTestOneInput FuzzZipPackage
#include "fuzz/fuzz_zip_package.cpp"
#undef LLVMFuzzerTestOneInput

TEST(ZipPackageFuzzSeeds, RunCleanThroughTheFuzzEntry) {
    ReplaySeeds(ZipPackageSeeds(), FuzzZipPackage);
}
