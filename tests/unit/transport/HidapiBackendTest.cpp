// SPDX-License-Identifier: MIT
// The hidapi back-end and its node lock without a device: opens of nodes that are gone (as a
// rebooting reader's are) from several threads, and plain files standing for nodes that
// another process holds.
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "core/transport/hidapi/HidapiBackend.h"
#include "core/transport/hidapi/NodeLock.h"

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

// Another process holds the node: the lock is refused as busy and that process is named. Once
// it lets go the lock is ours, and closing our descriptor gives it back.
TEST_F(HidapiBackendTest, ANodeHeldByAnotherProcessIsBusyAndNamesItsHolder) {
    const std::string strNode = (root / "hidraw0").string();
    std::ofstream(strNode) << "";
    int toChild[2];
    int fromChild[2];
    ASSERT_EQ(::pipe(toChild), 0);
    ASSERT_EQ(::pipe(fromChild), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(toChild[1]);
        ::close(fromChild[0]);
        const int fd = ::open(strNode.c_str(), O_RDWR);
        const char cLocked = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0 ? 'y' : 'n';
        char c = 0;
        if (::write(fromChild[1], &cLocked, 1) == 1) {
            (void)!::read(toChild[0], &c, 1);  // holds the lock until the test closes the pipe
        }
        ::_exit(0);
    }
    ::close(toChild[0]);
    ::close(fromChild[1]);
    char cLocked = 0;
    const bool bHeld = ::read(fromChild[0], &cLocked, 1) == 1 && cLocked == 'y';
    errno = 0;
    const int fdWhileHeld = LockNode(strNode);
    const int nErrnoWhileHeld = errno;
    const int nHolder = NodeLockHolder(strNode);
    ::close(toChild[1]);
    int nStatus = 0;
    ASSERT_EQ(::waitpid(child, &nStatus, 0), child);
    ::close(fromChild[0]);
    ASSERT_TRUE(bHeld);

    EXPECT_EQ(fdWhileHeld, -1);
    EXPECT_EQ(nErrnoWhileHeld, EBUSY);
    EXPECT_EQ(nHolder, child);

    const int fd = LockNode(strNode);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(NodeLockHolder(strNode), static_cast<int>(::getpid()));
    // A second descriptor of this very process is refused as well: one link per reader.
    EXPECT_EQ(LockNode(strNode), -1);
    ::close(fd);
    EXPECT_EQ(NodeLockHolder(strNode), 0);
    const int fdAgain = LockNode(strNode);
    EXPECT_GE(fdAgain, 0);
    ::close(fdAgain);

    // A node that is not there is open's own reason.
    errno = 0;
    EXPECT_EQ(LockNode((root / "hidraw9").string()), -1);
    EXPECT_EQ(errno, ENOENT);
}

}  // namespace
