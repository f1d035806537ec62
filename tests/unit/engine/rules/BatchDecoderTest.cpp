// SPDX-License-Identifier: MIT
// The batch line decoder and the 4000-byte line reads.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/engine/rules/BatchDecoder.h"
#include "unit/engine/EngineTestSupport.h"

namespace {

std::string Decode(const std::string& strLine) {
    const BatchCommand c = DecodeBatchLine(strLine.data(), strLine.size());
    return std::string(reinterpret_cast<const char*>(c.bytes), c.nLength);
}

TEST(BatchDecoder, CommandsTerminatorsAndEscapes) {
    struct Case {
        std::string strLine;
        std::string strCommand;  // empty: no command
    };
    const std::vector<Case> cases = {
        {"W\n", "W"},
        {";comment\n", ""},
        {"\n", ""},
        {" W\n", ""},
        {"\tW", ""},
        {"J%01\n", std::string("J\x01", 2)},
        {"B 123\n", "B"},
        {"B\t1", "B"},
        {"P1;rest\n", "P1"},
        {"P1\r\n", "P1"},
        {"%57%30", "W0"},
        {"W%2", "W\x02"},   // the escape runs into the line's end
        {"W%\n", "W%"},     // no hexadecimal digit: the '%' itself
        {"W%zz1", "W%1"},   // two characters consumed either way
        {"W%4g", "W\x04"},  // reading stops at the first non-hex character
        {"W% 7", "W\x07"},  // leading blanks are skipped by the scan
        {"W%20X", "W X"},   // a blank carried by an escape
        {"W%3b", "W;"},
        {std::string("W\0X", 3), "W"},  // a zero byte ends the line
        {"%00", std::string("\0", 1)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Decode(c.strLine), c.strCommand) << "line: " << c.strLine;
    }
}

TEST(BatchDecoder, CommandsOf253BytesPassAnd254AreDropped) {
    EXPECT_EQ(Decode(std::string(253, 'P')).size(), 253u);
    EXPECT_EQ(Decode(std::string(254, 'P')).size(), 0u);
    // Escapes count as one byte each.
    std::string strEscaped = "P";
    for (int i = 0; i < 252; ++i) {
        strEscaped += "%41";
    }
    EXPECT_EQ(Decode(strEscaped).size(), 253u);
    EXPECT_EQ(Decode(strEscaped + "%41").size(), 0u);
}

TEST(BatchDecoder, SendingSetExcludesLowerCaseAndOthers) {
    for (const char c : std::string("#*+-./:=?BJNOPQW~")) {
        EXPECT_TRUE(IsBatchSendLetter(static_cast<std::uint8_t>(c))) << c;
    }
    for (const char c : std::string("ZwjAbIx1 ")) {
        EXPECT_FALSE(IsBatchSendLetter(static_cast<std::uint8_t>(c))) << c;
    }
    EXPECT_FALSE(IsBatchSendLetter(0));
}

TEST(BatchLineReader, LinesLongerThan3999BytesReadAsSeveral) {
    enginetest::TempFolder dir;
    const std::string strPath = dir / "long.vtb";
    enginetest::WriteFile(strPath, std::string(3998, 'W') + "\n" + std::string(3999, 'J') + "\n" +
                                       std::string(9000, 'B') + "\nlast");
    std::FILE* pFile = std::fopen(strPath.c_str(), "rb");
    ASSERT_NE(pFile, nullptr);
    char szLine[kBatchLineBufferSize];
    std::vector<std::size_t> lengths;
    for (std::size_t n; (n = ReadBatchLine(pFile, szLine)) > 0;) {
        lengths.push_back(n);
    }
    std::fclose(pFile);
    const std::vector<std::size_t> expected = {3999, 3999, 1, 3999, 3999, 1003, 4};
    EXPECT_EQ(lengths, expected);
}

}  // namespace
