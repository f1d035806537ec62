// SPDX-License-Identifier: MIT
// Runs the packet parser fuzz target's seed inputs through its entry function, without
// libFuzzer, so that the normal suite (and its sanitizer build) covers the same paths.
#include <gtest/gtest.h>

#include "fuzz/SeedCorpus.h"
#include "fuzz/fuzz_packet_parser.cpp"

TEST(PacketParserFuzzSeeds, RunCleanThroughTheFuzzEntry) {
    for (const auto& [name, bytes] : PacketSeedCorpus()) {
        SCOPED_TRACE(name);
        EXPECT_EQ(LLVMFuzzerTestOneInput(bytes.data(), bytes.size()), 0);
        // Every prefix of a seed too: packets cut off at every point.
        for (std::size_t n = 0; n < bytes.size(); ++n) {
            LLVMFuzzerTestOneInput(bytes.data(), n);
        }
    }
}
