// SPDX-License-Identifier: MIT
// How a run ends: Cancel during a transfer, Finish that saves the settings and Cancel that
// does not (through the application object), and the command-line run with a display.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QProgressBar>
#include <QTest>
#include <QTimer>
#include <cstdio>

#include "core/link/Progress.h"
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
    // Installed on the application object, the filter sees the events of every object in it, so a
    // sheet built deep inside the code under test is noticed too. The QApplication has to exist
    // first.
    SheetWatcher() { QApplication::instance()->installEventFilter(this); }
    ~SheetWatcher() override { QApplication::instance()->removeEventFilter(this); }
    std::vector<QList<int>> shown;

protected:
    bool eventFilter(QObject* pObject, QEvent* pEvent) override {
        if (pEvent->type() == QEvent::Show) {
            // The type decides, not the object name. The page ids are copied at the moment of the
            // Show event, so a test can still read them after the sheet is gone.
            if (auto* pSheet = qobject_cast<CLoaderWizard*>(pObject)) {
                shown.push_back(pSheet->pageIds());
            }
        }
        // Answering false lets the event go on to its receiver; true would swallow it.
        return false;
    }
};

// The marker 0xFFFFFFFF stands until a read replaces it, and the result of ReadUInt32 is dropped.
// Tests compare with it to show that a key was never written.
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
    // The user asked for the end: no box says so before the wizard closes.
    EXPECT_TRUE(h.messages.Records().empty()) << h.messages.Texts().join('\n').toStdString();
    EXPECT_FALSE(h.reader.File("big.img"));
    EXPECT_EQ(h.Sheet().result(), QDialog::Rejected);
}

// A firmware file whose install the reader confirms after nInstallMs, then reboots.
std::string Firmware(CWizardHarness& h, int nInstallMs = 60000) {
    h.reader.Configure([nInstallMs](SimReaderConfig& c) { c.m_nInstallDelayMs = nInstallMs; });
    const std::string strPath = h.files / "app.adl";
    enginetest::WriteFile(strPath, enginetest::Firmware(".adl", "21000000050016"));
    return strPath;
}

// Cancel once the reader has the whole firmware file: the page says the file was sent, and the
// one box says that the reader may still be installing or rebooting, in the user's language.
TEST(RunAndEndTest, CancelInTheWaitAfterAWholeFileSaysItWasSentAndTheReaderMayBeBusy) {
    const char* szEnglishHint =
        "The reader may still be installing the firmware or rebooting: leave it connected and "
        "powered until it answers again.";
    struct Case {
        Language language;
        int nPhase;
        const char* szSent;
        const char* szHint;
    };
    const Case cases[] = {
        {Language::English, PHASE_INSTALLING, "The file was sent to the reader.", szEnglishHint},
        {Language::English, PHASE_REBOOTING, "The file was sent to the reader.", szEnglishHint},
        {Language::German, PHASE_INSTALLING, "Die Datei wurde an das Lesegerät gesendet.",
         "Das Lesegerät installiert möglicherweise noch die Firmware oder startet neu: lassen "
         "Sie es angeschlossen und eingeschaltet, bis es wieder antwortet."},
        {Language::Japanese, PHASE_INSTALLING, "ファイルはリーダーに送信されました。",
         "リーダーはまだファームウェアのインストール中または再起動中の可能性があります。"
         "応答するまで接続と電源を保ってください。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.language)) + " phase " +
                     std::to_string(c.nPhase));
        SetCurrentLanguage(c.language);
        CWizardHarness h;
        h.WalkToFileSelect();
        h.TypePath(Firmware(h, c.nPhase == PHASE_REBOOTING ? 2000 : 60000));
        h.DuringDownload([&] { h.Press(QWizard::CancelButton); }, c.nPhase);
        ASSERT_TRUE(h.Next());
        ASSERT_TRUE(ProcessUntil([&] { return !h.Sheet().isVisible(); }));
        auto* pPage = h.Page<CFileDownloadPage>(IDD_FILE_DOWNLOAD);
        EXPECT_EQ(pPage->findChild<QLabel*>("control1020")->text(), QString::fromUtf8(c.szSent));
        EXPECT_EQ(h.messages.Texts(), QStringList({QString::fromUtf8(c.szHint)}));
        EXPECT_EQ(pPage->Job().FinalStatus().m_nCode, RS_CANCELLED);
        EXPECT_EQ(h.Sheet().result(), QDialog::Rejected);
    }
    SetCurrentLanguage(Language::English);
}

TEST(RunAndEndTest, CommandLineRunCancelledWhileTheReaderInstallsExitsCancelled) {
    CWizardHarness h;
    const std::string strPath = Firmware(h);
    WhenWizardShown([&](CLoaderWizard& sheet) {
        h.Attach(sheet);
        h.DuringDownload([&] { h.Press(QWizard::CancelButton); }, PHASE_INSTALLING);
    });
    char* argv[] = {const_cast<char*>("pellorin"), const_cast<char*>("-f"),
                    const_cast<char*>(strPath.c_str()), const_cast<char*>("-c"),
                    const_cast<char*>("usb")};
    EXPECT_EQ(RunWizardApplication(5, argv, h.bus, h.Services(), h.clock), RS_CANCELLED);
    EXPECT_TRUE(h.messages.Records().empty()) << h.messages.Texts().join('\n').toStdString();
}

// The install wait reports once a second; between its reports the window still handles the
// user's events at least every 50 ms. Measured on the virtual clock: a key pressed 10 ms after
// a report is handled when the window next handles events.
TEST(RunAndEndTest, EscDuringTheInstallWaitIsHandledWithinFiftyMilliseconds) {
    CWizardHarness h;
    h.WalkToFileSelect();
    h.TypePath(Firmware(h));
    auto* pPage = h.Page<CFileDownloadPage>(IDD_FILE_DOWNLOAD);
    auto* pCurrent = pPage->findChild<QProgressBar*>(QStringLiteral("control1010"));
    std::vector<std::pair<int, std::int64_t>> ticks;
    QObject::connect(pCurrent, &QProgressBar::valueChanged, [&](int nValue) {
        if (pPage->Job().m_nLastPhase == PHASE_INSTALLING) {
            ticks.emplace_back(nValue, h.clock.NowMs());
        }
    });
    std::int64_t nKeyDueMs = -1;
    std::int64_t nHandledMs = -1;
    std::int64_t nEndMs = -1;
    QObject::connect(pPage, &CFileDownloadPage::DownloadFinished,
                     [&] { nEndMs = h.clock.NowMs(); });
    QTimer pump;
    pump.setInterval(0);
    QObject::connect(&pump, &QTimer::timeout, [&] {
        if (!pPage->IsRunning() || pPage->Job().m_nLastPhase != PHASE_INSTALLING) {
            return;
        }
        if (nKeyDueMs < 0 && ticks.size() >= 3) {
            nKeyDueMs = ticks.back().second + 10;
        } else if (nKeyDueMs >= 0 && nHandledMs < 0 && h.clock.NowMs() >= nKeyDueMs) {
            nHandledMs = h.clock.NowMs();
            QTest::keyClick(&h.Sheet(), Qt::Key_Escape);
        }
    });
    pump.start();
    ASSERT_TRUE(h.Next());
    ASSERT_TRUE(ProcessUntil([&] { return !h.Sheet().isVisible(); }));
    ASSERT_GE(nHandledMs, 0);
    const std::int64_t nLatencyMs = nHandledMs - nKeyDueMs;
    std::printf("key press latency during the install wait: %lld ms (virtual clock)\n",
                static_cast<long long>(nLatencyMs));
    EXPECT_LE(nLatencyMs, kWaitEventSliceMs);
    // The cancel ends the wait at once rather than at its next report.
    EXPECT_TRUE(pPage->Job().m_bCancel);
    EXPECT_LE(nEndMs - nKeyDueMs, kWaitEventSliceMs);
    // Until then the wait's ticks are those of a 100 s wait: one report a second (and the
    // reply poll that follows each).
    ASSERT_GE(ticks.size(), 3u);
    const std::int64_t nTickMs = ticks[1].second - ticks[0].second;
    EXPECT_GE(nTickMs, 1000);
    EXPECT_LT(nTickMs, 1000 + kWaitEventSliceMs);
    for (std::size_t i = 1; i < ticks.size() && ticks[i].second < nHandledMs; ++i) {
        EXPECT_EQ(ticks[i].first, ticks[i - 1].first + 1);
        EXPECT_EQ(ticks[i].second - ticks[i - 1].second, nTickMs);
    }
}

TEST(RunAndEndTest, FinishSavesTheSettings) {
    CWizardHarness h;
    // Neither seeded value may survive: the 5 and the text "two" must both read back as 1 after
    // Finish.
    h.pStore->WriteUInt32("SetFactoryDefs", 5);
    h.pStore->WriteString("SerialPortNum", "two");
    const std::string strPath = h.MakeFile("logo.img");
    CLoaderApp app(h.bus, h.Services(), h.clock);
    // The script is registered before InitInstance, which runs the sheet modally and returns only
    // when the script has ended it. Attach points the harness helpers at the application's sheet.
    WhenWizardShown([&](CLoaderWizard& sheet) {
        h.Attach(sheet);
        // No mode is clicked, so the default USB applies: the first Next connects and shows the
        // reader configuration page, the second reaches the file selection page.
        ASSERT_TRUE(h.Next());
        ASSERT_TRUE(h.Next());
        h.TypePath(strPath);
        ASSERT_TRUE(h.Next());
        ASSERT_TRUE(h.WaitForDownload());
        ASSERT_TRUE(h.Press(QWizard::FinishButton));
    });
    const char* argv[] = {"pellorin"};
    // False is the expected answer even after Finish; how the wizard ended is read from
    // WizardResult.
    EXPECT_FALSE(app.InitInstance(1, argv));
    EXPECT_EQ(app.WizardResult(), ID_WIZFINISH);
    EXPECT_EQ(app.ExitInstance(), 0);
    // The application was given the harness's own store through Services, so these reads see what
    // it wrote.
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
        // Shows that the click did change the settings in memory; otherwise the unchanged 2 in the
        // store below would prove nothing about Cancel.
        EXPECT_EQ(app.Settings().m_nConnectMode, CONNECT_VCOM);
        ASSERT_TRUE(h.Press(QWizard::CancelButton));
    });
    const char* argv[] = {"pellorin"};
    app.InitInstance(1, argv);
    EXPECT_EQ(app.WizardResult(), IDCANCEL);
    EXPECT_EQ(StoredNumber(h, "ConnectMode"), 2u);
    // The key was never seeded, so the marker shows that Cancel did not add it either.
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
    // The failure is told by the exit status alone; the next check makes sure no message box was
    // raised.
    EXPECT_EQ(RunWizardApplication(5, argv, h.bus, h.Services(), h.clock), RS_VERSION_TOO_LOW);
    EXPECT_TRUE(h.messages.Records().empty()) << h.messages.Texts().join('\n').toStdString();
    // The hex escape ends at the first P, which is no hex digit, so the literal begins with one
    // byte of value 5 followed by letters.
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
    // The mode "modem" is refused. The help box is recorded rather than shown, so it does not
    // block, and the wizard then opens as usual; cancelling it still gives exit status 0.
    EXPECT_EQ(RunWizardApplication(5, argv, h.bus, h.Services(), h.clock), 0);
    ASSERT_EQ(h.messages.Records().size(), 1u);
    EXPECT_EQ(h.messages.Records()[0].strCaption, "File Download Command Line Help");
    EXPECT_TRUE(
        h.messages.Records()[0].strText.contains("Usage: <executable filename> -f file_name"));
    ASSERT_EQ(watcher.shown.size(), 1u);
    // The interactive sheet holds six pages: connection mode, the two port settings pages, reader
    // configuration, file selection and download. The command-line sheet above has just the last.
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
        // Since Attach has set the active sheet, this walks the application's wizard and opens
        // none of its own.
        h.WalkToFileSelect();
        auto* pCombo = h.Page<CFileSelectPage>(IDD_FILE_SELECT)->findChild<QComboBox*>();
        // Copied out here because the combo box belongs to a sheet that ends with the run, while
        // the comparison comes after it.
        strShown = pCombo->currentText().toStdString();
        h.Press(QWizard::CancelButton);
    });
    char* argv[] = {const_cast<char*>("pellorin"), const_cast<char*>(strFile.c_str())};
    EXPECT_EQ(RunWizardApplication(2, argv, h.bus, h.Services(), h.clock), 0);
    EXPECT_TRUE(h.messages.Records().empty());
    EXPECT_EQ(strShown, strFile);
}

}  // namespace
