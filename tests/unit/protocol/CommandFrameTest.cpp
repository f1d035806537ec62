// SPDX-License-Identifier: MIT
#include "core/protocol/CommandFrame.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/protocol/Crc16.h"
#include "core/protocol/WireFormat.h"

// Checks the bytes BuildCommandFrame lays out: four 0xEE, the command letter, the payload length,
// the payload, a zero byte and two CRC bytes. An empty payload therefore gives 4 + 1 + 1 + 0 + 1 +
// 2 = 9 bytes. The tests go from that smallest frame over a long one to the largest that fits, and
// one byte beyond.
TEST(CommandFrame, IdentityCommandWithoutPayload) {
    std::uint8_t frame[wire::kSendBufferSize];
    std::size_t nLength = 0;
    ASSERT_TRUE(BuildCommandFrame('I', nullptr, 0, frame, &nLength));
    const std::vector<std::uint8_t> expected = {0xEE, 0xEE, 0xEE, 0xEE, 0x49,
                                                0x00, 0x00, 0x03, 0x3C};
    EXPECT_EQ(std::vector<std::uint8_t>(frame, frame + nLength), expected);
}

TEST(CommandFrame, LongPayloadIsCopiedAndCheckedWithSevenBitCrc) {
    std::vector<std::uint8_t> payload(200);
    for (std::size_t i = 0; i < payload.size(); ++i) {
        // 37 is odd, so the 200 values are all different and a shifted or reordered copy would
        // show.
        payload[i] = static_cast<std::uint8_t>(i * 37 + 11);
    }
    std::uint8_t frame[wire::kSendBufferSize];
    std::size_t nLength = 0;
    ASSERT_TRUE(BuildCommandFrame('2', payload.data(), payload.size(), frame, &nLength));
    ASSERT_EQ(nLength, 209u);
    EXPECT_EQ(frame[4], '2');
    EXPECT_EQ(frame[5], 0xC8);
    EXPECT_EQ(std::vector<std::uint8_t>(frame + 6, frame + 206), payload);
    EXPECT_EQ(frame[206], 0x00);
    // The CRC skips the four 0xEE and covers letter, length, payload and zero byte: 1 + 1 + 200 +
    // 1 = 203. Bits 7 and 15 of it are not sent.
    const std::uint16_t crc = Crc16(0, frame + 4, 203);
    EXPECT_EQ(frame[207], (crc >> 8) & 0x7F);
    EXPECT_EQ(frame[208], crc & 0x7F);
}

TEST(CommandFrame, PayloadBeyondTheSendBufferIsRefused) {
    std::vector<std::uint8_t> payload(wire::kMaxPacketPayload + 1, 0x55);
    std::uint8_t frame[wire::kSendBufferSize];
    std::size_t nLength = 99;
    EXPECT_TRUE(BuildCommandFrame('2', payload.data(), payload.size() - 1, frame, &nLength));
    EXPECT_EQ(nLength, wire::kSendBufferSize);
    // A refusal must also reset the length, which still holds the full size from the call before.
    EXPECT_FALSE(BuildCommandFrame('2', payload.data(), payload.size(), frame, &nLength));
    EXPECT_EQ(nLength, 0u);
}
