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

// The reader leaves the bus while it installs and is back before the install wait is over, under
// its old node or a new one: the wait runs its course on the link the watch marked closed, and
// the reconnect step opens the reader anew and sets its factory defaults.
TEST_F(UsbRemovalWatchTest, ReaderThatLeavesAndReturnsDuringTheInstallIsReopenedAfterTheWait) {
    reader.Configure([](SimReaderConfig& r) { r.m_nInstallDelayMs = kSimNever; });
    WriteFile(files / "app.adl", Firmware(".adl", "21000000050016"));
    settings.m_strFilePath = files / "app.adl";
    settings.m_strFileName = "app.adl";
    for (const char* szNode : {CSimHidAdapter::kDefaultPath, "sim-reader-new-node"}) {
        SCOPED_TRACE(szNode);
        reader.ClearRecords();
        adapter.PlugInto(bus);
        std::int64_t nLeftAtMs = -1;
        view.onPump = [&] {
            const bool bInstalling =
                !view.stepTexts.empty() &&
                view.stepTexts.back() == "Waiting for the firmware file to be installed...";
            if (bInstalling && nLeftAtMs < 0) {
                nLeftAtMs = clock.NowMs();
                adapter.UnplugFromBus();
            } else if (bInstalling && !adapter.IsPlugged() && clock.NowMs() - nLeftAtMs >= 5000) {
                adapter.PlugInto(bus, szNode);
            }
            adapter.Service();
            watch.Check();
        };
        job.OnStartDownload();

        EXPECT_GE(nLeftAtMs, 0);
        EXPECT_EQ(job.FinalStatus().m_nCode, RS_OK);
        EXPECT_EQ(view.strResult, "The file was successfully downloaded.");
        const std::string strLetters = reader.CommandLetters();
        ASSERT_GE(strLetters.size(), 8u);
        EXPECT_EQ(strLetters.substr(strLetters.size() - 8), "\x05PPPIWJW");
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
