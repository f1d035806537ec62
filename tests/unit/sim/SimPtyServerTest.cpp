// SPDX-License-Identifier: MIT
// The simulated reader served on a real pseudo-terminal.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "sim/lib/SimPtyServer.h"
#include "unit/sim/SimTestDecoder.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Plays the host on the slave side of a real pseudo-terminal while a started server carries bytes
// between it and a simulated reader. Two kinds of time are in play: terminal traffic needs real
// time, so the tests poll with deadlines, while the reader's delays and reboots follow a virtual
// clock that moves when a test advances it. That makes the states in between, such as a reboot in
// progress, stand still long enough to check. The server must be opened before its slave path is
// used and started before it answers.
class SimPtyServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string strError;
        ASSERT_TRUE(m_server.Open(&strError)) << strError;
        ASSERT_TRUE(m_server.Start());
    }
    void TearDown() override {
        // A descriptor of -1 means nothing is open. This runs before the members are destroyed, so
        // the slave is closed while the server still exists.
        if (m_nSlave >= 0) {
            close(m_nSlave);
        }
    }
    int OpenSlave() {
        // O_NOCTTY keeps the terminal from becoming the test's controlling one, and O_NONBLOCK
        // makes a read without data return at once. Close the previous slave first, since its
        // descriptor is overwritten here.
        m_nSlave = open(m_server.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        return m_nSlave;
    }
    void CloseSlave() {
        close(m_nSlave);
        // Keeps TearDown from closing the same number again, which by then could belong to another
        // file.
        m_nSlave = -1;
    }
    void Write(const Bytes& bytes) {
        // A short write counts as a failure. The assertion leaves just this helper, so the calling
        // test runs on after it.
        ASSERT_EQ(write(m_nSlave, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    // What arrives within nMs real milliseconds (stops early once bStopOnReply decodes).
    Bytes Read(int nMs, bool bStopOnReply = true) {
        Bytes got;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(nMs);
        while (std::chrono::steady_clock::now() < deadline) {
            pollfd entry{m_nSlave, POLLIN, 0};
            // The short 5 ms wait lets the loop look at the deadline often, so nMs is overrun by
            // little.
            if (poll(&entry, 1, 5) > 0 && (entry.revents & POLLIN) != 0) {
                std::uint8_t block[256];
                const ssize_t n = read(m_nSlave, block, sizeof block);
                if (n > 0) {
                    got.insert(got.end(), block, block + n);
                }
            }
            // Decodes everything gathered so far, since a reply may arrive over several reads.
            // With bStopOnReply false the full time is spent, which also catches bytes that come
            // too early.
            if (bStopOnReply && TestDecode(got)) {
                break;
            }
        }
        return got;
    }

    // Server, reader and clock build on one another in this order, so the server is destroyed
    // first and the clock last.
    VirtualClock m_clock;
    CSimReader m_reader{m_clock};
    CSimPtyServer m_server{m_reader};
    int m_nSlave = -1;
};

TEST_F(SimPtyServerTest, RoundTripSurvivesTheHostClosingAndReopeningThePort) {
    for (int nRound = 0; nRound < 2; ++nRound) {
        ASSERT_GE(OpenSlave(), 0);
        Write(TestPacketCommand('I'));
        const std::optional<DecodedReply> reply = TestDecode(Read(2000));
        ASSERT_TRUE(reply) << "round " << nRound;
        EXPECT_EQ(reply->cType, 'i');
        EXPECT_EQ(reply->strText, SimIdentity{}.Text());
        CloseSlave();
        // Nobody listens for a while (reads on the master fail meanwhile).
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // One letter per round: no command was lost or repeated when the port was closed and opened
    // again.
    EXPECT_EQ(m_reader.CommandLetters(), "II");
    EXPECT_TRUE(m_server.IsRunning());
}

TEST_F(SimPtyServerTest, TheSlaveIsRawAndBytesPassUnchanged) {
    ASSERT_GE(OpenSlave(), 0);
    // Bytes a cooked terminal would change or act on: newline, carriage return, ^C, ^D, 0xFF.
    m_reader.Configure(
        [](SimReaderConfig& config) { config.m_strAckText = std::string("\n\r\x03\x04\xff", 5); });
    // The acknowledgement text tests the way to the host, and this payload tests the way to the
    // reader. A cooked terminal would turn the carriage return into a newline and take 0x03 as an
    // interrupt.
    Write(TestRawCommand('P', {'\n', '\r', 0x03}));
    const Bytes got = Read(2000);
    const std::optional<DecodedReply> reply = TestDecode(got);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->strText, std::string("\n\r\x03\x04\xff", 5));
    EXPECT_EQ(m_reader.Commands().at(0).m_payload, (Bytes{'\n', '\r', 0x03}));
}

TEST_F(SimPtyServerTest, PiecesThatNeedTheirOwnReadWaitForTheClock) {
    m_reader.EditFaults([](SimFaults& faults) {
        faults.m_nSplit = 1;
        faults.m_nSplitPieces = 3;
    });
    ASSERT_GE(OpenSlave(), 0);
    Write(TestPacketCommand('I'));
    // Waits the full 300 ms instead of stopping early, so a second piece sent without the clock
    // moving would be noticed.
    Bytes got = Read(300, false);
    ASSERT_FALSE(got.empty());
    EXPECT_FALSE(TestDecode(got)) << "only the first piece before the clock moves";
    // Two steps for the two pieces still held back, out of three. The message counts from the
    // first, so i = 0 is piece 2.
    for (int i = 0; i < 2; ++i) {
        m_clock.Advance(100);
        const Bytes piece = Read(300, false);
        EXPECT_FALSE(piece.empty()) << "piece " << i + 2;
        got.insert(got.end(), piece.begin(), piece.end());
    }
    EXPECT_TRUE(TestDecode(got));
}

TEST_F(SimPtyServerTest, LinkPointsAtTheSlaveAndGoesAwayOnStop) {
    const std::filesystem::path dir =
        std::filesystem::path(::testing::TempDir()) / ("simpty-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::string strLink = (dir / "ttyREADER").string();
    std::string strError;
    ASSERT_TRUE(m_server.MakeLink(strLink, &strError)) << strError;
    ASSERT_TRUE(m_server.MakeLink(strLink, &strError)) << "replaces its own link: " << strError;
    EXPECT_EQ(std::filesystem::read_symlink(strLink).string(), m_server.SlavePath());

    const std::string strFile = (dir / "plain").string();
    // Creates an empty regular file and closes it at once; it has to exist for the refusal below.
    close(open(strFile.c_str(), O_CREAT | O_WRONLY, 0600));
    EXPECT_FALSE(m_server.MakeLink(strFile, &strError)) << "a regular file is not replaced";

    m_server.Stop();
    // symlink_status looks at the link itself. A plain exists() follows it and would report false
    // for a link left behind that points at a vanished terminal.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(strLink)));
    EXPECT_TRUE(std::filesystem::exists(strFile));
    std::filesystem::remove_all(dir);
}

// Within 2 s of real time, fnDone comes true.
bool Eventually(const std::function<bool()>& fnDone) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (!fnDone() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Asks once more after the loop, so a condition that comes true just at the deadline still
    // counts. fnDone must therefore bear repeated calls.
    return fnDone();
}

TEST_F(SimPtyServerTest, TheLinkGoesAwayWhileTheReaderRebootsAndComesBackAfter) {
    const std::filesystem::path dir =
        std::filesystem::path(::testing::TempDir()) / ("simpty-boot-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::string strLink = (dir / "ttyREADER").string();
    ASSERT_TRUE(m_server.MakeLink(strLink));
    auto linked = [&] { return std::filesystem::exists(std::filesystem::symlink_status(strLink)); };

    ASSERT_GE(OpenSlave(), 0);
    Write({'Z', 1, '0'});  // a reboot asked for in raw form; its 'd' starts the reboot
    // The reply has to come through before the link is expected to go.
    EXPECT_FALSE(Read(1000).empty());
    EXPECT_TRUE(Eventually([&] { return !linked(); }));
    // Cannot race with the end of the reboot, because the virtual clock has not moved yet.
    EXPECT_EQ(m_reader.Presence(), SimPresence::Rebooting);

    m_clock.Advance(m_reader.Config().m_nRebootSilenceMs);
    EXPECT_TRUE(Eventually(linked));
    // The same path as before: without SetNewNodeAfterReboot the reader comes back on its old
    // terminal.
    EXPECT_EQ(std::filesystem::read_symlink(strLink).string(), m_server.SlavePath());
    m_server.Stop();
    std::filesystem::remove_all(dir);
}

// A reader back from a reboot on a new terminal: the link follows it, the old one is dead.
TEST(SimPtyServerNewNodeTest, ARebootEndsOnANewTerminalThatTheLinkFollows) {
    VirtualClock clock;
    CSimReader reader{clock};
    CSimPtyServer server{reader};
    // Guards the list, as the server may call back from another thread than the one the test runs
    // on.
    std::mutex mutex;
    std::vector<std::string> announced;
    server.SetNewNodeAfterReboot([&](const std::string& strSlave) {
        std::lock_guard lock(mutex);
        announced.push_back(strSlave);
    });
    const std::filesystem::path dir =
        std::filesystem::path(::testing::TempDir()) / ("simpty-node-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::string strLink = (dir / "ttyREADER").string();
    // The link needs an open terminal to point at, and it is in place before serving starts.
    ASSERT_TRUE(server.Open());
    ASSERT_TRUE(server.MakeLink(strLink));
    ASSERT_TRUE(server.Start());
    const std::string strFirst = server.SlavePath();

    int nSlave = open(strLink.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(nSlave, 0);
    const Bytes reboot = TestPacketCommand('Z', {'0'});
    ASSERT_EQ(write(nSlave, reboot.data(), reboot.size()), static_cast<ssize_t>(reboot.size()));
    // One limit of five seconds covers all the waiting loops of this test together, not each of
    // them.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (reader.Presence() != SimPresence::Rebooting &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(reader.Presence(), SimPresence::Rebooting);
    EXPECT_EQ(server.SlavePath(), strFirst) << "silent on the old terminal while it reboots";
    // The reader was never configured, so a default configuration gives its reboot time.
    clock.Advance(SimReaderConfig{}.m_nRebootSilenceMs);
    // The new node is announced once the link points at it (the path itself changes a moment
    // before the link is back).
    const auto Announced = [&] {
        std::lock_guard lock(mutex);
        return !announced.empty();
    };
    while (!Announced() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Read after the announcement, when path and link agree. Taken earlier, it could be compared
    // with a link not yet in place.
    const std::string strSecond = server.SlavePath();
    ASSERT_NE(strSecond, strFirst);
    EXPECT_EQ(std::filesystem::read_symlink(strLink).string(), strSecond);
    {
        std::lock_guard lock(mutex);
        // Compares the whole list, so a second announcement or one for the first terminal would
        // fail too.
        EXPECT_EQ(announced, std::vector<std::string>{strSecond});
    }
    // The old terminal hung up; the new one answers.
    pollfd entry{nSlave, POLLIN, 0};
    ASSERT_EQ(poll(&entry, 1, 1000), 1);
    // poll reports a hang-up even though just POLLIN was asked for. Testing the single bit allows
    // for unread input being flagged along with it.
    EXPECT_NE(entry.revents & POLLHUP, 0);
    close(nSlave);
    // Opened through the link again, which now leads to the second terminal.
    nSlave = open(strLink.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(nSlave, 0);
    const Bytes query = TestPacketCommand('I');
    ASSERT_EQ(write(nSlave, query.data(), query.size()), static_cast<ssize_t>(query.size()));
    Bytes got;
    while (!TestDecode(got) && std::chrono::steady_clock::now() < deadline) {
        std::uint8_t block[256];
        const ssize_t n = read(nSlave, block, sizeof block);
        if (n > 0) {
            got.insert(got.end(), block, block + n);
        } else {
            // The descriptor does not block, so without this pause the loop would spin until the
            // reply arrives.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    EXPECT_TRUE(TestDecode(got));
    close(nSlave);
    // Stops before the scope ends, since the mutex and the list used by the callback are destroyed
    // ahead of the server. The directory goes after that, as it holds the link.
    server.Stop();
    std::filesystem::remove_all(dir);
}

TEST_F(SimPtyServerTest, AnUnpluggedReaderHangsUpTheLine) {
    ASSERT_GE(OpenSlave(), 0);
    m_reader.Unplug();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    // The server notices the unplug in its own time, so the test waits for it before looking at
    // the line.
    while (!m_server.IsHungUp() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(m_server.IsHungUp());
    pollfd entry{m_nSlave, POLLIN, 0};
    ASSERT_EQ(poll(&entry, 1, 1000), 1);
    // The host's descriptor is still open here, so the hang-up comes from the server's side.
    EXPECT_NE(entry.revents & POLLHUP, 0);
}

}  // namespace
