// SPDX-License-Identifier: MIT
// The file selection page: the history in the settings store, typed, picked, dropped and
// browsed files, and the file check before Next.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDropEvent>
#include <QFileDialog>
#include <QLineEdit>
#include <QMimeData>
#include <QTimer>
#include <QUrl>

#include "gui/ResourceIds.h"
#include "gui/pages/CFileSelectPage.h"
#include "support/WizardHarness.h"

using namespace guitest;

namespace {

using Entries = std::vector<std::string>;

// Drives the file selection page through a real sheet. A test must call Open before it uses page
// or combo, which are null until then; settings that the page should find on entry are made before
// Open.
class FileHistoryTest : public ::testing::Test {
protected:
    // Stores the history values, then walks to the file selection page.
    void Open(const std::vector<std::pair<int, std::string>>& stored = {}) {
        // The values go into the store before the walk, because the page reads them on the way in.
        // Positions are given explicitly, so a test can leave gaps or store a value beyond the
        // saved range.
        for (const auto& [nPosition, strPath] : stored) {
            h.pStore->WriteString("FileHistory" + std::to_string(nPosition), strPath);
        }
        h.WalkToFileSelect();
        page = h.Page<CFileSelectPage>(IDD_FILE_SELECT);
        combo = page->findChild<QComboBox*>();
    }
    std::string Stored(int nPosition) const {
        std::string strValue;
        return h.pStore->ReadString("FileHistory" + std::to_string(nPosition), strValue)
                   ? strValue
                   : std::string("<none>");
    }
    std::string EditText() const { return combo->lineEdit()->text().toStdString(); }
    void Pick(int nIndex) {
        combo->setCurrentIndex(nIndex);
        // Qt sends activated only when a user picks an entry, not for setCurrentIndex, so it is
        // emitted by hand.
        emit combo->activated(nIndex);
    }
    // Imitates a drag from a file manager: the enter event must be accepted before the drop is
    // sent. Both events are delivered synchronously, so the mime data on the stack lives long
    // enough.
    void Drop(const QStringList& paths) {
        QMimeData data;
        QList<QUrl> urls;
        for (const QString& strPath : paths) {
            urls.append(QUrl::fromLocalFile(strPath));
        }
        data.setUrls(urls);
        const QPointF at = combo->geometry().center();
        QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(page, &enter);
        ASSERT_TRUE(enter.isAccepted());
        QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(page, &drop);
    }

    CWizardHarness h;
    CFileSelectPage* page = nullptr;
    QComboBox* combo = nullptr;
};

TEST_F(FileHistoryTest, LoadsMostRecentFirstAndKeepsTheLowerOfTwoEqualValues) {
    Open({{0, "A"}, {1, "B"}, {3, "A"}});
    EXPECT_EQ(page->HistoryEntries(), (Entries{"A", "B"}));
    EXPECT_EQ(h.pSettings->m_strFilePath, "A");
    EXPECT_EQ(EditText(), "A");
}

TEST_F(FileHistoryTest, SkipsValuesTooLongForAPath) {
    const std::string strLong(CFileSelectPage::kMaxPath, 'x');
    // kMaxPath is 260, one more than the longest path accepted: the 260 characters at position 0
    // are skipped, the 259 at position 2 are kept.
    Open({{0, strLong}, {1, "B"}, {2, std::string(CFileSelectPage::kMaxPath - 1, 'y')}});
    EXPECT_EQ(page->HistoryEntries(), (Entries{"B", std::string(259, 'y')}));
    // Only the value at position 0 is preselected. As it was skipped, the path stays empty and "B"
    // does not step in for it.
    EXPECT_EQ(h.pSettings->m_strFilePath, "");
}

TEST_F(FileHistoryTest, NoHistoryAndNoPathReportsAnInvalidPathOnNext) {
    Open();
    EXPECT_TRUE(page->HistoryEntries().empty());
    EXPECT_EQ(EditText(), "");
    // True here does not mean that the page changed, so the current page is checked separately.
    ASSERT_TRUE(h.Next());
    EXPECT_EQ(h.CurrentId(), IDD_FILE_SELECT);
    EXPECT_EQ(h.messages.Texts(), QStringList({"The file path is invalid."}));
}

TEST_F(FileHistoryTest, PickingAnEntryMovesItToTheTop) {
    Open({{0, "A"}, {1, "B"}, {2, "C"}});
    Pick(2);
    EXPECT_EQ(page->HistoryEntries(), (Entries{"C", "A", "B"}));
    EXPECT_EQ(h.pSettings->m_strFilePath, "C");
    EXPECT_EQ(EditText(), "C");
}

TEST_F(FileHistoryTest, TypedPathsGoToTheTopComparedByteForByte) {
    // The two names differ only in the case of one letter, so the test needs a file system that
    // tells them apart.
    const std::string strFile = h.MakeFile("Logo.img");
    const std::string strOther = h.MakeFile("logo.img");
    Open({{0, "A"}, {1, strFile}, {2, "B"}});
    // Equal to an entry: that entry moves up, no copy.
    h.TypePath(strFile);
    EXPECT_EQ(h.pSettings->m_strFilePath, strFile);
    // Called directly, this returns the page's answer to Next: kNeighbourPage means that the file
    // was accepted and the history updated.
    EXPECT_EQ(page->OnWizardNext(), kNeighbourPage);
    EXPECT_EQ(page->HistoryEntries(), (Entries{strFile, "A", "B"}));
    // Differing only in letter case: a new entry.
    h.TypePath(strOther);
    EXPECT_EQ(page->OnWizardNext(), kNeighbourPage);
    EXPECT_EQ(page->HistoryEntries(), (Entries{strOther, strFile, "A", "B"}));
    EXPECT_EQ(h.pSettings->m_strFileName, "logo.img");
    // Every successful Next saves the history.
    EXPECT_EQ(Stored(0), strOther);
    // The new entry pushed "B" from position 2 to position 3, and the store has followed the list.
    EXPECT_EQ(Stored(3), "B");
}

TEST_F(FileHistoryTest, OnlyTheFirstTenEntriesAreSaved) {
    // Position 10 is just past the saved range of 0 to 9, so this value shows whether saving
    // touches anything beyond it.
    Open({{10, "left over"}});
    std::vector<std::string> paths;
    for (int n = 0; n < 11; ++n) {
        paths.push_back(h.MakeFile("file" + std::to_string(n) + ".img"));
        h.TypePath(paths.back());
        ASSERT_EQ(page->OnWizardNext(), kNeighbourPage) << n;
    }
    // The list in memory is not cut to ten. The count is exactly the eleven typed files, so the
    // value stored at position 10 was not loaded either.
    EXPECT_EQ(page->HistoryEntries().size(), 11u);
    for (int nPosition = 0; nPosition < 10; ++nPosition) {
        // The newest comes first: position 0 holds file10 and position 9 holds file1, which leaves
        // file0 unsaved.
        EXPECT_EQ(Stored(nPosition), paths[static_cast<std::size_t>(10 - nPosition)]);
    }
    // The oldest is not written; a value at a higher position is left as it was.
    EXPECT_EQ(Stored(10), "left over");
}

TEST_F(FileHistoryTest, InvalidEntryIsRemovedAndTheNextOneTakesItsPlace) {
    const std::string strGood = h.MakeFile("good.img");
    // missing.img is never created, so the preselected entry fails the file check.
    Open({{0, h.files / "missing.img"}, {1, strGood}});
    ASSERT_TRUE(h.Next());
    EXPECT_EQ(h.CurrentId(), IDD_FILE_SELECT);
    // One message for one press: the entry that moves up is offered in the field, and the page
    // stays until Next is pressed again.
    EXPECT_EQ(h.messages.Texts(), QStringList({"The file path is invalid."}));
    EXPECT_EQ(page->HistoryEntries(), (Entries{strGood}));
    EXPECT_EQ(h.pSettings->m_strFilePath, strGood);
    EXPECT_EQ(EditText(), strGood);
}

TEST_F(FileHistoryTest, PathHandedInBeforeThePageWinsOverTheHistory) {
    // Set before Open, because the page takes its path from the history only when none is there
    // yet. The path is also stored at position 1, so it must move to the top without leaving a
    // second copy.
    h.pSettings->m_strFilePath = "/handed/in.img";
    Open({{0, "A"}, {1, "/handed/in.img"}});
    EXPECT_EQ(page->HistoryEntries(), (Entries{"/handed/in.img", "A"}));
    EXPECT_EQ(h.pSettings->m_strFilePath, "/handed/in.img");
}

TEST_F(FileHistoryTest, DroppedFilesGiveThePathOfTheFirstOnly) {
    const std::string strFirst = h.MakeFile("first.img");
    Open({{0, "A"}});
    Drop({QString::fromStdString(strFirst), QString::fromStdString(h.MakeFile("second.img")),
          QString::fromStdString(h.MakeFile("third.img"))});
    EXPECT_EQ(h.pSettings->m_strFilePath, strFirst);
    EXPECT_EQ(EditText(), strFirst);
    // A drop changes the path and the edit text but not the list; a path enters the history when
    // Next accepts it.
    EXPECT_EQ(page->HistoryEntries(), (Entries{"A"}));

    // A folder is no file to download.
    Drop({QString::fromStdString(h.files.Path())});
    // The folder is refused by the check on Next, with the same message as a missing file.
    ASSERT_TRUE(h.Next());
    EXPECT_EQ(h.CurrentId(), IDD_FILE_SELECT);
    EXPECT_EQ(h.messages.Texts(), QStringList({"The file path is invalid."}));
}

TEST_F(FileHistoryTest, BrowsedFileBecomesThePathWithoutChangingTheList) {
    const std::string strChosen = h.MakeFile("chosen.dl");
    Open({{0, "A"}});
    QStringList filters;
    // OnBrowse does not return until its dialog is closed, so the steps that operate the dialog
    // are queued first and run inside the dialog's own event loop.
    QTimer::singleShot(0, [&] {
        auto* pDialog = page->findChild<QFileDialog*>(QStringLiteral("browseDialog"));
        ASSERT_NE(pDialog, nullptr);
        filters = pDialog->nameFilters();
        pDialog->selectFile(QString::fromStdString(strChosen));
        // accept is protected in QFileDialog, so it is called by name through the meta-object.
        QMetaObject::invokeMethod(pDialog, "accept");
    });
    page->OnBrowse();
    EXPECT_EQ(h.pSettings->m_strFilePath, strChosen);
    EXPECT_EQ(EditText(), strChosen);
    EXPECT_EQ(page->HistoryEntries(), (Entries{"A"}));
    // Asserted before the list is indexed; it would still be empty if the queued steps had not
    // found the dialog.
    ASSERT_EQ(filters.size(), 11);
    EXPECT_EQ(filters[3], "Firmware files (*.adl *.dl)");

    // Cancel changes nothing.
    QTimer::singleShot(0, [&] { page->findChild<QFileDialog*>()->reject(); });
    page->OnBrowse();
    EXPECT_EQ(h.pSettings->m_strFilePath, strChosen);
}

TEST_F(FileHistoryTest, FactoryDefaultsBoxFollowsAndSetsTheSetting) {
    // Set before the page opens, so that the first check shows the box taking its state from the
    // setting. The two clicks then test the other direction, on and off.
    h.pSettings->m_bSetFactoryDefs = false;
    Open();
    auto* pBox = page->findChild<QCheckBox*>();
    EXPECT_FALSE(pBox->isChecked());
    pBox->click();
    EXPECT_TRUE(h.pSettings->m_bSetFactoryDefs);
    pBox->click();
    EXPECT_FALSE(h.pSettings->m_bSetFactoryDefs);
}

}  // namespace
