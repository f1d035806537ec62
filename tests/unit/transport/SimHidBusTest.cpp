// SPDX-License-Identifier: MIT
// The simulated HID bus itself: what its users (the simulated reader, the link and device-change
// tests) rely on beyond CHidDevice's view of it.
#include "core/transport/simhid/SimHidBus.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "core/base/Clock.h"
#include "core/transport/simhid/SimHidQueuePeer.h"

namespace {

// A device that pulls its own plug while the host waits for a report, as a reader does when
// it reboots in the middle of a transfer.
class UnpluggingPeer final : public ISimHidPeer {
public:
    UnpluggingPeer(CSimHidBus& bus, std::string strPath) : m_bus(bus), m_strPath(strPath) {}
    void OnOutputReport(const std::uint8_t*, std::size_t) override { m_bus.Unplug(m_strPath); }
    bool TakeInputReport(std::uint8_t*, std::size_t) override {
        m_bus.Unplug(m_strPath);
        return false;
    }
    std::int64_t NextInputDueMs() const override { return 10; }

private:
    CSimHidBus& m_bus;
    std::string m_strPath;
};

// Claims a report is due now but never hands one out.
class StallingPeer final : public ISimHidPeer {
public:
    explicit StallingPeer(const IClock& clock) : m_clock(clock) {}
    void OnOutputReport(const std::uint8_t*, std::size_t) override {}
    bool TakeInputReport(std::uint8_t*, std::size_t) override { return false; }
    std::int64_t NextInputDueMs() const override { return m_clock.NowMs(); }

private:
    const IClock& m_clock;
};

TEST(SimHidBus, EnumeratesInPlugOrderAndTellsTheListener) {
    VirtualClock clock;
    CSimHidBus bus{clock};
    CSimHidQueuePeer a{clock};
    CSimHidQueuePeer b{clock};
    std::vector<std::string> events;
    bus.SetChangeListener([&](const HidDeviceEntry& entry, bool bArrived) {
        events.push_back((bArrived ? "+" : "-") + entry.strPath);
    });
    bus.Plug(1, 2, "/b", &b);
    bus.Plug(3, 4, "/a", &a);
    bus.Plug(5, 6, "/b", &b);  // re-plugging a path moves it to the end with its new IDs

    const auto entries = bus.Enumerate();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].strPath, "/a");
    EXPECT_EQ(entries[1].strPath, "/b");
    EXPECT_EQ(entries[1].nVendorId, 5);
    EXPECT_EQ(entries[1].nProductId, 6);
    EXPECT_FALSE(bus.Unplug("/none"));
    EXPECT_EQ(events, (std::vector<std::string>{"+/b", "+/a", "-/b", "+/b"}));
}

TEST(SimHidBus, OpenFailuresSetErrno) {
    VirtualClock clock;
    CSimHidBus bus{clock};
    CSimHidQueuePeer peer{clock};
    errno = 0;
    EXPECT_EQ(bus.Open("/missing"), nullptr);
    EXPECT_EQ(errno, ENOENT);

    bus.SetOpenRefused("/dev/hidraw0", true);
    bus.Plug(1, 2, "/dev/hidraw0", &peer);
    EXPECT_EQ(bus.Open("/dev/hidraw0"), nullptr);
    EXPECT_EQ(errno, EACCES);
    EXPECT_EQ(bus.OpenCount("/dev/hidraw0"), 0);
}

TEST(SimHidBus, OldHandlesStayDeadAfterReplug) {
    VirtualClock clock;
    CSimHidBus bus{clock};
    CSimHidQueuePeer peer{clock};
    bus.Plug(1, 2, "/dev/hidraw0", &peer);
    IHidBackend::Handle h = bus.Open("/dev/hidraw0");
    ASSERT_NE(h, nullptr);
    bus.Unplug("/dev/hidraw0");
    bus.Plug(1, 2, "/dev/hidraw0", &peer);

    std::uint16_t vid = 0;
    std::uint16_t pid = 0;
    std::uint8_t report[65] = {};
    EXPECT_FALSE(bus.GetAttributes(h, vid, pid));
    EXPECT_EQ(bus.WriteReport(h, report, 65, 40), 0);
    EXPECT_TRUE(peer.OutputReports().empty());
    bus.Close(h);
    bus.Close(h);  // closing twice, or an unknown handle, is harmless
    EXPECT_EQ(bus.OpenHandleCount(), 0);
}

TEST(SimHidBus, PeerMayUnplugItselfDuringATransfer) {
    VirtualClock clock;
    CSimHidBus bus{clock};
    UnpluggingPeer peer{bus, "/dev/hidraw0"};
    std::uint8_t report[65] = {};

    bus.Plug(1, 2, "/dev/hidraw0", &peer);
    IHidBackend::Handle h = bus.Open("/dev/hidraw0");
    EXPECT_EQ(bus.ReadReport(h, report, 65, 500), 0);
    EXPECT_FALSE(bus.IsPlugged("/dev/hidraw0"));
    EXPECT_EQ(clock.NowMs(), 0);  // the read ended with the device, not by its limit
    bus.Close(h);

    bus.Plug(1, 2, "/dev/hidraw0", &peer);
    h = bus.Open("/dev/hidraw0");
    EXPECT_EQ(bus.WriteReport(h, report, 65, 40), 65);  // the peer took it, then left
    EXPECT_EQ(bus.WriteReport(h, report, 65, 40), 0);
    bus.Close(h);
}

TEST(SimHidBus, ReadEndsByItsLimitEvenWhenThePeerStalls) {
    VirtualClock clock;
    CSimHidBus bus{clock};
    StallingPeer peer{clock};
    bus.Plug(1, 2, "/dev/hidraw0", &peer);
    IHidBackend::Handle h = bus.Open("/dev/hidraw0");
    std::uint8_t report[65] = {};
    EXPECT_EQ(bus.ReadReport(h, report, 65, 50), 0);
    EXPECT_EQ(clock.NowMs(), 50);
    bus.Close(h);
}

TEST(SimHidBus, ShortReadBufferGetsTheStartOfTheReport) {
    VirtualClock clock;
    CSimHidBus bus{clock};
    CSimHidQueuePeer peer{clock};
    bus.Plug(1, 2, "/dev/hidraw0", &peer);
    const std::uint8_t data[] = {7, 8, 9};
    peer.QueueInput(data, sizeof data);
    IHidBackend::Handle h = bus.Open("/dev/hidraw0");
    std::uint8_t report[3] = {0xee, 0xee, 0xee};
    EXPECT_EQ(bus.ReadReport(h, report, sizeof report, 0), 3);
    EXPECT_EQ(report[0], 0);  // report ID
    EXPECT_EQ(report[1], 7);
    EXPECT_EQ(report[2], 8);
    bus.Close(h);
}

}  // namespace
