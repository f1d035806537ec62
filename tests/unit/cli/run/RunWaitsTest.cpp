// SPDX-License-Identifier: MIT
// --wait with --device on USB: readers named by their port path or node that are plugged in
// after the run started are waited for; a keyboard named by mistake, a reader named twice and a
// wait that runs out end as the choice without a wait does. The simulated bus stands in for the
// system, on the virtual clock.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/run/RunWaits.h"
#include "core/base/ConnectMode.h"
#include "core/engine/presence/ReaderWaits.h"
#include "core/transport/simhid/SimHidBus.h"
#include "core/transport/simhid/SimHidQueuePeer.h"
#include "devices/HidBackendDirectory.h"

namespace {

constexpr std::uint16_t kVid = PELLORIN_USB_VENDOR_ID;
constexpr std::uint16_t kPid = PELLORIN_USB_PRODUCT_ID;

TEST(ChooseReadersWithin, WaitsForTheNamedReadersOnlyWhileTheyMayStillCome) {
    struct Case {
        std::vector<std::string> named;
        bool bAll;
        bool bChosen;
        std::int64_t nWaitedMs;  // -1: answered at once
    };
    // Plugged in when the countdown shows 15 s left, found at the next look.
    constexpr std::int64_t kFoundMs = 5000 + kPresencePollMs;
    const Case cases[] = {
        {{"1-1.4"}, false, true, kFoundMs},             // plugged in at its port path
        {{"/dev/hidraw7"}, false, true, kFoundMs},      // its node appears
        {{"1-1.9"}, false, false, 20000},               // never comes: the whole wait
        {{"/dev/hidraw0"}, false, false, -1},           // a keyboard: refused at once
        {{"1-1.2", "1-1.4"}, false, true, kFoundMs},    // the one missing of several
        {{"1-1.4", "/dev/hidraw0"}, false, false, -1},  // ... and a keyboard: at once
        {{"1-1.4", "1-1.9"}, false, false, 20000},      // one of them never comes
        {{"1-1.2", "/dev/hidraw3"}, false, false, -1},  // one reader named twice
        {{}, true, true, -1},  // --all takes those there (the other reader)
    };
    for (const Case& c : cases) {
        VirtualClock clock;
        CSimHidQueuePeer peer{clock};
        CSimHidBus bus{clock};
        CHidBackendDirectory directory(bus);
        auto plug = [&](std::uint16_t nVid, std::uint16_t nPid, const std::string& strNode,
                        const std::string& strPortPath) {
            bus.Plug(HidDeviceEntry{nVid, nPid, strNode, strPortPath, ""}, &peer);
        };
        plug(0x046d, 0xc31c, "/dev/hidraw0", "1-3");  // a keyboard
        plug(kVid, kPid, "/dev/hidraw3", "1-1.2");    // another reader
        ReaderChoiceRequest request;
        request.nMode = CONNECT_USB;
        request.nVendorId = kVid;
        request.nProductId = kPid;
        request.named = c.named;
        request.bAll = c.bAll;

        const std::int64_t nStartMs = clock.NowMs();
        std::int64_t nWaitedMs = -1;
        std::vector<ReaderDevice> chosen;
        std::string strError;
        const bool bChosen = ChooseReadersWithin(
            directory, request, clock, 20,
            [&](int) {
                nWaitedMs = clock.NowMs() - nStartMs;
                if (nWaitedMs >= 5000 && !bus.IsPlugged("/dev/hidraw7")) {
                    plug(kVid, kPid, "/dev/hidraw7", "1-1.4");
                }
            },
            chosen, strError);

        const std::string strCase = c.named.empty() ? "--all" : c.named.front();
        EXPECT_EQ(bChosen, c.bChosen) << strCase << ": " << strError;
        if (c.nWaitedMs < 0) {
            EXPECT_EQ(nWaitedMs, -1) << strCase;
            EXPECT_EQ(clock.NowMs(), nStartMs) << strCase;
        } else {
            EXPECT_EQ(clock.NowMs() - nStartMs, c.nWaitedMs) << strCase;
        }
        if (bChosen && !c.bAll) {
            ASSERT_EQ(chosen.size(), c.named.size()) << strCase;
            EXPECT_EQ(chosen.back().strNode, "/dev/hidraw7") << strCase;
            EXPECT_EQ(chosen.back().strPortPath, "1-1.4") << strCase;
        }
        if (!bChosen) {
            EXPECT_FALSE(strError.empty()) << strCase;
        }
    }
}

// --list --wait[-count]: the readers of both modes are listed once enough are there; a wait
// that runs out gives what is there.
TEST(ListReadersWithin, ListsOnceEnoughReadersAreThere) {
    struct Case {
        std::size_t nWanted;
        int nSeconds;
        std::size_t nListed;
        std::int64_t nWaitedMs;
    };
    constexpr std::int64_t kFoundMs = 5000 + kPresencePollMs;
    const Case cases[] = {
        {1, 20, 1, 0},         // one is there: at once
        {2, 20, 2, kFoundMs},  // the second comes after 5 s
        {3, 20, 2, 20000},     // a third never does: the whole wait
        {2, 0, 1, 0},          // no wait asked for: what is there
    };
    for (const Case& c : cases) {
        VirtualClock clock;
        CSimHidQueuePeer peer{clock};
        CSimHidBus bus{clock};
        CHidBackendDirectory directory(bus);
        bus.Plug(HidDeviceEntry{0x046d, 0xc31c, "/dev/hidraw0", "1-3", ""}, &peer);  // a keyboard
        bus.Plug(HidDeviceEntry{kVid, kPid, "/dev/hidraw3", "1-1.2", "A"}, &peer);
        const std::vector<ReaderDevice> listed = ListReadersWithin(
            directory, {CONNECT_USB, CONNECT_VCOM}, kVid, kPid, c.nWanted, clock, c.nSeconds,
            [&](int) {
                if (clock.NowMs() >= 5000 && !bus.IsPlugged("/dev/hidraw7")) {
                    bus.Plug(HidDeviceEntry{kVid, kPid, "/dev/hidraw7", "1-1.1", "B"}, &peer);
                }
            });
        ASSERT_EQ(listed.size(), c.nListed) << c.nWanted;
        EXPECT_EQ(clock.NowMs(), c.nWaitedMs) << c.nWanted;
        if (c.nListed == 2) {
            // In port order, whatever the order they came in.
            EXPECT_EQ(listed[0].strSerial, "B");
            EXPECT_EQ(listed[1].strSerial, "A");
        }
    }
}

}  // namespace
