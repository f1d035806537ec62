// SPDX-License-Identifier: MIT
// What a screen reader meets on every page: each control that takes the focus, each progress bar
// and the file list has a name (its label's text), the bars tell their value, and a page that
// becomes current hands the focus to its first control.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QComboBox>
#include <QLabel>
#include <QProgressBar>
#include <QTest>

#include "gui/ResourceIds.h"
#include "support/WizardHarness.h"

using namespace guitest;

namespace {

class AccessibilityTest : public ::testing::Test {
protected:
    ~AccessibilityTest() override { SetCurrentLanguage(Language::English); }
};

// The name a screen reader announces: that of the label that labels the control, else its own
// (a combo box's own name is its value, not a name).
QString AnnouncedName(QAccessibleInterface* pInterface) {
    const auto labels = pInterface->relations(QAccessible::Label);
    if (!labels.isEmpty()) {
        return labels.first().first->text(QAccessible::Name);
    }
    return pInterface->role() == QAccessible::ComboBox ? QString()
                                                       : pInterface->text(QAccessible::Name);
}

// Every control of the page's accessibility tree that a user reaches or reads without a name.
void CollectUnnamed(QAccessibleInterface* pInterface, QStringList& unnamed) {
    for (int i = 0; i < pInterface->childCount(); ++i) {
        QAccessibleInterface* pChild = pInterface->child(i);
        if (pChild == nullptr) {
            continue;
        }
        const QAccessible::State state = pChild->state();
        const bool bReached = state.focusable || pChild->role() == QAccessible::ProgressBar ||
                              pChild->role() == QAccessible::List;
        if (bReached && !state.invisible && AnnouncedName(pChild).isEmpty()) {
            unnamed.append(pChild->object()->objectName());
        }
        CollectUnnamed(pChild, unnamed);
    }
}

QStringList UnnamedControls(QWidget* pPage) {
    QStringList unnamed;
    CollectUnnamed(QAccessible::queryAccessibleInterface(pPage), unnamed);
    return unnamed;
}

QString AccessibleName(QWidget* pWidget) {
    return AnnouncedName(QAccessible::queryAccessibleInterface(pWidget));
}

// The focus is on the page, or on the wizard's button when the page has no control to take it.
bool FocusIsOnThePageOrItsButton(CWizardHarness& h) {
    QWidget* pFocus = QApplication::focusWidget();
    QWidget* pPage = h.Sheet().currentPage();
    return pFocus != nullptr && pFocus->isVisible() &&
           (pPage->isAncestorOf(pFocus) || qobject_cast<QAbstractButton*>(pFocus) != nullptr);
}

TEST_F(AccessibilityTest, EveryPageNamesItsControlsAndTakesTheFocus) {
    struct Case {
        Language language;
        const char* szPortName;
        const char* szCurrentName;
        const char* szListName;
    };
    const Case cases[] = {
        {Language::English, "Serial port:", "Current progress:", "Downloaded file(s):"},
        {Language::German, "Schnittstelle:", "Aktuelle Datei:", "Gesendete Datei(en):"},
        {Language::Japanese, "ポート番号:", "現在の進捗:", "ダウンロード・ファイル:"},
    };
    for (const Case& c : cases) {
        SetCurrentLanguage(c.language);
        CWizardHarness h;
        h.ServeOnPty();
        h.pSettings->m_nVComPortNum = CWizardHarness::kVComPort;
        CLoaderWizard& sheet = h.OpenSheet();
        sheet.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&sheet));
        auto check = [&](int nPage) {
            SCOPED_TRACE("page " + std::to_string(nPage) + " language " +
                         std::to_string(static_cast<int>(c.language)));
            ASSERT_EQ(h.CurrentId(), nPage);
            QCoreApplication::processEvents();
            EXPECT_EQ(UnnamedControls(sheet.page(nPage)), QStringList());
            EXPECT_TRUE(FocusIsOnThePageOrItsButton(h))
                << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName()
                                                : QStringLiteral("none"))
                       .toStdString();
        };
        check(IDD_CONNECT_MODE);
        ASSERT_TRUE(h.ChooseMode(CONNECT_SERIAL));
        check(IDD_SERIAL_SETTINGS);
        EXPECT_EQ(AccessibleName(sheet.page(IDD_SERIAL_SETTINGS)->findChild<QComboBox*>()),
                  QString::fromUtf8(c.szPortName));
        ASSERT_TRUE(h.Back());
        ASSERT_TRUE(h.ChooseMode(CONNECT_VCOM));
        check(IDD_VCOM_SETTINGS);
        ASSERT_TRUE(h.Back());
        ASSERT_TRUE(h.ChooseMode(CONNECT_USB));
        check(IDD_READER_INFO);
        ASSERT_TRUE(h.Next());
        check(IDD_FILE_SELECT);
        h.TypePath(h.MakeFile("logo.img"));
        ASSERT_TRUE(h.Next());
        check(IDD_FILE_DOWNLOAD);
        ASSERT_TRUE(h.WaitForDownload());
        QWidget* pPage = sheet.page(IDD_FILE_DOWNLOAD);
        auto* pCurrent = pPage->findChild<QProgressBar*>(QStringLiteral("control1010"));
        EXPECT_EQ(AccessibleName(pCurrent), QString::fromUtf8(c.szCurrentName));
        EXPECT_EQ(AccessibleName(pPage->findChild<QWidget*>(QStringLiteral("control1012"))),
                  QString::fromUtf8(c.szListName));
        // The bar tells its value, a percentage.
        QAccessibleInterface* pBar = QAccessible::queryAccessibleInterface(pCurrent);
        ASSERT_NE(pBar->valueInterface(), nullptr);
        EXPECT_EQ(pBar->valueInterface()->currentValue().toInt(), 100);
        EXPECT_EQ(pBar->valueInterface()->maximumValue().toInt(), 100);
        EXPECT_EQ(pBar->text(QAccessible::Value), QStringLiteral("100"));
    }
}

}  // namespace
