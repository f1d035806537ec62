// SPDX-License-Identifier: MIT
// In real time: the pellorin-sim program serves a reader on a pseudo-terminal, and the link
// opens it in virtual COM mode, reads the identity and closes.
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "core/base/Clock.h"
#include "core/base/ConnectMode.h"
#include "core/base/StatusCodes.h"
#include "core/link/CReaderLink.h"
#include "core/transport/simhid/SimHidBus.h"
#include "sim/lib/SimReaderConfig.h"

// Starts the simulator as a child process, learns from its output which terminal to use, and
// drives a reader link against it. SimProcess owns the child and the read end of a pipe carrying
// its standard output. The test must take the first line before opening the link, since the port
// mapper returns that text as the path. The link closes before the child is stopped.
extern char** environ;

namespace {

constexpr const char* kSimProgram = PELLORIN_BINARY_DIR "/sim/pellorin-sim";

// The simulator as a child process whose first output line is the slave's path.
class SimProcess {
public:
    SimProcess() {
        int fds[2];
        if (::pipe(fds) != 0) {
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        posix_spawn_file_actions_addclose(&actions, fds[1]);
        char* argv[] = {const_cast<char*>(kSimProgram), nullptr};
        // A failed spawn leaves the id unspecified, so it is reset to -1, the value Started() and
        // Stop() take as no child.
        if (posix_spawn(&m_pid, kSimProgram, &actions, nullptr, argv, environ) != 0) {
            m_pid = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        m_fdOut = fds[0];
    }

    ~SimProcess() {
        Stop();
        if (m_fdOut >= 0) {
            ::close(m_fdOut);
        }
    }

    bool Started() const { return m_pid > 0; }

    // The first line of the program's output, waiting at most nTimeoutMs of real time.
    std::string FirstLine(int nTimeoutMs) {
        // Polls in slices of 50 ms so the deadline is rechecked while the child is silent. Reading
        // single bytes leaves whatever follows the newline in the pipe. At end of output or
        // timeout a partial line is discarded and the result is empty.
        std::string strLine;
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(nTimeoutMs);
        while (std::chrono::steady_clock::now() < deadline) {
            pollfd pfd{m_fdOut, POLLIN, 0};
            if (::poll(&pfd, 1, 50) <= 0) {
                continue;
            }
            char c = 0;
            if (::read(m_fdOut, &c, 1) != 1) {
                break;
            }
            if (c == '\n') {
                return strLine;
            }
            strLine.push_back(c);
        }
        return {};
    }

    // Ends the program as a user would; answers whether it exited normally.
    bool Stop() {
        // kill() treats zero and negative ids as process groups, so they must not reach it. This
        // also makes the destructor's call harmless after an explicit Stop().
        if (m_pid <= 0) {
            return false;
        }
        ::kill(m_pid, SIGTERM);
        int nStatus = 0;
        const pid_t pid = ::waitpid(m_pid, &nStatus, 0);
        m_pid = -1;
        // A child that dies from SIGTERM itself gives false; it has to catch the signal and exit,
        // with whatever status.
        return pid > 0 && WIFEXITED(nStatus);
    }

private:
    pid_t m_pid = -1;
    int m_fdOut = -1;
};

TEST(EndToEnd, VirtualComLinkOpensReadsTheIdentityAndCloses) {
    ASSERT_EQ(::access(kSimProgram, X_OK), 0) << kSimProgram << " is not built";
    // Declared before the link, so an early return from a failed assertion destroys the link
    // first, while the child still runs.
    SimProcess sim;
    ASSERT_TRUE(sim.Started());
    const std::string strSlave = sim.FirstLine(10000);
    ASSERT_FALSE(strSlave.empty()) << "no slave path printed";

    CSimHidBus noHid(SteadyClock::Instance());
    CReaderLink link(noHid);
    link.SetPortPathMapper([&](int nMode, int) {
        EXPECT_EQ(nMode, CONNECT_VCOM);
        return strSlave;
    });
    ReaderStatus status;
    ASSERT_TRUE(link.Open(status, CONNECT_VCOM, 1, 0, false)) << "code " << status.m_nCode;
    EXPECT_TRUE(link.m_bOpen);

    // The child gets no arguments, so its identity is expected to equal a default-constructed one.
    const SimIdentity identity;
    EXPECT_EQ(link.m_readerInfo.m_nAppVersion, identity.m_nAppVersion);
    EXPECT_EQ(link.m_readerInfo.m_nBootVersion, identity.m_nBootVersion);
    EXPECT_EQ(link.m_readerInfo.m_nSerialNumber, identity.m_nSerialNumber);
    EXPECT_EQ(link.m_readerInfo.m_bAppMode, identity.IsAppMode());

    ReaderInfo info;
    EXPECT_TRUE(link.ReadReaderInfo(&info));
    EXPECT_EQ(info.m_nFileSystemVersion, identity.m_nFileSystemVersion);
    EXPECT_FALSE(info.m_bPacketMode);

    link.Close(true);
    EXPECT_EQ(link.m_nMode, CONNECT_NONE);
    EXPECT_TRUE(sim.Stop());
}

}  // namespace
