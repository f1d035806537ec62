// SPDX-License-Identifier: MIT
// The link's mode, port, bit rate and open flag through opening, failing, switching transports
// and closing.
#include <fcntl.h>
#include <sys/file.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>

#include "LinkFixture.h"
#include "core/base/StatusCodes.h"

using namespace linktest;

namespace {

// Another program could take the port now: the link no longer holds it.
bool PortIsFree(const std::string& strPath) {
    // O_NONBLOCK keeps the open from waiting for a carrier, and O_NOCTTY keeps the terminal from
    // becoming the test's controlling one. A port in exclusive mode fails here with EBUSY and
    // counts as not free.
    const int fd = ::open(strPath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        return false;
    }
    // An flock lock belongs to the open file description, so one held through the link's own
    // descriptor conflicts here even within the same process. LOCK_NB turns that conflict into an
    // immediate failure instead of a hang, and the close below drops a lock taken here.
    const bool bFree = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd);
    return bFree;
}

TEST(LinkState, UnknownModeIsRefusedAndStaysStored) {
    SimulatedLink sim(CONNECT_USB);
    ReaderStatus status;
    // The mode 4 is refused, yet mode, port and rate are stored first, so they read back as 4, 7
    // and 9600.
    EXPECT_FALSE(sim.Link().Open(status, 4, 7, 9600, false));
    EXPECT_EQ(status.m_nCode, RS_BAD_CONNECT_MODE);
    EXPECT_EQ(sim.Link().m_nMode, 4);
    EXPECT_EQ(sim.Link().m_nPort, 7);
    EXPECT_EQ(sim.Link().m_nBitsPerSecond, 9600);

    // Cleared so that the code checked next can only come from Reopen, which works from the stored
    // mode and is refused the same way.
    status = {};
    EXPECT_FALSE(sim.Link().Reopen(status, true));
    EXPECT_EQ(status.m_nCode, RS_BAD_CONNECT_MODE);
    EXPECT_TRUE(sim.Reader().Commands().empty());
}

// A transport that does not open leaves the new mode stored and the open flag as it was.
TEST(LinkState, FailedTransportOpenKeepsModeAndOpenFlag) {
    for (const int nMode : {CONNECT_USB, CONNECT_VCOM}) {
        SCOPED_TRACE(ModeName(nMode));
        SimulatedLink sim(nMode);
        ASSERT_NO_FATAL_FAILURE(sim.OpenAndClear());
        if (nMode == CONNECT_USB) {
            sim.Adapter().UnplugFromBus();
        } else {
            // Reopen asks the mapper for the path again, so swapping the mapper after a good open
            // is enough to make the next one fail.
            sim.Link().SetPortPathMapper([](int, int) { return "/nonexistent/pellorin-tty"; });
        }
        ReaderStatus status;
        EXPECT_FALSE(sim.Link().Reopen(status, true));
        EXPECT_EQ(status.m_nCode,
                  nMode == CONNECT_USB ? RS_USB_OPEN_FAILED : RS_SERIAL_OPEN_FAILED);
        EXPECT_EQ(sim.Link().m_nMode, nMode);
        // Still true from OpenAndClear: the failed reopen did not clear it.
        EXPECT_TRUE(sim.Link().m_bOpen);
    }

    // The other half of the rule: this link was never opened, so after the failure its flag must
    // still be false, while mode, port and rate already hold the new values.
    SimulatedLink bare(CONNECT_USB);
    bare.Link().SetPortPathMapper([](int, int) { return "/nonexistent/pellorin-tty"; });
    ReaderStatus status;
    EXPECT_FALSE(bare.Link().OpenSerial(status, 5, 19200, true));
    EXPECT_EQ(status.m_nCode, RS_SERIAL_OPEN_FAILED);
    EXPECT_EQ(bare.Link().m_nMode, CONNECT_SERIAL);
    EXPECT_EQ(bare.Link().m_nPort, 5);
    EXPECT_EQ(bare.Link().m_nBitsPerSecond, 19200);
    EXPECT_FALSE(bare.Link().m_bOpen);
}

TEST(LinkState, UsbIdsComeFromTheSettings) {
    SimulatedLink sim(CONNECT_USB);
    // Plugged in under IDs the link does not look for by default, so the first open finds no
    // reader. SetUsbIds then takes effect at the next OpenUsb on the same link.
    sim.Adapter().PlugInto(sim.Bus(), "other-ids", 0x1234, 0x5678);
    ReaderStatus status;
    EXPECT_FALSE(sim.Link().OpenUsb(status, false));
    EXPECT_EQ(status.m_nCode, RS_USB_OPEN_FAILED);
    sim.Link().SetUsbIds(0x1234, 0x5678);
    EXPECT_TRUE(sim.Link().OpenUsb(status, false)) << "code " << status.m_nCode;
}

// Each open closes the other transport; the port mapper is asked with the mode being opened.
TEST(LinkState, SwitchingModesClosesTheOtherTransport) {
    SimulatedLink sim(CONNECT_SERIAL);
    // The fixture plugs the reader into the bus only in USB mode. Doing it here as well makes both
    // transports reachable from one link.
    sim.Adapter().PlugInto(sim.Bus());
    CReaderLink& link = sim.Link();
    ReaderStatus status;

    ASSERT_TRUE(link.OpenUsb(status, false));
    EXPECT_EQ(sim.Bus().OpenHandleCount(), 1);

    ASSERT_TRUE(link.OpenSerial(status, 3, 9600, false));
    EXPECT_EQ(sim.Bus().OpenHandleCount(), 0);
    EXPECT_FALSE(PortIsFree(sim.SlavePath()));

    ASSERT_TRUE(link.OpenVirtualCom(status, 4, false));
    EXPECT_EQ(link.m_nMode, CONNECT_VCOM);
    EXPECT_EQ(link.m_nPort, 4);
    EXPECT_EQ(link.m_nBitsPerSecond, 9600);  // the RS-232 rate is kept
    // The USB open adds no entry, since only the serial modes need a path.
    EXPECT_EQ(sim.MappedPorts(),
              (std::vector<std::pair<int, int>>{{CONNECT_SERIAL, 3}, {CONNECT_VCOM, 4}}));

    // Open stores the new mode before it opens; the serial port must still be closed.
    ASSERT_TRUE(link.Open(status, CONNECT_USB, 0, 0, false));
    // At this point the stored mode is already CONNECT_USB, so a close that chose its transport by
    // the stored mode would leave the terminal locked.
    EXPECT_TRUE(PortIsFree(sim.SlavePath()));
    EXPECT_EQ(sim.Bus().OpenHandleCount(), 1);
}

// The line as the other end of the pseudo-terminal sees it: 8N1 at the mode's bit rate.
TEST(LinkState, SerialLineSettingsFollowTheMode) {
    SimulatedLink sim(CONNECT_SERIAL);
    ReaderStatus status;
    for (const int nMode : {CONNECT_SERIAL, CONNECT_VCOM}) {
        SCOPED_TRACE(ModeName(nMode));
        ASSERT_TRUE(nMode == CONNECT_SERIAL ? sim.Link().OpenSerial(status, 3, 57600, false)
                                            : sim.Link().OpenVirtualCom(status, 3, false));
        // Line settings belong to the terminal, not to a descriptor, so a second descriptor reads
        // what the link has set.
        const int fd = ::open(sim.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        // An exclusive terminal refuses further opens except from a privileged process, so without
        // root the settings cannot be inspected this way.
        if (fd < 0 && errno == EBUSY) {
            GTEST_SKIP() << "the port is exclusive to the link (not running as root)";
        }
        ASSERT_GE(fd, 0);
        termios tio{};
        ASSERT_EQ(::tcgetattr(fd, &tio), 0);
        ::close(fd);
        // The serial mode uses the rate passed in, 57600; OpenVirtualCom takes no rate and the
        // line runs at 115200.
        EXPECT_EQ(::cfgetospeed(&tio), nMode == CONNECT_SERIAL ? B57600 : B115200);
        EXPECT_EQ(tio.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
        EXPECT_EQ(tio.c_cflag & (PARENB | CSTOPB), 0u);
        // With software flow control on, the bytes 0x11 and 0x13 would be taken as start and stop
        // signals instead of data.
        EXPECT_EQ(tio.c_iflag & (IXON | IXOFF), 0u);
    }
}

// Close leaves the open flag set; the next command fails at the transport and clears it.
TEST(LinkState, CloseKeepsTheOpenFlagUntilTheNextCommandFails) {
    for (const bool bForget : {true, false}) {
        for (const int nMode : {CONNECT_USB, CONNECT_VCOM}) {
            SCOPED_TRACE(testing::Message() << ModeName(nMode) << " forget " << bForget);
            SimulatedLink sim(nMode);
            ASSERT_NO_FATAL_FAILURE(sim.OpenAndClear());
            sim.Link().Close(bForget);
            // Forgetting resets the mode to CONNECT_NONE; otherwise the mode survives the close.
            EXPECT_EQ(sim.Link().m_nMode, bForget ? CONNECT_NONE : nMode);
            EXPECT_TRUE(sim.Link().m_bOpen);
            EXPECT_EQ(sim.Bus().OpenHandleCount(), 0);

            ReaderStatus status;
            // The flag is still set, so this command gets as far as the closed transport. The
            // failure clears the flag, and the second command is then turned away earlier, with
            // RS_NOT_INITIALIZED.
            EXPECT_FALSE(sim.Link().SendCommand(status, 40, 'I', nullptr, 0));
            EXPECT_EQ(status.m_nCode, RS_NOT_CONNECTED);
            EXPECT_FALSE(sim.Link().m_bOpen);
            EXPECT_FALSE(sim.Link().SendCommand(status, 40, 'I', nullptr, 0));
            EXPECT_EQ(status.m_nCode, RS_NOT_INITIALIZED);
            EXPECT_TRUE(sim.Reader().Commands().empty());
        }
    }
}

TEST(LinkState, MarkClosedWithoutReopen) {
    SimulatedLink sim(CONNECT_USB);
    ASSERT_NO_FATAL_FAILURE(sim.OpenAndClear());
    ReaderStatus status;
    // Succeeds without sending anything: with false as the second argument the link is only marked
    // closed, and its mode is kept.
    EXPECT_TRUE(sim.Link().MarkClosed(status, false));
    EXPECT_FALSE(sim.Link().m_bOpen);
    EXPECT_EQ(sim.Link().m_nMode, CONNECT_USB);
    EXPECT_TRUE(sim.Reader().Commands().empty());
}

TEST(LinkState, NoTransportInModeNone) {
    // The reader is on the bus, but the link has not been opened, so its mode is still none.
    SimulatedLink sim(CONNECT_USB);
    std::uint8_t buffer[16] = {};
    EXPECT_EQ(sim.Link().ReadBytes(250, buffer, sizeof buffer), 0);
    EXPECT_EQ(sim.Clock().NowMs(), 250);  // the wait is slept in every mode
    EXPECT_FALSE(sim.Link().WriteBytes(40, buffer, 1));
}

TEST(LinkState, ReadReaderInfoOfAnUnpluggedReaderGivesAnEmptyIdentity) {
    SimulatedLink sim(CONNECT_USB);
    ASSERT_NO_FATAL_FAILURE(sim.OpenAndClear());
    ReaderInfo info;
    ASSERT_TRUE(sim.Link().ReadReaderInfo(&info));
    EXPECT_EQ(info.m_nAppVersion, 310);
    EXPECT_FALSE(info.m_bPacketMode);

    sim.Adapter().UnplugFromBus();
    EXPECT_FALSE(sim.Link().ReadReaderInfo(&info));
    // The record still held version 310 from the first read; the failed read resets it whole, so
    // no stale identity remains.
    EXPECT_EQ(info, ReaderInfo{});
    EXPECT_FALSE(sim.Link().m_bOpen);
    // A null record is accepted on this failing path too.
    EXPECT_FALSE(sim.Link().ReadReaderInfo(nullptr));
}

}  // namespace
