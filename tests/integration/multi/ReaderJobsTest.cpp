// SPDX-License-Identifier: MIT
// Several readers with the same USB IDs on one simulated bus, each with its own virtual clock,
// downloaded into (or planned for) at once by the parallel runner.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "cli/multi/ReaderJobs.h"
#include "core/base/Catalogue.h"
#include "core/base/ConnectMode.h"
#include "core/base/StatusCodes.h"
#include "core/transport/simhid/SimHidBus.h"
#include "devices/HidBackendDirectory.h"
#include "sim/lib/SimHidAdapter.h"
#include "sim/lib/SimReader.h"
#include "unit/engine/EngineTestSupport.h"

namespace {

using enginetest::Bytes;
using enginetest::Firmware;
using enginetest::TempFolder;
using enginetest::ZipBuilder;

constexpr std::size_t kReaders = 3;

struct RecordingEvents : IReaderEvents {
    void OnReaderEvent(std::size_t nIndex, ReaderEvent event, const ReaderRow& row) override {
        std::lock_guard lock(mutex);
        events.push_back({nIndex, event, row});
    }
    struct Entry {
        std::size_t nIndex;
        ReaderEvent event;
        ReaderRow row;
    };
    std::mutex mutex;
    std::vector<Entry> events;
};

// One simulated reader: its clock, the reader, and its place on the bus.
struct SimSlot {
    explicit SimSlot(std::int64_t nSerial) : reader(clock) {
        reader.Configure(
            [nSerial](SimReaderConfig& config) { config.m_identity.m_nSerialNumber = nSerial; });
    }
    VirtualClock clock;
    CSimReader reader;
    CSimHidAdapter adapter{reader};
};

class ReaderJobsTest : public ::testing::Test {
protected:
    ReaderJobsTest() {
        SetCurrentLanguage(Language::English);
        for (std::size_t i = 0; i < kReaders; ++i) {
            slots[i] = std::make_unique<SimSlot>(1000000001 + static_cast<std::int64_t>(i));
            slots[i]->adapter.SetUsbLocation("1-1." + std::to_string(i + 1),
                                             "SN" + std::to_string(i + 1));
            slots[i]->adapter.PlugInto(bus, "/dev/hidraw" + std::to_string(i + 1));
        }
        // The package: firmware (install, reboot, reconnect) and then a plain file.
        ZipBuilder zip(files / "update.zip");
        zip.Add("app.adl", firmware);
        zip.Add("notes.txt", notes);
        zip.Write();
    }

    // Every reader of the bus, each job on its reader's own clock, all with the package.
    ReaderJobsSetup JobsSetup() {
        ReaderJobsSetup setup;
        setup.readers =
            directory.List(CONNECT_USB, PELLORIN_USB_VENDOR_ID, PELLORIN_USB_PRODUCT_ID);
        EXPECT_EQ(setup.readers.size(), kReaders);
        setup.pDirectory = &directory;
        setup.pHidBackend = &bus;
        setup.fnClock = [this](std::size_t nIndex) -> IClock& { return slots[nIndex]->clock; };
        setup.fnPrepare = [this](LoaderSettings& settings) {
            settings.m_bCommandLine = true;
            settings.m_nConnectMode = CONNECT_USB;
            settings.m_bSetFactoryDefs = true;
            settings.m_strFilePath = files / "update.zip";
            settings.m_strFileName = "update.zip";
            settings.m_bSkipCurrent = bSkipCurrent;
        };
        setup.strTempFolder = cache / "pellorin/";
        return setup;
    }
    std::vector<ReaderOutcome> Run() { return RunReaderJobs(JobsSetup(), events); }

    // Each reader got the firmware once and the plain file once, and nothing else.
    void ExpectPackageReceived(std::size_t nIndex) {
        const std::vector<SimFileRecord> received = slots[nIndex]->reader.Files();
        ASSERT_EQ(received.size(), 2u) << "reader " << nIndex;
        EXPECT_EQ(received[0].m_data, firmware) << "reader " << nIndex;
        EXPECT_EQ(received[1].m_strName, "notes.txt") << "reader " << nIndex;
        EXPECT_EQ(received[1].m_data, notes) << "reader " << nIndex;
    }

    const std::vector<std::uint8_t> firmware = Firmware(".adl", "21000000050016", 2000);
    const std::vector<std::uint8_t> notes = Bytes("rack update notes");
    TempFolder files;
    TempFolder cache;
    VirtualClock busClock;
    CSimHidBus bus{busClock};
    CHidBackendDirectory directory{bus};
    std::array<std::unique_ptr<SimSlot>, kReaders> slots;
    RecordingEvents events;
    bool bSkipCurrent = false;
};

TEST_F(ReaderJobsTest, EachReaderGetsItsFilesOnceAlsoWhenOneComesBackUnderANewNode) {
    // The second reader reboots after its firmware and returns as another hidraw node.
    slots[1]->adapter.SetPathAfterReboot("/dev/hidraw9");

    const std::vector<ReaderOutcome> outcomes = Run();

    ASSERT_EQ(outcomes.size(), kReaders);
    for (std::size_t i = 0; i < kReaders; ++i) {
        EXPECT_EQ(outcomes[i].nCode, RS_OK) << outcomes[i].strMessage;
        // The identity each job reports is its own reader's: nothing swapped.
        EXPECT_EQ(outcomes[i].nReaderId, 1000000001 + static_cast<std::int64_t>(i));
        EXPECT_EQ(outcomes[i].device.strPortPath, "1-1." + std::to_string(i + 1));
        EXPECT_EQ(outcomes[i].strMessage, "The .zip file was successfully downloaded.");
        ExpectPackageReceived(i);
    }
    EXPECT_EQ(ReadersExitCode(outcomes), RS_OK);
    // Each row named the phases of its package as they came: the board counts its readers by
    // them.
    for (std::size_t i = 0; i < kReaders; ++i) {
        std::vector<std::string> stages;
        for (const RecordingEvents::Entry& entry : events.events) {
            if (entry.nIndex == i && entry.event == ReaderEvent::Stage) {
                stages.push_back(entry.row.strStage);
            }
        }
        EXPECT_EQ(stages, (std::vector<std::string>{"sending", "installing", "rebooting",
                                                    "reconnecting", "sending", "storing"}))
            << "reader " << i;
    }
    // The reconnect found the reader at its port, under its new node, and only there.
    EXPECT_EQ(slots[1]->adapter.Path(), "/dev/hidraw9");
    EXPECT_GE(bus.OpenCount("/dev/hidraw9"), 1);
    EXPECT_EQ(bus.OpenHandleCount(), 0);
}

// Firmware only, run twice with --skip-current: the first run installs it and reports each
// reader's versions before and after; the second sends nothing and has nothing to do.
TEST_F(ReaderJobsTest, ASecondRunThatSkipsCurrentFirmwareHasNothingToDoForAnyReader) {
    {
        ZipBuilder zip(files / "update.zip");
        zip.Add("app.adl", firmware);
        zip.Write();
    }
    bSkipCurrent = true;
    const std::vector<ReaderOutcome> first = Run();
    ASSERT_EQ(first.size(), kReaders);
    for (std::size_t i = 0; i < kReaders; ++i) {
        EXPECT_EQ(first[i].nCode, RS_OK) << first[i].strMessage;
        EXPECT_EQ(first[i].versions.first.m_nAppVersion, 310);
        EXPECT_EQ(first[i].versions.last.m_nAppVersion, 2100);
        EXPECT_EQ(first[i].strMessage, "The .zip file was successfully downloaded.");
        slots[i]->reader.ClearRecords();
    }

    const std::vector<ReaderOutcome> second = Run();
    ASSERT_EQ(second.size(), kReaders);
    for (std::size_t i = 0; i < kReaders; ++i) {
        EXPECT_EQ(second[i].nCode, RS_OK);
        EXPECT_EQ(second[i].strMessage, "Nothing to do: every file is already installed.");
        EXPECT_TRUE(second[i].versions.NothingToDo());
        EXPECT_EQ(second[i].versions.first.m_nAppVersion, 2100);
        EXPECT_TRUE(slots[i]->reader.Files().empty()) << "reader " << i;
    }
}

TEST_F(ReaderJobsTest, AReaderUnpluggedForGoodFailsAloneWithItsCode) {
    slots[0]->reader.EditFaults([](SimFaults& faults) { faults.m_nUnplugAfterBlocks = 3; });

    const std::vector<ReaderOutcome> outcomes = Run();

    ASSERT_EQ(outcomes.size(), kReaders);
    EXPECT_NE(outcomes[0].nCode, RS_OK);
    EXPECT_EQ(ReadersExitCode(outcomes), outcomes[0].nCode);
    EXPECT_TRUE(slots[0]->reader.Files().empty());
    for (std::size_t i = 1; i < kReaders; ++i) {
        EXPECT_EQ(outcomes[i].nCode, RS_OK) << outcomes[i].strMessage;
        ExpectPackageReceived(i);
    }
    // The failed reader's row ended with its code.
    bool bFinished = false;
    for (const RecordingEvents::Entry& entry : events.events) {
        if (entry.nIndex == 0 && entry.event == ReaderEvent::Finished) {
            bFinished = entry.row.bDone && entry.row.nCode == outcomes[0].nCode;
        }
    }
    EXPECT_TRUE(bFinished);
}

// The second reader comes back from its reboot answering with the first reader's ID: its job
// takes it for no one's, sends it nothing more and fails with both IDs in its detail, while the
// first reader's job goes on with its own reader.
TEST_F(ReaderJobsTest, AReaderBackWithAnotherReadersIdFailsItsJobAlone) {
    slots[1]->reader.Configure([](SimReaderConfig& config) {
        config.m_identityAfterReboot = config.m_identity;
        config.m_identityAfterReboot.m_nSerialNumber = 1000000001;
        config.m_bIdentityAfterReboot = true;
    });

    const std::vector<ReaderOutcome> outcomes = Run();

    ASSERT_EQ(outcomes.size(), kReaders);
    EXPECT_EQ(outcomes[1].nCode, RS_NOT_CONNECTED);
    EXPECT_EQ(outcomes[1].nReaderId, 1000000002);
    EXPECT_EQ(outcomes[1].strDetail,
              "pellorin: another reader answered after the reconnect: reader ID 1000000001 "
              "instead of 1000000002; nothing more was sent to it");
    const std::string strLetters = slots[1]->reader.CommandLetters();
    EXPECT_EQ(strLetters.substr(strLetters.size() - 5), "\x05PPPI");
    ASSERT_EQ(slots[1]->reader.Files().size(), 1u);  // the firmware, not the notes
    for (const std::size_t i : {0u, 2u}) {
        EXPECT_EQ(outcomes[i].nCode, RS_OK) << outcomes[i].strMessage;
        EXPECT_TRUE(outcomes[i].strDetail.empty());
        ExpectPackageReceived(i);
    }
    EXPECT_EQ(ReadersExitCode(outcomes), RS_NOT_CONNECTED);
}

// The directory as the kernel keeps it: each reader's node is gone while it reboots and back
// once it answers again, brought up to date before every look.
class CServicedDirectory final : public IDeviceDirectory {
public:
    CServicedDirectory(IDeviceDirectory& directory, std::vector<CSimHidAdapter*> adapters)
        : m_directory(directory), m_adapters(std::move(adapters)) {}
    std::vector<ReaderDevice> List(int nMode, std::uint16_t nVendorId,
                                   std::uint16_t nProductId) override {
        for (CSimHidAdapter* pAdapter : m_adapters) {
            pAdapter->Service();
        }
        return m_directory.List(nMode, nVendorId, nProductId);
    }
    std::optional<ReaderDevice> Describe(int nMode, const std::string& strNode) override {
        return m_directory.Describe(nMode, strNode);
    }

private:
    IDeviceDirectory& m_directory;
    std::vector<CSimHidAdapter*> m_adapters;
};

// Each reader reboots after its firmware for 4 s; with the return watch its job's reboot wait
// ends once its own reader (found again at its port path, with its serial) answers, long before
// the wait's last tick, also for the reader that comes back under a new node.
TEST_F(ReaderJobsTest, FastReconnectEndsEachRebootWaitWhenThatReaderIsBack) {
    std::vector<CSimHidAdapter*> adapters;
    for (std::size_t i = 0; i < kReaders; ++i) {
        slots[i]->reader.Configure(
            [](SimReaderConfig& config) { config.m_nRebootSilenceMs = 4000; });
        slots[i]->adapter.SetReplugAtOnce(false);
        adapters.push_back(&slots[i]->adapter);
    }
    slots[1]->adapter.SetPathAfterReboot("/dev/hidraw9");
    CServicedDirectory serviced(directory, adapters);
    ReaderJobsSetup setup = JobsSetup();
    setup.pDirectory = &serviced;
    setup.bFastReconnect = true;

    const std::vector<ReaderOutcome> outcomes = RunReaderJobs(setup, events);

    for (std::size_t i = 0; i < kReaders; ++i) {
        EXPECT_EQ(outcomes[i].nCode, RS_OK) << outcomes[i].strMessage;
        EXPECT_EQ(outcomes[i].nReaderId, 1000000001 + static_cast<std::int64_t>(i));
        ExpectPackageReceived(i);
        // The reboot wait's progress: it ended about 4 s into its 20 s (run out, it shows 99).
        std::vector<int> ticks;
        for (const RecordingEvents::Entry& entry : events.events) {
            if (entry.nIndex == i && entry.event == ReaderEvent::Progress &&
                entry.row.strPhase == "Waiting for the reader to reboot...") {
                ticks.push_back(entry.row.nCurrent);
            }
        }
        ASSERT_FALSE(ticks.empty()) << "reader " << i;
        EXPECT_LT(ticks.back(), 50) << "reader " << i;
    }
    EXPECT_EQ(bus.OpenHandleCount(), 0);
}

// A plan per reader: each job plans against its own reader (its own identity), sends only the
// opening and the identity query, and a reader that is gone has its own code.
TEST_F(ReaderJobsTest, APlanPerReaderSendsNothingButTheOpening) {
    ReaderJobsSetup setup = JobsSetup();
    setup.bPlan = true;
    slots[2]->adapter.UnplugFromBus();

    const std::vector<ReaderOutcome> outcomes = RunReaderJobs(setup, events);

    ASSERT_EQ(outcomes.size(), kReaders);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(outcomes[i].nCode, RS_OK) << outcomes[i].strMessage;
        EXPECT_EQ(outcomes[i].plan.identity.m_nSerialNumber,
                  1000000001 + static_cast<std::int64_t>(i));
        EXPECT_EQ(outcomes[i].nReaderId, outcomes[i].plan.identity.m_nSerialNumber);
        ASSERT_EQ(outcomes[i].plan.files.size(), 2u);
        EXPECT_EQ(outcomes[i].plan.files[0].strName, "app.adl");
        EXPECT_GT(outcomes[i].plan.total.nLongestMs, 0);
        EXPECT_EQ(slots[i]->reader.CommandLetters(), "\x05PPPII") << "reader " << i;
        EXPECT_TRUE(slots[i]->reader.Files().empty());
    }
    EXPECT_EQ(outcomes[2].nCode, RS_USB_OPEN_FAILED);
    EXPECT_EQ(outcomes[2].plan.nCode, RS_USB_OPEN_FAILED);
    EXPECT_EQ(ReadersExitCode(outcomes), RS_USB_OPEN_FAILED);
    EXPECT_EQ(bus.OpenHandleCount(), 0);
}

TEST_F(ReaderJobsTest, CancelStopsEveryReader) {
    std::atomic<bool> bCancel{true};
    ReaderJobsSetup setup = JobsSetup();
    setup.pCancel = &bCancel;

    const std::vector<ReaderOutcome> outcomes = RunReaderJobs(setup, events);

    for (std::size_t i = 0; i < kReaders; ++i) {
        EXPECT_EQ(outcomes[i].nCode, RS_CANCELLED);
        EXPECT_EQ(outcomes[i].strMessage, "Communication with the reader was cancelled.");
        EXPECT_TRUE(slots[i]->reader.Files().empty());
    }
    EXPECT_EQ(bus.OpenHandleCount(), 0);
}

}  // namespace
