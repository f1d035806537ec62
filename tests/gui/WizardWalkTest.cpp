// SPDX-License-Identifier: MIT
// The wizard from the connection mode page to a finished download against the simulated
// reader: over USB on the simulated HID bus and over a virtual COM port on a pseudo-terminal.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>

#include "gui/ResourceIds.h"
#include "gui/pages/CFileDownloadPage.h"
#include "gui/pages/CReaderInfoPage.h"
#include "support/WizardHarness.h"

using namespace guitest;

namespace {

QString LabelText(QWidget* pPage, int nId) {
    return pPage->findChild<QLabel*>(QStringLiteral("control%1").arg(nId))->text();
}

// Checks what the download page shows after a successful single-file run.
void ExpectFinishedDownload(CWizardHarness& h, const std::string& strName) {
    QWidget* pPage = h.Sheet().page(IDD_FILE_DOWNLOAD);
    EXPECT_EQ(LabelText(pPage, IDC_RESULT_TEXT), "The file was successfully downloaded.");
    EXPECT_FALSE(pPage->findChild<QLabel*>(QStringLiteral("control%1").arg(IDC_RESULT_ICON))
                     ->pixmap()
                     .isNull());
    auto* pList = pPage->findChild<QListWidget*>();
    ASSERT_EQ(pList->count(), 1);
    EXPECT_EQ(pList->item(0)->text().toStdString(), strName);
    EXPECT_TRUE(pList->isEnabled());
    EXPECT_TRUE(h.ButtonEnabled(QWizard::BackButton));
    EXPECT_TRUE(h.ButtonEnabled(QWizard::FinishButton));
    // A reader on a pseudo-terminal runs in real time beside the run's virtual clock: its record
    // of the file can come a little after the run has ended, so wait for the record itself.
    EXPECT_TRUE(ProcessUntil([&] { return h.reader.File(strName).has_value(); }));
    const auto file = h.reader.File(strName);
    ASSERT_TRUE(file);
    EXPECT_EQ(file->m_data.size(), 1000u);
}

TEST(WizardWalkTest, UsbFromConnectionModeToFinishedDownload) {
    CWizardHarness h;
    h.pSettings->m_strTitle = "Pellorin - Version 0048";
    h.OpenSheet();
    EXPECT_EQ(h.CurrentId(), IDD_CONNECT_MODE);
    EXPECT_EQ(h.Sheet().windowTitle(), "Pellorin - Version 0048");
    EXPECT_FALSE(h.ButtonEnabled(QWizard::BackButton));
    EXPECT_EQ(h.Subtitle(), "Mode: USB; Reader ID: 0000000000; Versions: 0000/0000/0000");

    // USB connects on leaving the first page, with the closing 'W'.
    ASSERT_TRUE(h.Next());
    ASSERT_EQ(h.CurrentId(), IDD_READER_INFO);
    EXPECT_EQ(h.reader.CommandLetters(), "\x05PPPIWI");
    EXPECT_EQ(h.Sheet().windowTitle(), "Pellorin");
    QWidget* pInfo = h.Sheet().page(IDD_READER_INFO);
    EXPECT_EQ(LabelText(pInfo, IDC_SERIAL_NUMBER), "1234567890");
    EXPECT_EQ(LabelText(pInfo, IDC_APP_VERSION), "0310");
    EXPECT_EQ(h.Subtitle(), "Mode: USB; Reader ID: 1234567890; Versions: 0310/0105/0007");

    ASSERT_TRUE(h.Next());
    ASSERT_EQ(h.CurrentId(), IDD_FILE_SELECT);
    const std::string strPath = h.MakeFile("logo.img");
    h.TypePath(strPath);
    // While the job sends, only Cancel acts and the step text names the file.
    bool bChecked = false;
    h.DuringDownload(
        [&] {
            bChecked = true;
            EXPECT_FALSE(h.ButtonEnabled(QWizard::BackButton));
            EXPECT_FALSE(h.ButtonEnabled(QWizard::FinishButton));
            EXPECT_TRUE(h.ButtonEnabled(QWizard::CancelButton));
            EXPECT_EQ(LabelText(h.Sheet().page(IDD_FILE_DOWNLOAD), IDC_STEP_TEXT),
                      "Downloading logo.img...");
        },
        PHASE_SENDING);
    ASSERT_TRUE(h.Next());
    ASSERT_EQ(h.CurrentId(), IDD_FILE_DOWNLOAD);
    ASSERT_TRUE(h.WaitForDownload());
    EXPECT_TRUE(bChecked);
    ExpectFinishedDownload(h, "logo.img");

    // Back and Next again: the page is cleared on arrival, the icon once the job starts.
    ASSERT_TRUE(h.Back());
    ASSERT_EQ(h.CurrentId(), IDD_FILE_SELECT);
    h.TypePath(h.MakeFile("second.img"));
    QWidget* pPage = h.Sheet().page(IDD_FILE_DOWNLOAD);
    h.DuringDownload([&] {
        EXPECT_EQ(pPage->findChild<QListWidget*>()->count(), 0);
        EXPECT_EQ(LabelText(pPage, IDC_RESULT_TEXT), "");
        EXPECT_TRUE(pPage->findChild<QLabel*>("control1022")->pixmap().isNull());
        EXPECT_LE(pPage->findChild<QProgressBar*>("control1011")->value(), 50);
    });
    ASSERT_TRUE(h.Next());
    ASSERT_TRUE(h.WaitForDownload());
    EXPECT_EQ(pPage->findChild<QListWidget*>()->item(0)->text(), "second.img");
    EXPECT_TRUE(h.messages.Records().empty()) << h.messages.Texts().join('\n').toStdString();
}

// A downloaded name with line breaks is listed with them written out, on one line.
TEST(WizardWalkTest, DownloadedNamesAreListedWithControlCharactersWrittenOut) {
    CWizardHarness h;
    h.OpenSheet();
    auto* pPage = static_cast<CFileDownloadPage*>(h.Sheet().page(IDD_FILE_DOWNLOAD));
    pPage->AddDownloadedFile("a\nThe file was successfully downloaded.\r.img");
    auto* pList = pPage->findChild<QListWidget*>();
    ASSERT_EQ(pList->count(), 1);
    EXPECT_EQ(pList->item(0)->text().toStdString(),
              "a\\nThe file was successfully downloaded.\\r.img");
}

// A reader's reply text in the failure message is shown with its controls written out.
TEST(WizardWalkTest, AReadersReplyTextInTheFailureMessageIsWrittenOut) {
    CWizardHarness h;
    h.WalkToFileSelect();
    h.reader.Configure([](SimReaderConfig& c) {
        c.m_answers['1'] = SimAnswer::Reply('x', enginetest::kHostileReplyText);
    });
    h.TypePath(h.MakeFile("logo.img"));
    ASSERT_TRUE(h.Next());
    ASSERT_TRUE(h.WaitForDownload());
    EXPECT_EQ(h.messages.Texts(),
              QStringList({QString::fromStdString(
                  "The following response type was unexpectedly received from the reader: x " +
                  enginetest::kHostileReplyShown)}));
}

TEST(WizardWalkTest, VirtualComFromConnectionModeToFinishedDownload) {
    CWizardHarness h;
    h.adapter.UnplugFromBus();
    h.ServeOnPty();
    h.OpenSheet();
    ASSERT_TRUE(h.ChooseMode(CONNECT_VCOM));
    ASSERT_EQ(h.CurrentId(), IDD_VCOM_SETTINGS);
    // Nothing is sent before the port page's Next.
    EXPECT_EQ(h.reader.CommandLetters(), "");
    auto* pPorts = h.Sheet().page(IDD_VCOM_SETTINGS)->findChild<QComboBox*>();
    ASSERT_EQ(pPorts->count(), 100);
    pPorts->setCurrentIndex(CWizardHarness::kVComPort - 1);
    emit pPorts->activated(CWizardHarness::kVComPort - 1);
    EXPECT_EQ(h.pSettings->m_nVComPortNum, CWizardHarness::kVComPort);

    ASSERT_TRUE(h.Next());
    ASSERT_EQ(h.CurrentId(), IDD_READER_INFO) << h.messages.Texts().join('\n').toStdString();
    EXPECT_EQ(h.Subtitle(), "Mode: USB VCom; Reader ID: 1234567890; Versions: 0310/0105/0007");
    ASSERT_TRUE(h.Next());
    ASSERT_EQ(h.CurrentId(), IDD_FILE_SELECT);
    h.TypePath(h.MakeFile("logo.img"));
    ASSERT_TRUE(h.Next());
    ASSERT_EQ(h.CurrentId(), IDD_FILE_DOWNLOAD);
    ASSERT_TRUE(h.WaitForDownload());
    ExpectFinishedDownload(h, "logo.img");
    EXPECT_TRUE(h.messages.Records().empty()) << h.messages.Texts().join('\n').toStdString();
}

}  // namespace
