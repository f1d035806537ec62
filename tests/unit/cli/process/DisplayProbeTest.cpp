// SPDX-License-Identifier: MIT
#include "cli/process/DisplayProbe.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// A listening X11-style socket in the abstract namespace, as X servers also offer. It takes
// the first free display number from nFirst on, since another test run on the machine may hold
// one.
class FakeXServer {
public:
    // Tries up to 100 numbers, for 7392 those up to 7491, and stops at the first that can be
    // bound. If none can, Listening() stays false, so a test checks it before using Number().
    explicit FakeXServer(int nFirst) {
        for (int nNumber = nFirst; nNumber < nFirst + 100 && !m_bListening; ++nNumber) {
            m_bListening = Listen(nNumber);
        }
    }
    ~FakeXServer() { Close(); }
    bool Listening() const { return m_bListening; }
    int Number() const { return m_nNumber; }

private:
    void Close() {
        if (m_fd >= 0) {
            close(m_fd);
        }
    }
    bool Listen(int nNumber) {
        // Drops the socket of the previous number's failed attempt.
        Close();
        m_fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        const std::string strName = "/tmp/.X11-unix/X" + std::to_string(nNumber);
        // The zero byte left at sun_path[0] is what makes the name abstract, so the text starts at
        // the second byte and no file is created.
        std::memcpy(addr.sun_path + 1, strName.data(), strName.size());
        // An abstract name is as long as the address length says. Passing the size of the whole
        // struct would make the trailing zeros part of the name, and a client looking for the
        // plain name would not find it.
        const auto nLength =
            static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + strName.size());
        m_nNumber = nNumber;
        // Nothing ever accepts: the kernel completes a client's connect into the backlog, which is
        // enough to count as reachable.
        return bind(m_fd, reinterpret_cast<sockaddr*>(&addr), nLength) == 0 && listen(m_fd, 4) == 0;
    }

    int m_fd = -1;
    int m_nNumber = -1;
    bool m_bListening = false;
};

class DisplayProbeTest : public ::testing::Test {
protected:
    // Clears what the desktop session running the tests, or an earlier test, has set.
    void SetUp() override {
        unsetenv("QT_QPA_PLATFORM");
        unsetenv("WAYLAND_DISPLAY");
        unsetenv("DISPLAY");
    }
};

}  // namespace

// The variables add up: DISPLAY still holds "garbage" when WAYLAND_DISPLAY is set, so the last
// check has two bad names.
TEST_F(DisplayProbeTest, NamedButUnreachableDisplaysCountAsNone) {
    EXPECT_FALSE(DisplayReachable());
    setenv("DISPLAY", ":7391", 1);
    EXPECT_FALSE(DisplayReachable());
    setenv("DISPLAY", "garbage", 1);
    EXPECT_FALSE(DisplayReachable());
    setenv("WAYLAND_DISPLAY", "/nonexistent/wayland-9", 1);
    EXPECT_FALSE(DisplayReachable());
}

TEST_F(DisplayProbeTest, ListeningX11SocketIsReachable) {
    FakeXServer server(7392);
    ASSERT_TRUE(server.Listening());
    // The ".0" is the screen number, which is not part of the socket's name and must be left out
    // when looking for it.
    setenv("DISPLAY", (":" + std::to_string(server.Number()) + ".0").c_str(), 1);
    EXPECT_TRUE(DisplayReachable());
}

TEST_F(DisplayProbeTest, DisplaylessQtPlatformNeedsNoServer) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    EXPECT_TRUE(DisplayReachable());
}

// An absolute name is used as it stands; a relative one without a runtime folder has no path, so
// the result is empty.
TEST(WaylandSocketPath, RelativeNamesLiveInTheRuntimeFolder) {
    EXPECT_EQ(WaylandSocketPath("wayland-0", "/run/user/1000"), "/run/user/1000/wayland-0");
    EXPECT_EQ(WaylandSocketPath("/tmp/w", "/run/user/1000"), "/tmp/w");
    EXPECT_EQ(WaylandSocketPath("wayland-0", ""), "");
}
