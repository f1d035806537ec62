// SPDX-License-Identifier: MIT
// Waits that end when the reader is there, on the virtual clock: a reboot wait that ends once
// the rebooted reader is back on the bus and answers, one that runs in full while the reader is
// back but silent, and the wait for a reader before the first opening. Both look for the reader
// that the link opens: with the link bound to one reader, another with the same IDs on the hub
// counts for nothing.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/app/FailureDetail.h"
#include "core/engine/plan/Planner.h"
#include "core/engine/presence/ReaderWaits.h"
#include "integration/engine/EngineFixture.h"

using namespace enginetest;

namespace {

// The bus as a watch sees it: brought up to date with the reader before every look, as the
// kernel adds and removes a re-enumerating reader's node by itself.
class CServicedBus final : public IHidBackend {
public:
    CServicedBus(CSimHidBus& bus, CSimHidAdapter& adapter) : m_bus(bus), m_adapter(adapter) {}
    std::vector<HidDeviceEntry> Enumerate() override {
        m_adapter.Service();
        return m_bus.Enumerate();
    }
    Handle Open(const std::string& strPath) override { return m_bus.Open(strPath); }
    bool GetAttributes(Handle h, std::uint16_t& nVendorId, std::uint16_t& nProductId) override {
        return m_bus.GetAttributes(h, nVendorId, nProductId);
    }
    int WriteReport(Handle h, const std::uint8_t* pData, std::size_t nCount,
                    int nTimeoutMs) override {
        return m_bus.WriteReport(h, pData, nCount, nTimeoutMs);
    }
    int ReadReport(Handle h, std::uint8_t* pBuffer, std::size_t nCount, int nTimeoutMs) override {
        return m_bus.ReadReport(h, pBuffer, nCount, nTimeoutMs);
    }
    void Close(Handle h) override { m_bus.Close(h); }

private:
    CSimHidBus& m_bus;
    CSimHidAdapter& m_adapter;
};

class ReaderReturnTest : public EngineTest {
protected:
    ReaderReturnTest() {
        adapter.SetReplugAtOnce(false);
        adapter.SetUsbLocation(kPortPath, "SN1");
        adapter.PlugInto(bus);
        reader.Configure([](SimReaderConfig& c) { c.m_nRebootSilenceMs = kBootMs; });
        UseFile("app.adl", Firmware(".adl", "21000000050016"));
        // As an unbound link opens: the first device with the reader's IDs.
        settings.m_link.SetUsbNodeResolver([this] { return NodeWhere({}); });
    }

    // The node of the first device with the reader's IDs (and this port path when one is given)
    // on the bus as the kernel keeps it.
    std::string NodeWhere(const std::string& strPortPath) {
        for (const HidDeviceEntry& entry : serviced.Enumerate()) {
            if (entry.nVendorId == PELLORIN_USB_VENDOR_ID &&
                entry.nProductId == PELLORIN_USB_PRODUCT_ID &&
                (strPortPath.empty() || entry.strPortPath == strPortPath)) {
                return entry.strPath;
            }
        }
        return {};
    }
    // Another reader with the same IDs on the hub, first in the bus's order, and the link bound
    // to the reader under test by its port path (as --device does).
    void PlugAnotherReaderAndBindToOurs() {
        otherAdapter.SetUsbLocation("1-1.2", "SN2");
        adapter.UnplugFromBus();
        otherAdapter.PlugInto(bus, "other-reader");
        adapter.PlugInto(bus);
        settings.m_link.SetUsbNodeResolver([this] { return NodeWhere(kPortPath); });
    }

    // The expected time of the run from its plan, for a reader that boots in nBootMs.
    int PlannedMs(bool bFast, int nBootMs) {
        ReaderTimes times;
        times.nInstallConfirmMs = reader.Config().m_nInstallDelayMs;
        times.bFastReconnect = bFast;
        times.nBootMs = nBootMs;
        PlanReport report;
        PlanDownload(settings, cache / "pellorin/", times, true, report);
        reader.ClearRecords();
        return report.total.nExpectedMs;
    }

    // Runs the download; returns its virtual time.
    std::int64_t TimedRun(int& nCode) {
        const std::int64_t nStartMs = clock.NowMs();
        nCode = Run();
        return clock.NowMs() - nStartMs;
    }

    // Runs the download with the return watch: it must succeed in the time its plan gives for
    // a reader that boots in kBootMs, and the reopen with 'W' and the factory defaults follow
    // exactly as after the full wait. Returns the run's virtual time.
    std::int64_t ExpectTheWaitToEndWhenBack() {
        const int nPlannedMs = PlannedMs(true, kBootMs);
        job.m_pReturnWatch = watch.get();
        int nCode = -1;
        const std::int64_t nRunMs = TimedRun(nCode);
        EXPECT_EQ(nCode, RS_OK);
        EXPECT_EQ(LettersAfterConnect(), "123" + kReopenLetters + "JW");
        EXPECT_NEAR(nRunMs, nPlannedMs, kReturnPollMs);
        return nRunMs;
    }

    static constexpr int kBootMs = 4000;
    static constexpr const char* kPortPath = "1-1.1";
    CServicedBus serviced{bus, adapter};
    CSimReader otherReader{clock};
    CSimHidAdapter otherAdapter{otherReader};
    std::unique_ptr<IReaderReturnWatch> watch =
        MakeReturnWatch(settings.m_link, CONNECT_USB, 1, false);
};

TEST_F(ReaderReturnTest, TheRebootWaitEndsWhenTheReaderIsBackAndGoesOnAsAfterTheFullWait) {
    const std::int64_t nRunMs = ExpectTheWaitToEndWhenBack();
    EXPECT_LE(nRunMs, PlannedMs(false, kBootUnknown) - 15000);
}

TEST_F(ReaderReturnTest, AnotherReaderWithTheSameIdsDoesNotHideTheNamedReadersReturn) {
    PlugAnotherReaderAndBindToOurs();
    ExpectTheWaitToEndWhenBack();
    EXPECT_TRUE(otherReader.Commands().empty());
}

TEST_F(ReaderReturnTest, AReaderThatIsBackButSilentKeepsTheWaitGoing) {
    const int nFullMs = PlannedMs(false, kBootUnknown);
    job.m_pReturnWatch = watch.get();
    // Back on the bus after 4 s, but silent until the last tick of the 20 s wait (the first
    // report comes one tick, 200 ms, into it).
    std::int64_t nRebootSeenMs = -1;
    onPump = [&] {
        if (reader.RebootCount() == 0) {
            return;
        }
        if (nRebootSeenMs < 0) {
            nRebootSeenMs = clock.NowMs();
            reader.EditFaults([](SimFaults& f) { f.m_nSilentNext = kSimEvery; });
        } else if (clock.NowMs() - nRebootSeenMs >= 19800) {
            reader.EditFaults([](SimFaults& f) { f.m_nSilentNext = 0; });
        }
    };
    int nCode = -1;
    const std::int64_t nRunMs = TimedRun(nCode);
    EXPECT_EQ(nCode, RS_OK);
    EXPECT_GT(bus.OpenCount(CSimHidAdapter::kDefaultPath), 2);  // it was asked meanwhile
    EXPECT_NEAR(nRunMs, nFullMs, 5);
}

// After its reboot the reader answers with another reader ID, after the fixed reboot wait or
// when the wait ends with its return: it gets nothing after the identity query (no final 'W',
// no factory defaults), the run fails as not connected under the reader it began with, and the
// detail names both IDs. Outside a run the link takes whichever reader answers.
TEST_F(ReaderReturnTest, AReaderThatComesBackAsAnotherGetsNothingMoreAndTheRunFails) {
    const SimIdentity original = reader.Identity();
    for (const bool bFast : {false, true}) {
        SCOPED_TRACE(bFast ? "wait ends when the reader is back" : "fixed reboot wait");
        SimIdentity other = original;
        other.m_nSerialNumber = 42;
        reader.Configure([&](SimReaderConfig& c) {
            c.m_identity = original;
            c.m_identityAfterReboot = other;
            c.m_bIdentityAfterReboot = true;
        });
        reader.ClearRecords();
        job.m_pReturnWatch = bFast ? watch.get() : nullptr;
        onPump = [this] { adapter.Service(); };

        EXPECT_EQ(Run(), RS_NOT_CONNECTED);
        EXPECT_EQ(settings.m_nExitCode, RS_NOT_CONNECTED);
        EXPECT_EQ(view.strResult, "The file was not downloaded.");
        const std::string strAfter = LettersAfterConnect();
        ASSERT_GE(strAfter.size(), 7u);
        EXPECT_EQ(strAfter.substr(0, 3), "123");
        EXPECT_EQ(strAfter.substr(strAfter.size() - 4), "PPPI");
        EXPECT_EQ(strAfter.find_first_of("JW"), std::string::npos) << strAfter;
        // One identity query found the other reader; it was not asked again.
        EXPECT_EQ(std::count(strAfter.begin(), strAfter.end(), 'I'), 1) << strAfter;
        EXPECT_EQ(settings.m_readerInfo.m_nSerialNumber, original.m_nSerialNumber);
        EXPECT_EQ(FailureDetail(settings, job.FinalStatus()),
                  "pellorin: another reader answered after the reconnect: reader ID 0000000042 "
                  "instead of 1234567890; nothing more was sent to it");

        ReaderStatus status;
        EXPECT_TRUE(settings.m_link.Reopen(status, true));
        EXPECT_EQ(settings.m_link.m_readerInfo.m_nSerialNumber, 42);
        EXPECT_FALSE(settings.m_link.OtherReader().has_value());
        settings.m_link.Close(false);
    }
}

TEST_F(ReaderReturnTest, WaitForAReaderThatIsPluggedInAfterFiveSeconds) {
    adapter.UnplugFromBus();
    const auto fnPresent = ReaderPresenceCheck(settings.m_link, CONNECT_USB, 1, 0);
    std::vector<int> countdown;
    const std::int64_t nStartMs = clock.NowMs();
    const bool bThere = WaitForReader(clock, 60, fnPresent, [&](int nSecondsLeft) {
        countdown.push_back(nSecondsLeft);
        if (clock.NowMs() - nStartMs >= 5000) {
            adapter.PlugInto(bus);
        }
    });
    EXPECT_TRUE(bThere);
    EXPECT_EQ(countdown, (std::vector<int>{60, 59, 58, 57, 56, 55}));
    EXPECT_LE(clock.NowMs() - nStartMs, 5000 + kPresencePollMs);
    EXPECT_EQ(Run(), RS_OK);
}

TEST_F(ReaderReturnTest, TheWaitForTheNamedReaderGoesOnWhileAnotherReaderIsThere) {
    PlugAnotherReaderAndBindToOurs();
    adapter.UnplugFromBus();
    const auto fnPresent = ReaderPresenceCheck(settings.m_link, CONNECT_USB, 1, 0);
    const std::int64_t nStartMs = clock.NowMs();
    const bool bThere = WaitForReader(clock, 60, fnPresent, [&](int) {
        if (clock.NowMs() - nStartMs >= 5000) {
            adapter.PlugInto(bus);
        }
    });
    EXPECT_TRUE(bThere);
    EXPECT_GE(clock.NowMs() - nStartMs, 5000);
    EXPECT_EQ(Run(), RS_OK);
    EXPECT_TRUE(otherReader.Commands().empty());
}

TEST_F(ReaderReturnTest, WithoutAReaderTheWaitEndsAndTheOpeningFailsWithItsCode) {
    adapter.UnplugFromBus();
    const auto fnPresent = ReaderPresenceCheck(settings.m_link, CONNECT_USB, 1, 0);
    const std::int64_t nStartMs = clock.NowMs();
    int nCalls = 0;
    EXPECT_FALSE(WaitForReader(clock, 3, fnPresent, [&](int) { ++nCalls; }));
    EXPECT_EQ(clock.NowMs() - nStartMs, 3000);
    EXPECT_EQ(nCalls, 3);
    EXPECT_EQ(Run(), RS_USB_OPEN_FAILED);
}

}  // namespace
