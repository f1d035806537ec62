// SPDX-License-Identifier: MIT
// The standard buttons read as the page texts name them in each language, with working
// mnemonics, whatever Qt's own translations say.
#include <gtest/gtest.h>

#include <QFileDialog>
#include <QKeySequence>
#include <QLabel>
#include <QMessageBox>
#include <QRadioButton>
#include <QTest>

#include "core/app/UsageText.h"
#include "gui/ButtonTexts.h"
#include "gui/MessageBox.h"
#include "gui/ResourceIds.h"
#include "support/WizardHarness.h"

using namespace guitest;

namespace {

// Checks the captions on the wizard, message box and file dialog, and the column layout of the
// usage text. The wizard test sets the current language before it opens a sheet, while the dialog
// tests hand the language to the function that sets the texts. Tests that press keys first wait
// for the window to become active, then send Alt with a letter and look at where the page or the
// focus went.
class DesktopTextTest : public ::testing::Test {
protected:
    // Runs even when an ASSERT leaves a test early, so a failed German or Japanese round does not
    // pass its language on to the next test.
    ~DesktopTextTest() override { SetCurrentLanguage(Language::English); }
};

struct ButtonCase {
    Language language;
    const char* szBack;
    const char* szNext;
    const char* szFinish;
    const char* szCancel;
    // Must match the letter after '&' in szNext: W for "&Weiter >", N for the Japanese "(&N)".
    Qt::Key nextMnemonic;
};

const ButtonCase kButtonCases[] = {
    {Language::English, "< &Back", "&Next >", "&Finish", "Cancel", Qt::Key_N},
    {Language::German, "< &Zurück", "&Weiter >", "&Fertig stellen", "Abbrechen", Qt::Key_W},
    {Language::Japanese, "< 戻る(&B)", "次へ(&N) >", "終了(&F)", "キャンセル", Qt::Key_N},
};

TEST_F(DesktopTextTest, WizardButtonsCarryOurCaptionsAndTheirMnemonicsWork) {
    for (const ButtonCase& c : kButtonCases) {
        SetCurrentLanguage(c.language);
        CWizardHarness h;
        // Set before the sheet opens: the test picks no mode itself, and the key press below
        // counts on this one to reach IDD_SERIAL_SETTINGS.
        h.pSettings->m_nConnectMode = CONNECT_SERIAL;
        CLoaderWizard& sheet = h.OpenSheet();
        EXPECT_EQ(sheet.buttonText(QWizard::BackButton), QString::fromUtf8(c.szBack));
        EXPECT_EQ(sheet.buttonText(QWizard::NextButton), QString::fromUtf8(c.szNext));
        EXPECT_EQ(sheet.buttonText(QWizard::FinishButton), QString::fromUtf8(c.szFinish));
        EXPECT_EQ(sheet.buttonText(QWizard::CancelButton), QString::fromUtf8(c.szCancel));
        // This looks at the caption alone, where "&Weiter >" gives Alt+W; the key press below
        // shows that the button answers to it.
        EXPECT_EQ(QKeySequence::mnemonic(sheet.buttonText(QWizard::NextButton)),
                  QKeySequence(Qt::ALT | c.nextMnemonic));

        // Alt and the mnemonic letter press Next (an animated click): RS-232 leads to its port
        // page.
        sheet.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&sheet));
        QTest::keyClick(sheet.windowHandle(), c.nextMnemonic, Qt::AltModifier);
        EXPECT_TRUE(ProcessUntil([&] { return h.CurrentId() == IDD_SERIAL_SETTINGS; }, 5000))
            << QString::fromUtf8(c.szNext).toStdString();
    }
}

TEST_F(DesktopTextTest, MessageBoxAndFileDialogButtonsFollowTheLanguage) {
    QMessageBox box(QMessageBox::NoIcon, "pellorin", "text", QMessageBox::Ok);
    SetMessageBoxButtonTexts(box, Language::Japanese);
    EXPECT_EQ(box.button(QMessageBox::Ok)->text(), "OK");

    QFileDialog dialog;
    SetFileDialogTexts(dialog, Language::German);
    EXPECT_EQ(dialog.labelText(QFileDialog::Accept), "Ö&ffnen");
    EXPECT_EQ(dialog.labelText(QFileDialog::Reject), "Abbrechen");
    EXPECT_EQ(dialog.labelText(QFileDialog::FileName), "Datei&name:");
    // The same dialog is used again, so this also shows that a second call replaces the earlier
    // texts.
    SetFileDialogTexts(dialog, Language::Japanese);
    EXPECT_EQ(dialog.labelText(QFileDialog::Accept), "開く(&O)");
    EXPECT_EQ(dialog.labelText(QFileDialog::FileType), "ファイルの種類(&T):");
}

// The file dialog's field labels draw their mnemonic (underlined, no ampersand: the label is as
// wide as its text without it) and Alt with the letter moves to the field.
TEST_F(DesktopTextTest, FileDialogLabelsDrawTheirMnemonicAndItMovesToTheField) {
    struct Case {
        Language language;
        const char* szLabel;
        const char* szField;
        const char* szShown;
        Qt::Key key;
    };
    const Case cases[] = {
        {Language::English, "lookInLabel", "lookInCombo", "Look in:", Qt::Key_I},
        {Language::English, "fileNameLabel", "fileNameEdit", "File name:", Qt::Key_N},
        {Language::English, "fileTypeLabel", "fileTypeCombo", "Files of type:", Qt::Key_T},
        {Language::German, "lookInLabel", "lookInCombo", "Suchen in:", Qt::Key_S},
        {Language::German, "fileTypeLabel", "fileTypeCombo", "Dateityp:", Qt::Key_T},
        {Language::Japanese, "lookInLabel", "lookInCombo", "ファイルの場所(I):", Qt::Key_I},
        {Language::Japanese, "fileTypeLabel", "fileTypeCombo", "ファイルの種類(T):", Qt::Key_T},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.szShown);
        QFileDialog dialog;
        // A native dialog would not show the Qt child widgets that are looked up by name below.
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        SetFileDialogTexts(dialog, c.language);
        dialog.show();
        dialog.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
        auto* pLabel = dialog.findChild<QLabel*>(QString::fromLatin1(c.szLabel));
        auto* pField = dialog.findChild<QWidget*>(QString::fromLatin1(c.szField));
        ASSERT_NE(pLabel, nullptr);
        ASSERT_NE(pField, nullptr);
        QLabel plain(QString::fromUtf8(c.szShown));
        // With the same font, only the text can make the widths differ, so a visible '&' would
        // show up as a wider label.
        plain.setFont(pLabel->font());
        EXPECT_EQ(pLabel->sizeHint().width(), plain.sizeHint().width());
        // Takes the focus off the field first; otherwise a field that already had it would pass
        // without the key working.
        pLabel->setFocus();
        QTest::keyClick(&dialog, c.key, Qt::AltModifier);
        EXPECT_TRUE(pField->hasFocus()) << QApplication::focusWidget()->objectName().toStdString();
    }
}

TEST_F(DesktopTextTest, UsageBoxColumnsLineUpAtTabStops) {
    const QString strText = ExpandTabs(QString::fromStdString(UsageTextForTerminal()));
    EXPECT_FALSE(strText.contains(u'\t'));
    int nRows = 0;
    for (const QString& strLine : strText.split(u'\n')) {
        if (strLine.startsWith(u'-') || strLine.startsWith(u' ')) {
            // The first ": " of each row belongs at column 16, which is two tab stops of 8.
            EXPECT_EQ(strLine.indexOf(QStringLiteral(": ")), 16) << strLine.toStdString();
            ++nRows;
        }
    }
    // Without this count the loop would also pass if no line were recognised as a row.
    EXPECT_EQ(nRows, 8);
    // Stops count from the start of each line: after "ab" the tab becomes 6 spaces, and after the
    // line break a full 8.
    EXPECT_EQ(ExpandTabs(QStringLiteral("ab\tc\n\td")), QStringLiteral("ab      c\n        d"));
}

}  // namespace
