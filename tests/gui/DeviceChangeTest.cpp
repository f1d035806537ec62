// SPDX-License-Identifier: MIT
// Device arrival and removal reaching the sheet: the reconnect wait, the reopen, the refreshed
// header, the messages of a failed reopen, and no reopen while a timed wait runs.
#include <gtest/gtest.h>

#include <QLabel>

#include "gui/ResourceIds.h"
#include "gui/pages/CFileDownloadPage.h"
#include "support/WizardHarness.h"

using namespace guitest;

namespace {

// The reader is pulled out and plugged in again; the bus posts both events.
void Replug(CWizardHarness& h) {
    // Removal comes first, so one replug accounts for two deliveries. The tests below wait for a
    // count of 2 for that reason.
    h.adapter.UnplugFromBus();
    h.adapter.PlugInto(h.bus);
}

TEST(DeviceChangeTest, ArrivalOnTheFileSelectionPageWaitsReopensAndShowsTheNewIdentity) {
    CWizardHarness h;
    h.WalkToFileSelect();
    // Created after the walk, so that it counts only the waits that the replug brings up.
    CShownCounter waits(QStringLiteral("reconnectDialog"));
    // The identity changes while the sheet still shows the old one. A header that was merely kept
    // or redrawn from stored values would fail the subtitle check below.
    h.reader.Configure([](SimReaderConfig& c) {
        c.m_identity.m_nSerialNumber = 42;
        c.m_identity.m_nAppVersion = 311;
    });
    // Drops the commands of the walk, so that the letters compared below belong to the reopen
    // alone.
    h.reader.ClearRecords();
    Replug(h);
    ASSERT_TRUE(ProcessUntil([&] { return h.monitor.Delivered() == 2; }));
    EXPECT_EQ(waits.Count(), 1);
    EXPECT_TRUE(h.pSettings->m_link.m_bOpen);
    // The reopen ends with 'W'; the identity is read afresh.
    EXPECT_EQ(h.reader.CommandLetters(), "\x05PPPIWI");
    // The numbers are padded with zeros: serial number 42 to ten digits, version 311 to four.
    EXPECT_EQ(h.Subtitle(), "Mode: USB; Reader ID: 0000000042; Versions: 0311/0105/0007");
    EXPECT_TRUE(h.messages.Records().empty()) << h.messages.Texts().join('\n').toStdString();
}

TEST(DeviceChangeTest, ArrivalOnTheConnectionModePageWaitsWithoutAMessage) {
    CWizardHarness h;
    // The sheet is opened but not walked, so the arrival finds it on its first page, where the
    // wait is shown but no message may follow.
    h.OpenSheet();
    CShownCounter waits(QStringLiteral("reconnectDialog"));
    Replug(h);
    ASSERT_TRUE(ProcessUntil([&] { return h.monitor.Delivered() == 2; }));
    EXPECT_EQ(waits.Count(), 1);
    EXPECT_TRUE(h.messages.Records().empty()) << h.messages.Texts().join('\n').toStdString();
    EXPECT_EQ(h.CurrentId(), IDD_CONNECT_MODE);
}

TEST(DeviceChangeTest, RemovalOnlyMarksTheLinkClosed) {
    CWizardHarness h;
    h.WalkToFileSelect();
    CShownCounter waits(QStringLiteral("reconnectDialog"));
    const QString strBefore = h.Subtitle();
    h.adapter.UnplugFromBus();
    ASSERT_TRUE(ProcessUntil([&] { return h.monitor.Delivered() == 1; }));
    EXPECT_EQ(waits.Count(), 0);
    EXPECT_FALSE(h.pSettings->m_link.m_bOpen);
    EXPECT_TRUE(h.messages.Records().empty());
    // The header keeps the last identity although the link is now marked closed.
    EXPECT_EQ(h.Subtitle(), strBefore);
}

TEST(DeviceChangeTest, FailedReopenShowsTheReasonThenThatReconnectingFailed) {
    CWizardHarness h;
    h.WalkToReaderInfoOverSerial();
    const QString strBefore = h.Subtitle();
    // The port is pointed at a path that does not exist, which makes the reopen fail. This has to
    // follow the walk, which itself needs a working COM2.
    h.pStore->WriteString("Ports/COM2", h.files / "gone");
    h.monitor.Post(DBT_DEVICEARRIVAL);
    // Two messages are expected, so the wait ends at the second. The comparison below also fixes
    // their order: the specific reason, then the general failure.
    ASSERT_TRUE(ProcessUntil([&] { return h.messages.Records().size() == 2; }));
    EXPECT_EQ(h.messages.Texts(),
              QStringList({"Unable to open the serial port.",
                           "Unable to automatically reinitialize the connection with the reader "
                           "once it was reattached to the host computer."}));
    EXPECT_EQ(h.Subtitle(), strBefore);
}

TEST(DeviceChangeTest, ArrivalDuringTheRebootWaitNeitherWaitsNorReopens) {
    CWizardHarness h;
    h.WalkToFileSelect();
    const std::string strPath = h.files / "app.adl";
    enginetest::WriteFile(strPath, enginetest::Firmware(".adl", "21000000050016"));
    h.TypePath(strPath);
    CShownCounter waits(QStringLiteral("reconnectDialog"));
    // Starts false, so the test also fails if the callback for the reboot phase never runs.
    bool bWaitingAtReboot = false;
    // Samples the flag while the download is in its reboot phase; by the time the download has
    // ended it would be too late to see it.
    h.DuringDownload([&] { bWaitingAtReboot = h.pSettings->m_link.m_bWaiting; }, PHASE_REBOOTING);
    ASSERT_TRUE(h.Next());
    ASSERT_TRUE(h.WaitForDownload());
    EXPECT_TRUE(bWaitingAtReboot);
    // The reboot took the reader off the bus and back; both events reached the sheet.
    EXPECT_GE(h.monitor.Delivered(), 2);
    // The arrival was delivered, yet no reconnect wait came up, because the download was already
    // waiting for the reader itself.
    EXPECT_EQ(waits.Count(), 0);
    EXPECT_TRUE(h.messages.Records().empty()) << h.messages.Texts().join('\n').toStdString();
    EXPECT_EQ(
        h.Page<CFileDownloadPage>(IDD_FILE_DOWNLOAD)->findChild<QLabel*>("control1020")->text(),
        "The file was successfully downloaded.");
}

TEST(DeviceChangeTest, WizardGoesOnWhenNotificationsCannotBeHad) {
    CWizardHarness h;
    // Must be set before the sheet opens, since registration is tried while it opens.
    h.monitor.m_bUnavailable = true;
    h.OpenSheet();
    EXPECT_EQ(h.messages.Texts(), QStringList({"Unable to register for device notifications."}));
    EXPECT_EQ(h.CurrentId(), IDD_CONNECT_MODE);
    ASSERT_TRUE(h.ChooseMode(CONNECT_USB));
    EXPECT_EQ(h.CurrentId(), IDD_READER_INFO);
}

TEST(DeviceChangeTest, SheetRunsOnTheHidrawMonitorOrSaysItCannot) {
    CWizardHarness h;
    WizardServices services = h.Services();
    // With no monitor handed in, the sheet has to find its own, so the outcome depends on the
    // machine and both results are accepted below.
    services.pDeviceMonitor = nullptr;
    // Declared after the harness, so the sheet is destroyed before the settings it points to.
    CLoaderWizard sheet(h.pSettings.get(), QPixmap(), nullptr, services);
    sheet.OnInitDialog();
    // Whether this machine lets us watch udev or not, the wizard goes on.
    const QStringList texts = h.messages.Texts();
    EXPECT_TRUE(texts.isEmpty() ||
                texts == QStringList({"Unable to register for device notifications."}))
        << texts.join('\n').toStdString();
    sheet.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(sheet.currentId(), IDD_CONNECT_MODE);
}

}  // namespace
