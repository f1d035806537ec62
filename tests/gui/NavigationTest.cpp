// SPDX-License-Identifier: MIT
// Moving through the pages: where Back leads from each page, the port pages' corrections of
// stored settings, failed connections, and the reader configuration page's display.
#include <gtest/gtest.h>

#include <cerrno>

#include <QComboBox>
#include <QCursor>
#include <QLabel>

#include "gui/ResourceIds.h"
#include "support/WizardHarness.h"

using namespace guitest;

namespace {

// Drives the wizard through the harness against a simulated reader and checks where it ends up:
// the current page, the settings, the header's subtitle, the messages shown and the commands the
// reader received. Stored settings and faults present from the start are put in place before the
// sheet opens, because the pages take them up from there. ChooseMode selects a connection and
// moves on from the first page. ChooseMode and Next also return true when the wizard refuses to
// leave a page, so each test checks the page ID separately. Controls are looked up by object name,
// "control" followed by the resource ID, and a missing one is not caught here.
QString LabelText(QWidget* pPage, int nId) {
    return pPage->findChild<QLabel*>(QStringLiteral("control%1").arg(nId))->text();
}

// The sheet uses the dialog template IDs as page IDs. Searching within one page keeps the result
// apart from controls on the other pages.
QComboBox* Combo(CWizardHarness& h, int nPage, int nId) {
    return h.Sheet().page(nPage)->findChild<QComboBox*>(QStringLiteral("control%1").arg(nId));
}

// The COM name of a port list's current entry, without the device shown beside it.
QString PortName(QComboBox* pCombo) {
    return pCombo->currentText().section(QStringLiteral(" \u2014 "), 0, 0);
}

TEST(NavigationTest, BackFromEveryPageGoesWhereThePageSays) {
    struct Case {
        int nMode;
        std::vector<int> forward;  // pages reached by Next, in order
        std::vector<int> back;     // pages reached by Back from the last one
    };
    // The back lists need not run to the first page. The longest case goes forward to the download
    // and then returns through file selection and reader information to the mode page.
    const std::vector<Case> cases = {
        {CONNECT_SERIAL, {IDD_SERIAL_SETTINGS}, {IDD_CONNECT_MODE}},
        {CONNECT_VCOM, {IDD_VCOM_SETTINGS}, {IDD_CONNECT_MODE}},
        {CONNECT_USB, {IDD_READER_INFO}, {IDD_CONNECT_MODE}},
        {CONNECT_SERIAL, {IDD_SERIAL_SETTINGS, IDD_READER_INFO}, {IDD_SERIAL_SETTINGS}},
        {CONNECT_VCOM, {IDD_VCOM_SETTINGS, IDD_READER_INFO}, {IDD_VCOM_SETTINGS, IDD_CONNECT_MODE}},
        {CONNECT_USB,
         {IDD_READER_INFO, IDD_FILE_SELECT, IDD_FILE_DOWNLOAD},
         {IDD_FILE_SELECT, IDD_READER_INFO, IDD_CONNECT_MODE}},
    };
    for (const Case& c : cases) {
        CWizardHarness h;
        // The serial line and both port numbers are set up for every case, so one setup serves all
        // three modes.
        h.ServeOnPty();
        h.pSettings->m_nSerialPortNum = CWizardHarness::kSerialPort;
        h.pSettings->m_nVComPortNum = CWizardHarness::kVComPort;
        h.OpenSheet();
        EXPECT_FALSE(h.ButtonEnabled(QWizard::BackButton));
        ASSERT_TRUE(h.ChooseMode(c.nMode));
        for (std::size_t i = 0; i < c.forward.size(); ++i) {
            // ChooseMode has already reached forward[0], so Next is pressed only from the second
            // entry on. For the last case that is twice: to file selection, then to the download.
            if (i > 0) {
                if (c.forward[i] == IDD_FILE_DOWNLOAD) {
                    // The download needs a file, so its path is entered while the file selection
                    // page is still current.
                    h.TypePath(h.MakeFile("logo.img"));
                }
                ASSERT_TRUE(h.Next()) << c.nMode << " to " << c.forward[i];
            }
            ASSERT_EQ(h.CurrentId(), c.forward[i]) << h.messages.Texts().join('\n').toStdString();
        }
        if (h.CurrentId() == IDD_FILE_DOWNLOAD) {
            // Back is tried only after the transfer has ended.
            ASSERT_TRUE(h.WaitForDownload());
        }
        for (int nExpected : c.back) {
            ASSERT_TRUE(h.Back()) << c.nMode << " back to " << nExpected;
            EXPECT_EQ(h.CurrentId(), nExpected) << c.nMode;
        }
        // A connection or download that failed on the way would have left a message even where the
        // page order still matched.
        EXPECT_TRUE(h.messages.Records().empty()) << h.messages.Texts().join('\n').toStdString();
    }
}

TEST(NavigationTest, OpeningTheLinkShowsTheWaitCursor) {
    CWizardHarness h;
    int nCommandsUnderWaitCursor = 0;
    // The cursor is sampled at each command the reader receives, so the count shows what was sent
    // while the wait cursor was up.
    h.reader.SetCommandListener([&](const SimCommandRecord&, const SimFileRecord*) {
        const QCursor* pCursor = QApplication::overrideCursor();
        if (pCursor != nullptr && pCursor->shape() == Qt::WaitCursor) {
            ++nCommandsUnderWaitCursor;
        }
    });
    h.OpenSheet();
    ASSERT_TRUE(h.ChooseMode(CONNECT_USB));
    // The listener refers to a local counter that is destroyed before the harness, so it is
    // removed before the test ends.
    h.reader.SetCommandListener(nullptr);
    // The handshake's six commands ran under it; the next page's identity query did not.
    EXPECT_EQ(nCommandsUnderWaitCursor, 6);
    // No override cursor may remain, or the whole application would keep showing the wait cursor.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST(NavigationTest, ReturningToTheFirstPageDropsTheLinkAndNextConnectsAfresh) {
    CWizardHarness h;
    h.OpenSheet();
    ASSERT_TRUE(h.ChooseMode(CONNECT_USB));
    ASSERT_TRUE(h.Back());
    // Returning to the mode page both resets the link's record and closes the device; the handle
    // count proves the second on the simulated bus.
    EXPECT_EQ(h.pSettings->m_link.m_nMode, CONNECT_NONE);
    EXPECT_EQ(h.bus.OpenHandleCount(), 0);
    // Clearing the records leaves only the commands of the second connection to compare.
    h.reader.ClearRecords();
    ASSERT_TRUE(h.Next());
    EXPECT_EQ(h.CurrentId(), IDD_READER_INFO);
    EXPECT_EQ(h.reader.CommandLetters(), "\x05PPPIWI");
}

TEST(NavigationTest, StoredModeIsCheckedAndNoModeStaysSilently) {
    CWizardHarness h;
    // The stored mode is changed only while no sheet is open, and each sheet opened afterwards has
    // to show it.
    h.pSettings->m_nConnectMode = CONNECT_SERIAL;
    h.OpenSheet();
    EXPECT_TRUE(h.Sheet()
                    .page(IDD_CONNECT_MODE)
                    ->findChild<QWidget*>("control1002")
                    ->property("checked")
                    .toBool());
    // The mode comes from the settings, but nothing is connected yet, so the identity is all zeros
    // at its full width.
    EXPECT_EQ(h.Subtitle(), "Mode: RS-232; Reader ID: 0000000000; Versions: 0000/0000/0000");
    h.CloseSheet();

    h.pSettings->m_nConnectMode = CONNECT_NONE;
    h.OpenSheet();
    for (const char* pszButton : {"control1001", "control1002", "control1003"}) {
        EXPECT_FALSE(h.Sheet()
                         .page(IDD_CONNECT_MODE)
                         ->findChild<QWidget*>(pszButton)
                         ->property("checked")
                         .toBool());
    }
    // Next counts as pressed, yet with no mode chosen the page stays, without a message and
    // without a command to the reader.
    ASSERT_TRUE(h.Next());
    EXPECT_EQ(h.CurrentId(), IDD_CONNECT_MODE);
    EXPECT_TRUE(h.messages.Records().empty());
    EXPECT_EQ(h.reader.CommandLetters(), "");
}

TEST(NavigationTest, PortPagesCorrectStoredSettingsWhenFirstShown) {
    struct Case {
        int nPort;
        int nRateIndex;
        QString strPort;
        QString strRate;  // empty: nothing selected
        int nPortAfter;
        int nRateAfter;
    };
    // Ports run from 1 to 100, and anything outside becomes 1: 0, 101 and -4 all give COM1. A rate
    // index of -1 or 8 is out of range and becomes 6, 57600. Index 2 is in range but not offered,
    // so the box shows nothing and the setting stays 2.
    const std::vector<Case> cases = {
        {0, 7, "COM1", "115200", 1, 7},    {101, 8, "COM1", "57600", 1, 6},
        {50, -1, "COM50", "57600", 50, 6}, {100, 3, "COM100", "9600", 100, 3},
        {-4, 2, "COM1", "", 1, 2},
    };
    for (const Case& c : cases) {
        CWizardHarness h;
        h.pSettings->m_nSerialPortNum = c.nPort;
        h.pSettings->m_nVComPortNum = c.nPort;
        h.pSettings->m_nBitsPerSecondIndex = c.nRateIndex;
        h.OpenSheet();
        ASSERT_TRUE(h.ChooseMode(CONNECT_SERIAL));
        EXPECT_EQ(PortName(Combo(h, IDD_SERIAL_SETTINGS, IDC_SERIAL_PORT)), c.strPort);
        EXPECT_EQ(Combo(h, IDD_SERIAL_SETTINGS, IDC_BIT_RATE)->currentText(), c.strRate);
        // The five entries stand for the setting's indexes 3 to 7, so a box index is not the
        // stored index: 9600 is stored as 3 and 115200 as 7.
        EXPECT_EQ(Combo(h, IDD_SERIAL_SETTINGS, IDC_BIT_RATE)->count(), 5);
        // The corrected values are in the settings as soon as the page shows, before Next is
        // pressed.
        EXPECT_EQ(h.pSettings->m_nSerialPortNum, c.nPortAfter) << c.nPort;
        EXPECT_EQ(h.pSettings->m_nBitsPerSecondIndex, c.nRateAfter) << c.nRateIndex;
        // The same port number was stored for both kinds of port, so the second page has to make
        // the same correction on its own.
        ASSERT_TRUE(h.Back());
        ASSERT_TRUE(h.ChooseMode(CONNECT_VCOM));
        EXPECT_EQ(PortName(Combo(h, IDD_VCOM_SETTINGS, IDC_VCOM_PORT)), c.strPort);
        EXPECT_EQ(h.pSettings->m_nVComPortNum, c.nPortAfter) << c.nPort;
    }
}

TEST(NavigationTest, UnofferedBitRateIsUsedUntilTheUserPicksOne) {
    CWizardHarness h;
    h.ServeOnPty();
    h.pSettings->m_nSerialPortNum = CWizardHarness::kSerialPort;
    // Index 1 means 2400, which the box does not offer. Showing the page must not replace it, and
    // the connection below has to use it.
    h.pSettings->m_nBitsPerSecondIndex = 1;
    h.OpenSheet();
    ASSERT_TRUE(h.ChooseMode(CONNECT_SERIAL));
    ASSERT_TRUE(h.Next());
    ASSERT_EQ(h.CurrentId(), IDD_READER_INFO) << h.messages.Texts().join('\n').toStdString();
    EXPECT_EQ(h.pSettings->m_link.m_nBitsPerSecond, 2400);

    ASSERT_TRUE(h.Back());
    QComboBox* pRate = Combo(h, IDD_SERIAL_SETTINGS, IDC_BIT_RATE);
    pRate->setCurrentIndex(4);
    // Setting the index in code does not send activated(), which Qt keeps for a choice by the
    // user, so the test sends it itself.
    emit pRate->activated(4);
    // Box entry 4 is stored as index 7; the next connection then runs at 115200.
    EXPECT_EQ(h.pSettings->m_nBitsPerSecondIndex, 7);
    ASSERT_TRUE(h.Next());
    EXPECT_EQ(h.pSettings->m_link.m_nBitsPerSecond, 115200);
}

TEST(NavigationTest, FailedConnectionShowsItsMessageAndStays) {
    CWizardHarness h;
    h.adapter.UnplugFromBus();
    h.OpenSheet();
    ASSERT_TRUE(h.ChooseMode(CONNECT_USB));
    EXPECT_EQ(h.CurrentId(), IDD_CONNECT_MODE);
    ASSERT_EQ(h.messages.Records().size(), 1u);
    EXPECT_EQ(h.messages.Records()[0].strCaption, "pellorin");
    EXPECT_EQ(h.messages.Records()[0].strText, "Unable to open the USB device.");

    // An RS-232 port that does not open: the message, the page stays, the selection too.
    h.messages.Clear();
    // The port is mapped to a path that does not exist, so opening it fails before any reader is
    // asked.
    h.pStore->WriteString("Ports/COM2", (h.files / "no-such-tty"));
    ASSERT_TRUE(h.ChooseMode(CONNECT_SERIAL));
    QComboBox* pPort = Combo(h, IDD_SERIAL_SETTINGS, IDC_SERIAL_PORT);
    pPort->setCurrentIndex(1);
    emit pPort->activated(1);
    // The second try shows that a failure leaves the page usable: Next tries again and reports
    // again, with COM2 still selected.
    for (int nTry = 0; nTry < 2; ++nTry) {
        ASSERT_TRUE(h.Next());
        EXPECT_EQ(h.CurrentId(), IDD_SERIAL_SETTINGS);
        EXPECT_EQ(PortName(pPort), "COM2");
    }
    EXPECT_EQ(h.messages.Texts(),
              QStringList({"Unable to open the serial port.", "Unable to open the serial port."}));
}

// No permission: what to do about it. A reader that another process holds: the node and the
// holder, as the terminal run names them.
TEST(NavigationTest, RefusedDeviceOpenAddsWhatToDoAboutIt) {
    struct Case {
        int nErrno;
        int nHolderPid;
        const char* szSecondLine;
    };
    // A holder of 0 stands for none. The first case looks only for a key word in the advice, the
    // second for the node, the system's error text and the process ID together.
    const Case cases[] = {
        {EACCES, 0, "udev"},
        {EBUSY, 4242, "sim-reader: Device or resource busy (another process holds it: pid 4242)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nErrno);
        CWizardHarness h;
        // The refusal is tied to the adapter's path and is in place before the connection is
        // tried.
        h.bus.SetOpenRefused(CSimHidAdapter::kDefaultPath, true, c.nErrno, c.nHolderPid);
        h.OpenSheet();
        ASSERT_TRUE(h.ChooseMode(CONNECT_USB));
        EXPECT_EQ(h.CurrentId(), IDD_CONNECT_MODE);
        ASSERT_EQ(h.messages.Records().size(), 1u);
        const QStringList lines = h.messages.Records()[0].strText.split('\n');
        // The general message comes first and the detail on a line of its own, so exactly two
        // lines are expected.
        ASSERT_EQ(lines.size(), 2);
        EXPECT_EQ(lines[0], "Unable to open the USB device.");
        EXPECT_TRUE(lines[1].contains(c.szSecondLine)) << lines[1].toStdString();
    }
}

TEST(NavigationTest, ReaderPageFormatsTheIdentity) {
    CWizardHarness h;
    // The identity is set before connecting, because the reader page asks for it on arrival.
    h.reader.Configure([](SimReaderConfig& c) {
        c.m_identity.m_nSerialNumber = 123;
        c.m_identity.m_nAppVersion = 5;
        c.m_identity.m_nBootVersion = 42;
        c.m_identity.m_nRadioVersion = 9;
        c.m_identity.m_nOemId = 7;
    });
    h.OpenSheet();
    ASSERT_TRUE(h.ChooseMode(CONNECT_USB));
    QWidget* pPage = h.Sheet().page(IDD_READER_INFO);
    // Each value is padded with zeros to a fixed width: ten digits for the serial number, four for
    // a version, two for the OEM ID. So 123 becomes 0000000123 and 7 becomes 07.
    EXPECT_EQ(LabelText(pPage, IDC_SERIAL_NUMBER), "0000000123");
    EXPECT_EQ(LabelText(pPage, IDC_APP_VERSION), "0005");
    EXPECT_EQ(LabelText(pPage, IDC_BOOT_VERSION), "0042");
    EXPECT_EQ(LabelText(pPage, IDC_RADIO_VERSION), "0009");
    EXPECT_EQ(LabelText(pPage, IDC_OEM_ID), "07");
    // The settings keep the plain number; the padding belongs to the display.
    EXPECT_EQ(h.pSettings->m_readerInfo.m_nSerialNumber, 123);
}

TEST(NavigationTest, ReaderPageReportsALinkThatIsNotSetUpAsAMissingReader) {
    CWizardHarness h;
    h.WalkToFileSelect();
    // The reader goes away: its removal marks the link closed, and it is not there to reopen.
    h.adapter.UnplugFromBus();
    // The removal arrives through the event loop, so the test waits until it has closed the link.
    // Going back earlier could still find the link marked open.
    ASSERT_TRUE(ProcessUntil([&] { return !h.pSettings->m_link.m_bOpen; }));
    // Arriving on the reader page by Back queries the reader again, and this is what brings up the
    // message.
    ASSERT_TRUE(h.Back());
    ASSERT_EQ(h.CurrentId(), IDD_READER_INFO);
    EXPECT_EQ(h.messages.Texts(),
              QStringList({"The reader is either not connected to the host computer or it is not "
                           "correctly configured for the current communication mode."}));
    // The values of the last good query stay; the header shows the cleared identity.
    EXPECT_EQ(LabelText(h.Sheet().page(IDD_READER_INFO), IDC_SERIAL_NUMBER), "1234567890");
    EXPECT_EQ(h.Subtitle(), "Mode: USB; Reader ID: 0000000000; Versions: 0000/0000/0000");
    // Both buttons stay enabled, so the user can go back to choose another connection or go on.
    EXPECT_TRUE(h.ButtonEnabled(QWizard::BackButton));
    EXPECT_TRUE(h.ButtonEnabled(QWizard::NextButton));
}

TEST(NavigationTest, SerialReaderSwitchedOffIsNoticedOnTheFileSelectionPage) {
    CWizardHarness h;
    h.WalkToReaderInfoOverSerial();
    // No device notifications on a serial line: the page asks the reader, which is silent,
    // so the link is marked closed, the reopen fails and says why.
    h.reader.EditFaults([](SimFaults& f) { f.m_nSilentNext = kSimEvery; });
    ASSERT_TRUE(h.Next());
    EXPECT_EQ(h.CurrentId(), IDD_FILE_SELECT);
    // The failed query and the failed reopen together give one message, not one each.
    EXPECT_EQ(h.messages.Records().size(), 1u) << h.messages.Texts().join('\n').toStdString();
    EXPECT_FALSE(h.pSettings->m_link.m_bOpen);
    // The cleared identity shows that the header no longer describes the lost reader, although the
    // mode is kept.
    EXPECT_EQ(h.Subtitle(), "Mode: RS-232; Reader ID: 0000000000; Versions: 0000/0000/0000");
    EXPECT_TRUE(h.ButtonEnabled(QWizard::BackButton));
    EXPECT_TRUE(h.ButtonEnabled(QWizard::NextButton));
}

}  // namespace
