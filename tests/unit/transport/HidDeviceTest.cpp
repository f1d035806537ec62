// SPDX-License-Identifier: MIT
// CHidDevice on the simulated HID bus, with queueing peers as the devices.
#include <gtest/gtest.h>

#include <cerrno>
#include <numeric>
#include <vector>

#include "core/base/Clock.h"
#include "core/transport/CHidDevice.h"
#include "core/transport/simhid/SimHidBus.h"
#include "core/transport/simhid/SimHidQueuePeer.h"

namespace {

constexpr std::uint16_t kVid = 0x1234;
constexpr std::uint16_t kPid = 0x0042;

std::vector<std::uint8_t> Counting(int nCount, std::uint8_t nFirst = 0) {
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(nCount));
    std::iota(bytes.begin(), bytes.end(), nFirst);
    return bytes;
}

class HidDeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        bus.Plug(kVid, 0x0001, "/dev/hidraw0", &other);  // same vendor, other product
        bus.Plug(kVid, kPid, "/dev/hidraw1", &reader);
    }

    // Queues one input report whose data bytes are nFirst, nFirst + 1, ...
    void QueueReport(std::uint8_t nFirst, std::int64_t nDueMs = 0) {
        const auto data = Counting(64, nFirst);
        reader.QueueInput(data.data(), data.size(), nDueMs);
    }

    std::vector<std::uint8_t> ReadSome(int nCapacity, int nTimeoutMs = 100) {
        std::vector<std::uint8_t> buf(static_cast<std::size_t>(nCapacity));
        const int n = device.ReadBytes(nTimeoutMs, buf.data(), nCapacity);
        buf.resize(static_cast<std::size_t>(n));
        return buf;
    }

    VirtualClock clock;
    CSimHidBus bus{clock};
    CSimHidQueuePeer other{clock};
    CSimHidQueuePeer reader{clock};
    HidInputReportStore store;
    CHidDevice device{bus, store};
};

TEST_F(HidDeviceTest, OpenTriesOnlyTheReadersDevicesAndKeepsTheFirstMatch) {
    ASSERT_TRUE(device.Open(kVid, kPid));
    EXPECT_TRUE(device.IsOpen());
    EXPECT_EQ(bus.OpenCount("/dev/hidraw0"), 0);  // another product: never opened
    EXPECT_EQ(bus.OpenHandleCount("/dev/hidraw0"), 0);
    EXPECT_EQ(bus.OpenHandleCount("/dev/hidraw1"), 1);

    // A third device with the same IDs later in the order loses to the first match.
    CSimHidQueuePeer twin{clock};
    bus.Plug(kVid, kPid, "/dev/hidraw2", &twin);
    ASSERT_TRUE(device.Open(kVid, kPid));
    EXPECT_EQ(bus.OpenCount("/dev/hidraw2"), 0);
    EXPECT_EQ(bus.OpenHandleCount(), 1);  // reopening closed the old handle

    const std::uint8_t cmd[] = {1, 2, 3};
    ASSERT_TRUE(device.WriteBytes(40, cmd, 3));
    EXPECT_EQ(reader.OutputReports().size(), 1u);
    EXPECT_TRUE(other.OutputReports().empty());
    EXPECT_TRUE(twin.OutputReports().empty());

    device.Close();
    EXPECT_FALSE(device.IsOpen());
    EXPECT_EQ(bus.OpenHandleCount(), 0);
}

TEST_F(HidDeviceTest, NoMatchingDeviceLeavesItClosedAndTransfersFailAtOnce) {
    EXPECT_FALSE(device.Open(kVid, 0x9999));
    EXPECT_FALSE(device.IsOpen());
    EXPECT_EQ(bus.OpenHandleCount(), 0);
    EXPECT_EQ(device.LastOpenErrno(), 0);

    std::uint8_t report[65] = {};
    EXPECT_EQ(device.WriteReport(40, report, 65), 0);
    EXPECT_EQ(device.ReadReport(500, report, 65), 0);
    EXPECT_FALSE(device.WriteBytes(40, report, 9));
    EXPECT_TRUE(ReadSome(255, 500).empty());
    EXPECT_EQ(clock.NowMs(), 0);
}

// Only a refusal by a device with the reader's IDs counts: a root-only keyboard beside an
// unplugged reader is no permission problem.
TEST_F(HidDeviceTest, RefusedOpenIsRememberedOnlyForTheReadersDevice) {
    struct Case {
        const char* szName;
        const char* szRefused;
        bool bReaderPlugged;
        int nErrno;
    };
    const Case cases[] = {
        {"reader refused", "/dev/hidraw1", true, EACCES},
        {"other device refused, reader absent", "/dev/hidraw0", false, 0},
        {"other device refused, reader present", "/dev/hidraw0", true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.szName);
        if (!c.bReaderPlugged) {
            bus.Unplug("/dev/hidraw1");
        }
        bus.SetOpenRefused(c.szRefused, true);
        EXPECT_EQ(device.Open(kVid, kPid), c.bReaderPlugged && c.nErrno == 0);
        EXPECT_EQ(device.LastOpenErrno(), c.nErrno);
        device.Close();
        bus.SetOpenRefused(c.szRefused, false);
        bus.Plug(kVid, kPid, "/dev/hidraw1", &reader);
    }
    EXPECT_EQ(bus.OpenCount("/dev/hidraw0"), 0);
    EXPECT_TRUE(device.Open(kVid, kPid));
    EXPECT_EQ(device.LastOpenErrno(), 0);
}

TEST_F(HidDeviceTest, WriteBytesCutsReportsAndKeepsTheStaleTail) {
    ASSERT_TRUE(device.Open(kVid, kPid));
    const auto nine = Counting(9, 1);
    ASSERT_TRUE(device.WriteBytes(40, nine.data(), 9));
    ASSERT_EQ(reader.OutputReports().size(), 1u);
    std::vector<std::uint8_t> expected(65, 0);
    std::copy(nine.begin(), nine.end(), expected.begin() + 1);
    EXPECT_EQ(reader.OutputReports()[0], expected);

    reader.ClearOutput();
    const auto hundred = Counting(100, 100);
    ASSERT_TRUE(device.WriteBytes(40, hundred.data(), 100));
    ASSERT_EQ(reader.OutputReports().size(), 2u);
    const auto& first = reader.OutputReports()[0];
    const auto& second = reader.OutputReports()[1];
    ASSERT_EQ(first.size(), 65u);
    ASSERT_EQ(second.size(), 65u);
    EXPECT_EQ(first[0], 0);
    EXPECT_TRUE(std::equal(first.begin() + 1, first.end(), hundred.begin()));
    EXPECT_EQ(second[0], 0);
    // Bytes 64-99 in report bytes 1-36, then bytes 36-63 of the first piece.
    EXPECT_TRUE(std::equal(second.begin() + 1, second.begin() + 37, hundred.begin() + 64));
    EXPECT_TRUE(std::equal(second.begin() + 37, second.end(), hundred.begin() + 36));

    reader.ClearOutput();
    EXPECT_TRUE(device.WriteBytes(40, nullptr, 0));  // nothing to send is success
    const auto exact = Counting(128);
    EXPECT_TRUE(device.WriteBytes(40, exact.data(), 128));
    EXPECT_EQ(reader.OutputReports().size(), 2u);
}

TEST_F(HidDeviceTest, ReadBytesHandsOutReportsInPiecesAcrossCloseAndOpen) {
    ASSERT_TRUE(device.Open(kVid, kPid));
    QueueReport(0);
    QueueReport(64);
    QueueReport(128);

    EXPECT_EQ(ReadSome(255), Counting(64, 0));  // at most one report per call

    EXPECT_EQ(ReadSome(10), Counting(10, 64));
    EXPECT_EQ(reader.PendingInputCount(), 1u);
    EXPECT_EQ(ReadSome(50), Counting(50, 74));
    // The store outlives the device: the last 4 bytes come after a reopen, before a new report.
    device.Close();
    ASSERT_TRUE(device.Open(kVid, kPid));
    EXPECT_EQ(ReadSome(255), Counting(4, 124));
    EXPECT_EQ(reader.PendingInputCount(), 1u);
    EXPECT_EQ(ReadSome(255), Counting(64, 128));
    EXPECT_EQ(clock.NowMs(), 0);
}

TEST_F(HidDeviceTest, ReadWaitsOnTheBusClockUpToItsLimit) {
    ASSERT_TRUE(device.Open(kVid, kPid));
    EXPECT_TRUE(ReadSome(255, 500).empty());  // nothing pending: the whole limit passes
    EXPECT_EQ(clock.NowMs(), 500);

    QueueReport(0, 800);  // due 300 ms from now
    EXPECT_EQ(ReadSome(255, 500).size(), 64u);
    EXPECT_EQ(clock.NowMs(), 800);  // the clock went straight to the report

    QueueReport(0, 1500);  // due 700 ms from now, beyond the limit
    EXPECT_TRUE(ReadSome(255, 500).empty());
    EXPECT_EQ(clock.NowMs(), 1300);
    EXPECT_EQ(ReadSome(255, 500).size(), 64u);
    EXPECT_EQ(clock.NowMs(), 1500);

    EXPECT_TRUE(ReadSome(255, 0).empty());  // a zero limit only looks
    EXPECT_EQ(clock.NowMs(), 1500);
}

TEST_F(HidDeviceTest, UnplugWhileOpenFailsTransfersUntilReopened) {
    ASSERT_TRUE(device.Open(kVid, kPid));
    QueueReport(0);
    ASSERT_TRUE(bus.Unplug("/dev/hidraw1"));

    EXPECT_TRUE(device.IsOpen());  // stays open in the object until Close or Open
    const auto bytes = Counting(9);
    EXPECT_FALSE(device.WriteBytes(40, bytes.data(), 9));
    EXPECT_TRUE(ReadSome(255, 500).empty());
    EXPECT_TRUE(reader.OutputReports().empty());
    EXPECT_EQ(bus.Enumerate().size(), 1u);
    EXPECT_FALSE(device.Open(kVid, kPid));
    EXPECT_EQ(bus.OpenHandleCount(), 0);  // the dead handle was released

    bus.Plug(kVid, kPid, "/dev/hidraw1", &reader);
    ASSERT_TRUE(device.Open(kVid, kPid));
    EXPECT_EQ(ReadSome(255).size(), 64u);
}

}  // namespace
