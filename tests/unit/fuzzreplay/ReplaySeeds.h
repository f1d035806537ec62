// SPDX-License-Identifier: MIT
// Runs a fuzz target's seed inputs, and every prefix of each, through its entry function without
// libFuzzer, so that the normal suite (and its sanitizer build) covers the same paths. A target
// signals a fault by aborting.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>

#include "fuzz/DecoderSeeds.h"

using FuzzEntry = int (*)(const std::uint8_t*, std::size_t);

inline void ReplaySeeds(const FuzzSeeds& seeds, FuzzEntry fnEntry) {
    for (const auto& [name, bytes] : seeds) {
        SCOPED_TRACE(name);
        for (std::size_t n = 0; n <= bytes.size(); ++n) {
            EXPECT_EQ(fnEntry(bytes.data(), n), 0);
        }
    }
}
