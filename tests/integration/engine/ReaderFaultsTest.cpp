// SPDX-License-Identifier: MIT
// Whole command-line runs over USB against readers that misbehave: one that sends every reply
// twice, one that leaves the bus while the run waits for its confirmation.
#include <gtest/gtest.h>

#include "core/link/Progress.h"
#include "integration/engine/EngineFixture.h"

using namespace enginetest;

namespace {

using ReaderFaultsTest = EngineTest;

// A firmware file the default reader accepts, or a plain file.
std::vector<std::uint8_t> FileData(const std::string& strName) {
    return strName.ends_with(".adl") ? Firmware(".adl", "21000000050016", 1000) : Pattern(1000);
}

// Every reply comes twice, the repeat in a report of its own, so each receive first reads the
// previous reply's repeat and must go on reading for its own reply.
TEST_F(ReaderFaultsTest, ReaderThatRepeatsEveryReplyInItsOwnReportIsUnderstood) {
    struct Case {
        const char* szName;
        const char* szFile;
        const char* szLetters;
    };
    const Case cases[] = {
        {"plain file", "logo.img", "125"},
        {"firmware with reboot and factory defaults", "app.adl", "123\x05PPPIWJW"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.szName);
        reader.ClearRecords();
        reader.EditFaults([](SimFaults& f) {
            f.m_nRepeat = kSimEvery;
            f.m_bRepeatApart = true;
        });
        const auto data = FileData(c.szFile);
        UseFile(c.szFile, data);

        EXPECT_EQ(Run(), RS_OK);
        EXPECT_EQ(LettersAfterConnect(), c.szLetters);
        ASSERT_FALSE(reader.Files().empty());
        EXPECT_EQ(reader.Files().front().m_data, data);
        EXPECT_EQ(view.strResult, "The file was successfully downloaded.");
    }
}

// The reader leaves the bus during the wait for its confirmation and the removal marks the
// link closed: the wait runs its course, and the job then opens the reader anew (after the
// storing wait at once, after the install wait in the reconnect step). A reader that is back
// by then gets the rest of the run; one that is not fails the opening, and text, result and
// exit code agree.
TEST_F(ReaderFaultsTest, ReaderGoneDuringAConfirmationWaitIsOpenedAnewAfterTheWait) {
    struct Case {
        const char* szName;
        const char* szFile;
        bool bBack;
        int nCode;
        const char* szLettersAfterWait;
    };
    const Case cases[] = {
        {"storing wait, reader back", "logo.img", true, RS_OK, "\x05PPPIW"},
        {"install wait, reader back", "app.adl", true, RS_OK, "\x05PPPIWJW"},
        {"storing wait, reader still gone", "logo.img", false, RS_USB_OPEN_FAILED, ""},
        {"install wait, reader still gone", "app.adl", false, RS_USB_OPEN_FAILED, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.szName);
        reader.ClearRecords();
        reader.Configure([](SimReaderConfig& r) {
            r.m_nStoreDelayMs = kSimNever;
            r.m_nInstallDelayMs = kSimNever;
        });
        UseFile(c.szFile, FileData(c.szFile));
        bool bGone = false;
        std::size_t nCommandsBeforeWait = 0;
        onPump = [&] {
            if (!bGone && !view.stepTexts.empty() &&
                view.stepTexts.back() == "Waiting for the firmware file to be installed...") {
                bGone = true;
                nCommandsBeforeWait = reader.Commands().size();
                adapter.UnplugFromBus();
                ReaderStatus removal;
                settings.m_link.MarkClosed(removal, false);
            } else if (bGone && c.bBack && !adapter.IsPlugged()) {
                adapter.PlugInto(bus);
            }
        };

        EXPECT_EQ(Run(), c.nCode);
        EXPECT_TRUE(bGone);
        EXPECT_EQ(settings.m_nExitCode, c.nCode);
        EXPECT_EQ(view.bSuccess, c.nCode == RS_OK);
        EXPECT_EQ(view.strResult, c.nCode == RS_OK ? "The file was successfully downloaded."
                                                   : "The file was not downloaded.");
        EXPECT_EQ(reader.CommandLetters().substr(nCommandsBeforeWait), c.szLettersAfterWait);
        adapter.PlugInto(bus);
        onPump = nullptr;
    }
}

}  // namespace
