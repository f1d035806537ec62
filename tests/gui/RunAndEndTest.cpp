// SPDX-License-Identifier: MIT
// How a run ends: Cancel during a transfer, Finish that saves the settings and Cancel that
// does not (through the application object), and the command-line run with a display.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>

#include "gui/CLoaderApp.h"
#include "gui/GuiMain.h"
#include "gui/ResourceIds.h"
#include "gui/pages/CFileDownloadPage.h"
#include "gui/pages/CFileSelectPage.h"
#include "support/WizardHarness.h"

using namespace guitest;

namespace {

// The pages of every wizard sheet shown while it lives.
class SheetWatcher final : public QObject {
public:
    SheetWatcher() { QApplication::instance()->installEventFilter(this); }
    ~SheetWatcher() override { QApplication::instance()->removeEventFilter(this); }
    std::vector<QList<int>> shown;

protected:
    bool eventFilter(QObject* pObject, QEvent* pEvent) override {
        if (pEvent->type() == QEvent::Show) {
            if (auto* pSheet = qobject_cast<CLoaderWizard*>(pObject)) {
                shown.push_back(pSheet->pageIds());
            }
        }
        return false;
    }
};

std::uint32_t StoredNumber(CWizardHarness& h, const char* pszName) {
    std::uint32_t nValue = 0xFFFFFFFF;
    h.pStore->ReadUInt32(pszName, nValue);
    return nValue;
}

TEST(RunAndEndTest, CancelDuringTheTransferStopsItAndThenClosesTheWizard) {
    CWizardHarness h;
    h.WalkToFileSelect();
    h.TypePath(h.MakeFile("big.img", 200000));
    h.DuringDownload([&] { h.Press(QWizard::CancelButton); }, PHASE_SENDING);
    ASSERT_TRUE(h.Next());
    ASSERT_TRUE(ProcessUntil([&] { return !h.Sheet().isVisible(); }));
    auto* pPage = h.Page<CFileDownloadPage>(IDD_FILE_DOWNLOAD);
    EXPECT_FALSE(pPage->IsRunning());
    EXPECT_EQ(pPage->findChild<QLabel*>("control1020")->text(), "The file was not downloaded.");
    EXPECT_EQ(h.messages.Texts(), QStringList({"Communication with the reader was cancelled."}));
    EXPECT_FALSE(h.reader.File("big.img"));
    EXPECT_EQ(h.Sheet().result(), QDialog::Rejected);
}

TEST(RunAndEndTest, FinishSavesTheSettings) {
    CWizardHarness h;
    h.pStore->WriteUInt32("SetFactoryDefs", 5);
    h.pStore->WriteString("SerialPortNum", "two");
    const std::string strPath = h.MakeFile("logo.img");
    CLoaderApp app(h.bus, h.Services(), h.clock);
    WhenWizardShown([&](CLoaderWizard& sheet) {
        h.Attach(sheet);
        ASSERT_TRUE(h.Next());
        ASSERT_TRUE(h.Next());
        h.TypePath(strPath);
        ASSERT_TRUE(h.Next());
        ASSERT_TRUE(h.WaitForDownload());
        ASSERT_TRUE(h.Press(QWizard::FinishButton));
    });
    const char* argv[] = {"pellorin"};
    EXPECT_FALSE(app.InitInstance(1, argv));
    EXPECT_EQ(app.WizardResult(), ID_WIZFINISH);
    EXPECT_EQ(app.ExitInstance(), 0);
    EXPECT_EQ(StoredNumber(h, "ConnectMode"), 1u);
    EXPECT_EQ(StoredNumber(h, "SerialPortNum"), 1u);
    EXPECT_EQ(StoredNumber(h, "BitsPerSecond"), 6u);
    EXPECT_EQ(StoredNumber(h, "VComPortNum"), 1u);
    EXPECT_EQ(StoredNumber(h, "SetFactoryDefs"), 1u);
    EXPECT_TRUE(h.messages.Records().empty()) << h.messages.Texts().join('\n').toStdString();
}

TEST(RunAndEndTest, CancelLeavesTheStoredSettingsAlone) {
    CWizardHarness h;
    h.pStore->WriteUInt32("ConnectMode", 2);
    CLoaderApp app(h.bus, h.Services(), h.clock);
    WhenWizardShown([&](CLoaderWizard& sheet) {
        h.Attach(sheet);
        EXPECT_EQ(h.CurrentId(), IDD_CONNECT_MODE);
        h.Sheet().page(IDD_CONNECT_MODE)->findChild<QAbstractButton*>("control1003")->click();
        EXPECT_EQ(app.Settings().m_nConnectMode, CONNECT_VCOM);
        ASSERT_TRUE(h.Press(QWizard::CancelButton));
    });
    const char* argv[] = {"pellorin"};
    app.InitInstance(1, argv);
    EXPECT_EQ(app.WizardResult(), IDCANCEL);
    EXPECT_EQ(StoredNumber(h, "ConnectMode"), 2u);
    EXPECT_EQ(StoredNumber(h, "SetFactoryDefs"), 0xFFFFFFFFu);
}

TEST(RunAndEndTest, CommandLineRunShowsOnlyTheDownloadPageAndEndsWithTheStatus) {
    CWizardHarness h;
    h.adapter.UnplugFromBus();
    h.ServeOnPty();
    const std::string strPath = h.MakeFile("logo.img");
    SheetWatcher watcher;
    std::string strPort = std::to_string(CWizardHarness::kVComPort);
    char* argv[] = {const_cast<char*>("pellorin"),
                    const_cast<char*>("-f"),
                    const_cast<char*>(strPath.c_str()),
                    const_cast<char*>("-c"),
                    const_cast<char*>("vcom"),
                    const_cast<char*>("-p"),
                    strPort.data()};
    EXPECT_EQ(RunWizardApplication(7, argv, h.bus, h.Services(), h.clock), 0);
    ASSERT_EQ(watcher.shown.size(), 1u);
    EXPECT_EQ(watcher.shown[0], QList<int>({IDD_FILE_DOWNLOAD}));
    // The run's storing wait passes on the virtual clock while the reader on the pseudo-terminal
    // works in real time, so its record of the file may come after the run ended: wait for it.
    EXPECT_TRUE(ProcessUntil([&] { return h.reader.File("logo.img").has_value(); }));
    EXPECT_TRUE(h.messages.Records().empty()) << h.messages.Texts().join('\n').toStdString();
    // The settings are not written by a command-line run.
    EXPECT_EQ(StoredNumber(h, "ConnectMode"), 0xFFFFFFFFu);
}

TEST(RunAndEndTest, FailedCommandLineRunExitsWithItsStatusAndNoMessage) {
    CWizardHarness h;
    const std::string strPath = h.files / "app.dl";
    enginetest::WriteFile(strPath, enginetest::Firmware(".dl", "20150000050016"));
    char* argv[] = {const_cast<char*>("pellorin"), const_cast<char*>("-f"),
                    const_cast<char*>(strPath.c_str()), const_cast<char*>("-c"),
                    const_cast<char*>("usb")};
    EXPECT_EQ(RunWizardApplication(5, argv, h.bus, h.Services(), h.clock), RS_VERSION_TOO_LOW);
    EXPECT_TRUE(h.messages.Records().empty()) << h.messages.Texts().join('\n').toStdString();
    EXPECT_EQ(h.reader.CommandLetters(), "\x05PPPII");
}

TEST(RunAndEndTest, InvalidCommandLineShowsTheHelpThenTheInteractiveWizard) {
    CWizardHarness h;
    SheetWatcher watcher;
    WhenWizardShown([&](CLoaderWizard& sheet) {
        h.Attach(sheet);
        EXPECT_EQ(h.CurrentId(), IDD_CONNECT_MODE);
        h.Press(QWizard::CancelButton);
    });
    char* argv[] = {const_cast<char*>("pellorin"), const_cast<char*>("-f"),
                    const_cast<char*>("app.dl"), const_cast<char*>("-c"),
                    const_cast<char*>("modem")};
    EXPECT_EQ(RunWizardApplication(5, argv, h.bus, h.Services(), h.clock), 0);
    ASSERT_EQ(h.messages.Records().size(), 1u);
    EXPECT_EQ(h.messages.Records()[0].strCaption, "File Download Command Line Help");
    EXPECT_TRUE(
        h.messages.Records()[0].strText.contains("Usage: <executable filename> -f file_name"));
    ASSERT_EQ(watcher.shown.size(), 1u);
    EXPECT_EQ(watcher.shown[0].size(), 6);
}

// A desktop opens a file with the program (Exec=pellorin %f): the wizard starts with that file
// chosen on the file selection page, and no help box.
TEST(RunAndEndTest, OneFileTokenOpensTheWizardWithTheFilePreselected) {
    CWizardHarness h;
    const std::string strFile = h.MakeFile("logo.img");
    std::string strShown;
    WhenWizardShown([&](CLoaderWizard& sheet) {
        h.Attach(sheet);
        h.WalkToFileSelect();
        auto* pCombo = h.Page<CFileSelectPage>(IDD_FILE_SELECT)->findChild<QComboBox*>();
        strShown = pCombo->currentText().toStdString();
        h.Press(QWizard::CancelButton);
    });
    char* argv[] = {const_cast<char*>("pellorin"), const_cast<char*>(strFile.c_str())};
    EXPECT_EQ(RunWizardApplication(2, argv, h.bus, h.Services(), h.clock), 0);
    EXPECT_TRUE(h.messages.Records().empty());
    EXPECT_EQ(strShown, strFile);
}

}  // namespace
