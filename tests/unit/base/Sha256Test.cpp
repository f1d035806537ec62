// SPDX-License-Identifier: MIT
#include "core/base/Sha256.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// Pins the one-call digest to fixed hex strings, then uses it as the reference for hashing in
// pieces and hashing a file. If the first test fails, the results of the other two prove little.
struct Vector {
    std::string input;
    const char* digest;
};

// Published test vectors, and lengths on both sides of the 56-byte padding boundary.
TEST(Sha256Test, KnownDigests) {
    const Vector vectors[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(1000000, 'a'),
         "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
        {std::string(55, 'a'), "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
        {std::string(64, 'a'), "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
    };
    for (const Vector& v : vectors) {
        EXPECT_EQ(Sha256Hex(v.input), v.digest) << v.input.size() << " bytes";
    }
}

TEST(Sha256Test, PiecesMakeTheSameDigestAsTheWhole) {
    std::string bytes;
    for (int i = 0; i < 300; ++i) {
        // 7 shares no factor with 256, so the first 256 bytes take on every byte value once, zero
        // included.
        bytes += static_cast<char>(i * 7);
    }
    CSha256 sha;
    // The steps 1, 4, 7 up to 40 cover 287 bytes; the next would be 43, so std::min cuts it to the
    // 13 left.
    for (std::size_t nAt = 0, nStep = 1; nAt < bytes.size(); nAt += nStep, nStep = nStep % 70 + 3) {
        sha.Add(bytes.data() + nAt, std::min(nStep, bytes.size() - nAt));
    }
    EXPECT_EQ(sha.FinishHex(), Sha256Hex(bytes));
}

TEST(Sha256Test, FileDigestAndAMissingFile) {
    const auto path = std::filesystem::temp_directory_path() / "sha256-test-file.bin";
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before it is read.
    std::ofstream(path, std::ios::binary) << std::string(100000, 'x');
    std::string strHex;
    ASSERT_TRUE(FileSha256Hex(path.string(), strHex));
    EXPECT_EQ(strHex, Sha256Hex(std::string(100000, 'x')));
    std::filesystem::remove(path);
    // strHex still holds the first digest here, so the next check shows that a failure clears it.
    EXPECT_FALSE(FileSha256Hex(path.string(), strHex));
    EXPECT_TRUE(strHex.empty());
}

}  // namespace
