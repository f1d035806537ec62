// SPDX-License-Identifier: MIT
// The hidapi back-end without a device: opens of nodes that are gone (as a rebooting reader's
// are) from several threads.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "core/transport/hidapi/HidapiBackend.h"

namespace fs = std::filesystem;

namespace {

class HidapiBackendTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string strTemplate = (fs::temp_directory_path() / "hidapi-backend-XXXXXX").string();
        ASSERT_NE(::mkdtemp(strTemplate.data()), nullptr);
        root = strTemplate;
    }
    void TearDown() override { fs::remove_all(root); }

    fs::path root;
};

// hidapi keeps one error text for the whole process and replaces it on every open; failed opens
// from several reader threads at once must not free it twice.
TEST_F(HidapiBackendTest, FailingOpensFromFourThreadsAtOnceLeaveTheHeapWhole) {
    constexpr int kThreads = 4;
    constexpr int kOpensPerThread = 2000;
    CHidapiBackend backend;
    std::vector<int> errnos(kThreads, 0);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&, i] {
            const std::string strNode = (root / ("hidraw" + std::to_string(i))).string();
            for (int n = 0; n < kOpensPerThread; ++n) {
                errno = 0;
                if (backend.Open(strNode) != nullptr) {
                    return;
                }
                errnos[static_cast<std::size_t>(i)] = errno;
            }
        });
    }
    for (std::thread& t : threads) {
        t.join();
    }
    EXPECT_EQ(errnos, std::vector<int>(kThreads, ENOENT));
}

}  // namespace
