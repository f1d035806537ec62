// SPDX-License-Identifier: MIT
#include "core/protocol/Crc16.h"

#include <gtest/gtest.h>

#include "core/protocol/WireFormat.h"

TEST(Crc16, KnownVectors) {
    const std::uint8_t check[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    EXPECT_EQ(Crc16(0, check, sizeof check), 0x31C3);
    EXPECT_EQ(Crc16(0, wire::kSync, sizeof wire::kSync), wire::kSyncSeededCrc);
}

TEST(Crc16, SeededValueEqualsRunningOverThePrefix) {
    const std::uint8_t whole[] = {0x01, 0x58, 0x52, '1', 'a', 'b'};
    EXPECT_EQ(Crc16(wire::kSyncSeededCrc, whole + 3, 3), Crc16(0, whole, sizeof whole));
}
