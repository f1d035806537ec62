// SPDX-License-Identifier: MIT
// The terminal run's watch for a USB reader that leaves the bus during a wait, with the
// simulated reader on the simulated HID bus (the one piece of a terminal run that a
// pseudo-terminal cannot show).
#include <gtest/gtest.h>

#include "cli/process/UsbRemovalWatch.h"
#include "core/engine/job/CDownloadJob.h"
#include "core/transport/simhid/SimHidQueuePeer.h"
#include "sim/lib/SimHidAdapter.h"
#include "unit/engine/EngineTestSupport.h"

using namespace enginetest;

namespace {

class UsbRemovalWatchTest : public ::testing::Test {
protected:
    UsbRemovalWatchTest() {
        adapter.SetReplugAtOnce(false);  // a real reader stays away for a while
        adapter.PlugInto(bus);
        settings.m_bCommandLine = true;
        settings.m_nConnectMode = CONNECT_USB;
        view.onPump = [this] {
            adapter.Service();
            if (bWatch) {
                watch.Check();
            }
        };
    }

    VirtualClock clock;
    TempFolder files;
    CSimReader reader{clock};
    CSimHidBus bus{clock};
    CSimHidAdapter adapter{reader};
    LoaderSettings settings{bus, clock};
    RecordingView view;
    CDownloadJob job{settings, view, files / "cache/"};
    CUsbRemovalWatch watch{bus, settings.m_link, PELLORIN_USB_VENDOR_ID, PELLORIN_USB_PRODUCT_ID};
    bool bWatch = true;
};

// The M771040 plan waits 20, 90 and 20 s after the install without closing the link itself:
// the reader reboots meanwhile, and only the watch tells the reconnect step to reopen.
TEST_F(UsbRemovalWatchTest, RebootDuringFixedWaitsLeadsToAReopen) {
    for (const bool bWithWatch : {true, false}) {
        bWatch = bWithWatch;
        reader.ClearRecords();
        WriteFile(files / "M771040a.dl", Firmware(".dl", "30000100050016"));
        settings.m_strFilePath = files / "M771040a.dl";
        settings.m_strFileName = "M771040a.dl";
        job.OnStartDownload();
        if (bWithWatch) {
            EXPECT_EQ(job.FinalStatus().m_nCode, RS_OK);
            const std::string strLetters = reader.CommandLetters();
            EXPECT_EQ(strLetters.substr(strLetters.size() - 8), "\x05PPPIWJW");
        } else {
            // The factory-default command goes to the handle of the device that left.
            EXPECT_EQ(job.FinalStatus().m_nCode, RS_NOT_CONNECTED);
        }
    }
}

TEST_F(UsbRemovalWatchTest, LooksOnlyWhileAWaitRuns) {
    ReaderStatus status;
    ASSERT_TRUE(settings.m_link.Open(status, CONNECT_USB, 0, 0, false));
    adapter.UnplugFromBus();
    watch.Check();  // not waiting: the link is left alone
    EXPECT_TRUE(settings.m_link.m_bOpen);

    settings.m_link.m_bWaiting = true;
    watch.Check();
    EXPECT_FALSE(settings.m_link.m_bOpen);
}

// Another reader on the bus, or this one back under a new node, does not hide that the device
// the link holds has gone.
TEST_F(UsbRemovalWatchTest, WatchesTheDeviceTheLinkHoldsNotAnyReader) {
    CSimHidQueuePeer otherReader{clock};
    bus.Plug(PELLORIN_USB_VENDOR_ID, PELLORIN_USB_PRODUCT_ID, "other-reader", &otherReader);
    ReaderStatus status;
    ASSERT_TRUE(settings.m_link.Open(status, CONNECT_USB, 0, 0, false));
    ASSERT_EQ(settings.m_link.OpenUsbNode(), CSimHidAdapter::kDefaultPath);
    settings.m_link.m_bWaiting = true;

    watch.Check();
    EXPECT_TRUE(settings.m_link.m_bOpen);
    adapter.UnplugFromBus();
    adapter.PlugInto(bus, "sim-reader-new-node");
    clock.Advance(CUsbRemovalWatch::kDefaultIntervalMs);
    watch.Check();
    EXPECT_FALSE(settings.m_link.m_bOpen);
}

}  // namespace
