// SPDX-License-Identifier: MIT
// How a run ends: cancel during a transfer and during a wait, an unplug mid-transfer, no reader
// or no identity, and what an interactive run shows afterwards.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>

#include "core/app/FailureDetail.h"
#include "integration/engine/EngineFixture.h"

using namespace enginetest;

namespace {

using RunOutcomeTest = EngineTest;

TEST_F(RunOutcomeTest, CancelDuringTheTransferStopsBeforeTheEndCommand) {
    UseFile("big.img", Pattern(240 * 20));
    int nReports = 0;
    // In this transfer one pump follows each block, so cancelling at the third pump leaves 3 of
    // the 20 blocks sent, and the '5' that would store the file never goes out.
    onPump = [&] {
        if (++nReports == 3) {
            job.Cancel();
        }
    };
    EXPECT_EQ(Run(), RS_CANCELLED);
    EXPECT_EQ(settings.m_nExitCode, RS_CANCELLED);
    EXPECT_EQ(CommandsOf('2').size(), 3u);
    EXPECT_EQ(LettersAfterConnect(), "12");  // no end command
    EXPECT_TRUE(reader.Files().empty());
    EXPECT_EQ(view.strResult, "The file was not downloaded.");
    EXPECT_TRUE(view.downloaded.empty());
}

TEST_F(RunOutcomeTest, CancelDuringAWaitEndsAtTheNextTick) {
    // A ".dl" whose file system differs: install, reboot, then the 60 s reformat wait.
    UseFile("app.dl", Firmware(".dl", "30000100050017"));
    // -1 stands for "not cancelled yet". Once the time is recorded the condition below stays
    // false, so Cancel() is called a single time and the time is not overwritten by a later pump.
    std::int64_t nCancelledAt = -1;
    onPump = [&] {
        if (nCancelledAt < 0 &&
            view.stepTexts.back() == "Waiting for the file system to be reformatted..." &&
            view.current.back() == 10) {
            nCancelledAt = clock.NowMs();
            job.Cancel();
        }
    };
    EXPECT_EQ(Run(), RS_CANCELLED);
    // The report whose event pump took the cancel answers false: the wait ends there.
    EXPECT_EQ(clock.NowMs() - nCancelledAt, 0);
    EXPECT_EQ(LettersAfterConnect(), "123");  // never reconnected
    // The wait that was cut short is counted as well: transfer, install, reboot and reformat make
    // 4.
    EXPECT_EQ(job.m_nStepsDone, 4);
}

TEST_F(RunOutcomeTest, UnplugMidTransferEndsWithTheTransportCode) {
    reader.EditFaults([](SimFaults& f) { f.m_nUnplugAfterBlocks = 2; });
    UseFile("big.img", Pattern(240 * 10 - 5));
    EXPECT_EQ(Run(), RS_NOT_CONNECTED);
    // The detail line names the block whose write failed.
    EXPECT_EQ(FailureDetail(settings, job.FinalStatus()),
              "pellorin: the reader went away at block 3 of 10");
    EXPECT_FALSE(settings.m_link.m_bOpen);
    EXPECT_EQ(reader.Counters().m_nDataBlocks, 2);
    EXPECT_TRUE(reader.Files().empty());
    EXPECT_FALSE(bus.IsPlugged(CSimHidAdapter::kDefaultPath));
}

TEST_F(RunOutcomeTest, NoReaderOrNoIdentitySendsNothing) {
    adapter.UnplugFromBus();
    UseFile("logo.img", Pattern(10));
    EXPECT_EQ(Run(), RS_USB_OPEN_FAILED);
    EXPECT_EQ(view.strResult, "The file was not downloaded.");
    EXPECT_TRUE(view.statusLines.empty());
    EXPECT_TRUE(reader.Commands().empty());

    adapter.PlugInto(bus);
    // The fault is set when the first 'I' arrives, not before the run, so the commands ahead of it
    // are still answered. The first run reached no reader and left no records, so the letters
    // checked below belong to the second run alone.
    int nQueries = 0;
    reader.SetCommandListener([&](const SimCommandRecord& c, const SimFileRecord*) {
        if (c.m_nCommand == 'I' && ++nQueries == 1) {
            reader.EditFaults([](SimFaults& f) { f.m_nSilentNext = 1; });
        }
    });
    EXPECT_EQ(Run(), RS_NOT_CONNECTED);
    EXPECT_EQ(reader.CommandLetters(), kConnectLetters);
}

// Two runs on one reader: the second, started while the first transfers, is refused at once
// with this process named as the holder, and the first's file arrives whole.
TEST_F(RunOutcomeTest, ASecondRunOnTheSameReaderIsRefusedAndTheFirstFinishes) {
    const std::vector<std::uint8_t> data = Pattern(240 * 10);
    UseFile("big.img", data);
    LoaderSettings second{bus, clock};
    second.m_bCommandLine = true;
    second.m_nConnectMode = CONNECT_USB;
    second.m_strFilePath = settings.m_strFilePath;
    second.m_strFileName = settings.m_strFileName;
    RecordingView secondView;
    CDownloadJob secondJob{second, secondView, cache / "second/"};
    int nReports = 0;
    std::int64_t nSecondTookMs = -1;
    onPump = [&] {
        if (++nReports == 3) {
            const std::int64_t nStart = clock.NowMs();
            secondJob.OnStartDownload();
            nSecondTookMs = clock.NowMs() - nStart;
        }
    };
    EXPECT_EQ(Run(), RS_OK);
    EXPECT_EQ(nSecondTookMs, 0);
    EXPECT_EQ(secondJob.FinalStatus().m_nCode, RS_USB_OPEN_FAILED);
    EXPECT_EQ(
        FailureLines(second, secondJob.FinalStatus(), FormatFinalMessage(secondJob.FinalStatus())),
        "Unable to open the USB device.\npellorin: sim-reader: Device or resource busy "
        "(another process holds it: pid " +
            std::to_string(::getpid()) + ")\n");
    ASSERT_EQ(reader.Files().size(), 1u);
    EXPECT_EQ(reader.Files()[0].m_data, data);
    EXPECT_EQ(reader.Counters().m_nDataBlocks, 10);
}

// A reader that another process holds is refused before anything reaches it; the lines after
// the message name the node and, where the system tells it, the holder.
TEST_F(RunOutcomeTest, ABusyReaderIsRefusedAndNamesItsHolder) {
    struct Case {
        int nHolderPid;
        const char* szDetail;
    };
    const Case cases[] = {
        {4242,
         "pellorin: sim-reader: Device or resource busy (another process holds it: pid "
         "4242)"},
        {0, "pellorin: sim-reader: Device or resource busy (another process holds it)"},
    };
    UseFile("logo.img", Pattern(10));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nHolderPid);
        bus.SetOpenRefused(CSimHidAdapter::kDefaultPath, true, EBUSY, c.nHolderPid);
        EXPECT_EQ(Run(), RS_USB_OPEN_FAILED);
        EXPECT_EQ(settings.m_nExitCode, RS_USB_OPEN_FAILED);
        EXPECT_EQ(FailureLines(settings, job.FinalStatus(), FormatFinalMessage(job.FinalStatus())),
                  std::string("Unable to open the USB device.\n") + c.szDetail + "\n");
        EXPECT_TRUE(reader.Commands().empty());
    }
    // Once the holder lets go the same job downloads.
    bus.SetOpenRefused(CSimHidAdapter::kDefaultPath, false);
    EXPECT_EQ(Run(), RS_OK);
    EXPECT_EQ(reader.Files().size(), 1u);
}

class InteractiveRunTest : public EngineTest {
protected:
    // An interactive run starts with the link already open. The handshake's records are cleared,
    // so a test can expect an empty command list when its run sends nothing. A constructor cannot
    // use ASSERT_TRUE, which returns from the function, hence EXPECT_TRUE.
    InteractiveRunTest() {
        settings.m_bCommandLine = false;
        ReaderStatus status;
        EXPECT_TRUE(settings.m_link.Open(status, CONNECT_USB, 0, 0, true));
        reader.ClearRecords();
    }
};

TEST_F(InteractiveRunTest, SuccessReadsTheIdentityAgainAfterTheReboot) {
    // A copy of the present identity, so that only the application version changes over the reboot
    // and the status line can be compared in full.
    SimIdentity after = reader.Identity();
    after.m_nAppVersion = 2101;
    reader.Configure([&](SimReaderConfig& c) {
        c.m_identityAfterReboot = after;
        c.m_bIdentityAfterReboot = true;
    });
    UseFile("app.adl", Firmware(".adl", "21010000050016"));
    EXPECT_EQ(Run(), RS_OK);
    EXPECT_EQ(view.nEnds, 0);  // the wizard stays open
    EXPECT_EQ(settings.m_readerInfo.m_nAppVersion, 2101);
    ASSERT_EQ(view.statusLines.size(), 1u);
    EXPECT_EQ(view.statusLines[0], "\nMode: USB; Reader ID: 1234567890; Versions: 2101/0105/0007");
    EXPECT_EQ(view.nEnables, 1);
    // The factory defaults follow the reconnect, then the identity is read again.
    EXPECT_EQ(reader.CommandLetters().substr(reader.CommandLetters().size() - 3), "JWI");
}

TEST_F(InteractiveRunTest, FailureShowsTheMessageOnce) {
    // The check uses the identity held in the settings: the header asks for bootloader 120 (digits
    // "0120"), the settings say 100, and the run is refused without a query to the reader.
    settings.m_readerInfo.m_nBootVersion = 100;
    UseFile("app.dl", Firmware(".dl", "30000120050016"));
    EXPECT_EQ(Run(), RS_BOOTLOADER_TOO_OLD);
    EXPECT_EQ(view.strResult, "The file was not downloaded.");
    EXPECT_EQ(view.failureMessages,
              std::vector<std::string>{"The bootloader version on the reader must first be "
                                       "upgraded before this .dl file can be downloaded."});
    EXPECT_EQ(view.nEnds, 0);
    EXPECT_EQ(view.nEnables, 1);
    EXPECT_TRUE(reader.Commands().empty());
}

TEST_F(InteractiveRunTest, CancelledTransferNamesTheCancel) {
    UseFile("big.img", Pattern(2000));
    // The cancel comes at the first pump, while most of the 9 blocks (8 of 240 bytes and one of
    // 80) are still unsent.
    onPump = [this] { job.Cancel(); };
    EXPECT_EQ(Run(), RS_CANCELLED);
    EXPECT_EQ(view.failureMessages,
              std::vector<std::string>{"Communication with the reader was cancelled."});
}

}  // namespace
