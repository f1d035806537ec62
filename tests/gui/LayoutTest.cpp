// SPDX-License-Identifier: MIT
// Controls laid out from the templates in a desktop font of any size: a caption that grows or
// wraps pushes what lies right of it or below it, so no control covers another and all stay
// inside the dialog.
#include <gtest/gtest.h>

#include <unistd.h>

#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QProgressBar>

#include "gui/CReconnectDlg.h"
#include "gui/CWizardOwnerWnd.h"
#include "gui/DialogControls.h"
#include "gui/DialogTemplates.h"
#include "gui/ElidingComboBox.h"
#include "gui/GuiResources.h"
#include "gui/ResourceIds.h"
#include "gui/pages/CPortSettingsPage.h"
#include "support/WizardHarness.h"

namespace {

// Builds dialogs and wizard pages, then compares the places their widgets actually took. The first
// test runs CDialogControls on a bare widget; the later ones open the reconnect dialog or a whole
// sheet through the harness and walk it to the page they measure, and the last one renders images
// alone. The current language and the application font are shared by the whole process, so they
// are set before the widgets that depend on them are created. The fixture's destructor puts
// English back even after a failed ASSERT has left a test early.
class LayoutTest : public ::testing::Test {
protected:
    ~LayoutTest() override { SetCurrentLanguage(Language::English); }
};

// Names the failing combination. The language appears as its enum number and the scale with six
// decimals, so 1.25 reads 1.250000.
std::string Describe(int nDialog, Language language, double dScale) {
    return "dialog " + std::to_string(nDialog) + " language " +
           std::to_string(static_cast<int>(language)) + " scale " + std::to_string(dScale);
}

// Three languages, two font sizes and seven templates give 42 layouts, each on a fresh widget so
// that no control is left over from the one before.
TEST_F(LayoutTest, NoControlCoversAnotherInAnyLanguageOrFontSize) {
    const int dialogs[] = {IDD_CONNECT_MODE, IDD_SERIAL_SETTINGS, IDD_VCOM_SETTINGS,
                           IDD_READER_INFO,  IDD_FILE_SELECT,     IDD_FILE_DOWNLOAD,
                           IDD_RECONNECT};
    for (Language language : {Language::English, Language::German, Language::Japanese}) {
        for (double dScale : {1.0, 1.25}) {
            for (int nDialog : dialogs) {
                QWidget dialog;
                // Build takes no font argument, so the scaled font has to be on the widget before
                // it runs.
                QFont font = DialogFont(language);
                font.setPointSizeF(font.pointSizeF() * dScale);
                dialog.setFont(font);
                CDialogControls controls;
                controls.Build(&dialog, nDialog, language);
                // A control flush with the dialog's edge still counts as inside; one pixel further
                // does not.
                const QRect inside(QPoint(0, 0), controls.Size());
                // Only direct children share the dialog's coordinates. A widget nested in a
                // control lies on top of its parent by design and would be reported as covering
                // it.
                const QList<QWidget*> children =
                    dialog.findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
                for (qsizetype i = 0; i < children.size(); ++i) {
                    const QRect rect = children[i]->geometry();
                    EXPECT_TRUE(inside.contains(rect)) << Describe(nDialog, language, dScale) << " "
                                                       << children[i]->objectName().toStdString();
                    // Starting at i + 1 compares each pair once and no control with itself.
                    // Neighbours that merely touch share no pixel, so they do not intersect.
                    for (qsizetype j = i + 1; j < children.size(); ++j) {
                        EXPECT_FALSE(rect.intersects(children[j]->geometry()))
                            << Describe(nDialog, language, dScale) << " "
                            << children[i]->objectName().toStdString() << " covers "
                            << children[j]->objectName().toStdString();
                    }
                }
            }
        }
    }
}

// The dialog is never run: the positions it has after construction are the ones checked. The
// language must be set first, because the constructor is given none.
TEST_F(LayoutTest, TheGermanReconnectTextWrapsAndPushesTheBarDown) {
    SetCurrentLanguage(Language::German);
    CReconnectDlg dialog(nullptr, 1);
    auto* pText = dialog.findChild<QLabel*>(QStringLiteral("control-1"));
    auto* pBar = dialog.findChild<QProgressBar*>();
    ASSERT_NE(pText, nullptr);
    ASSERT_NE(pBar, nullptr);
    EXPECT_TRUE(pText->wordWrap());
    // A height of two line spacings shows that room was made for the second line; the word wrap
    // flag alone would also be set on a label that cuts its text off.
    EXPECT_GE(pText->height(), 2 * pText->fontMetrics().lineSpacing());
    EXPECT_GT(pBar->y(), pText->geometry().bottom());
    EXPECT_LE(pBar->geometry().bottom(), dialog.height());
}

// The header's subtitle label of the current page, in sheet coordinates.
QRect SubtitleRect(guitest::CWizardHarness& h) {
    // The label is found by its text, and the visibility check passes over labels on pages that
    // are not showing. Its position is mapped to the sheet because its own coordinates are
    // relative to its parent.
    for (QLabel* pLabel : h.Sheet().findChildren<QLabel*>()) {
        if (pLabel->isVisible() && pLabel->text() == h.Subtitle()) {
            return QRect(pLabel->mapTo(&h.Sheet(), QPoint(0, 0)), pLabel->size());
        }
    }
    // A null rectangle tells the caller that no visible label carries the subtitle; the caller
    // asserts on it before comparing edges, which a null rectangle could pass.
    return {};
}

TEST_F(LayoutTest, HeaderSubtitleStaysClearOfTheLogoAndInsideTheHeader) {
    // The built-in logo's mark starts 336 pixels into its 500.
    constexpr int kMarkWidth = 500 - 336;
    for (Language language : {Language::German, Language::Japanese}) {
        SetCurrentLanguage(language);
        guitest::CWizardHarness h;
        h.OpenSheet();
        auto* pLogo = h.Sheet().findChild<QLabel*>(QStringLiteral("headerLogo"));
        ASSERT_NE(pLogo, nullptr);
        QWidget* pHeader = pLogo->parentWidget();
        // The two modes lead to different pages, the port settings and the reader information, so
        // two different subtitles are measured in each language.
        for (int nMode : {CONNECT_VCOM, CONNECT_USB}) {
            ASSERT_TRUE(h.ChooseMode(nMode));
            // Changing the page posts layout events; they have to be delivered before the label's
            // rectangle is final.
            QCoreApplication::processEvents();
            const QRect subtitle = SubtitleRect(h);
            ASSERT_FALSE(subtitle.isNull()) << h.Subtitle().toStdString();
            // The mark takes the last 500 - 336 = 164 pixels of the sheet's width, so the subtitle
            // has to end left of that strip.
            EXPECT_LT(subtitle.right(), h.Sheet().width() - kMarkWidth) << h.CurrentId();
            EXPECT_LE(subtitle.bottom(), pHeader->geometry().bottom()) << h.CurrentId();
            // The mode is chosen on the first page, so the sheet returns there before the next
            // round.
            ASSERT_TRUE(h.Back());
        }
    }
}

// A COM port mapped to a path as long as a /dev/serial/by-id/ link: the closed box stays inside
// the page and wholly visible, with the path shortened in its middle; the list and the tooltip
// show it whole.
TEST_F(LayoutTest, ALongMappedPortPathKeepsTheBoxInsideThePage) {
    // Each round scales this saved font rather than the current one; otherwise 1.25 and 2.0 would
    // multiply up from round to round.
    const QFont applicationFont = QApplication::font();
    for (Language language : {Language::English, Language::German, Language::Japanese}) {
        for (double dScale : {1.0, 1.25, 2.0}) {
            SCOPED_TRACE(Describe(IDD_VCOM_SETTINGS, language, dScale));
            QFont font = applicationFont;
            font.setPointSizeF(font.pointSizeF() * dScale);
            QApplication::setFont(font);
            SetCurrentLanguage(language);
            guitest::CWizardHarness h;
            h.ServeOnPty();
            std::string strLink = h.files / "usb-Vantrel_Pellorin_Reader_";
            // Pads the path to at least 56 characters, 61 with the ending. The size check matters
            // because the subtraction is unsigned: a temporary folder with a longer path would
            // otherwise wrap round to a huge count.
            strLink += std::string(strLink.size() < 56 ? 56 - strLink.size() : 0, '0');
            strLink += "-if00";
            ASSERT_EQ(::symlink(h.pServer->SlavePath().c_str(), strLink.c_str()), 0);
            // The mapping and the port number are stored before the sheet opens, so the page finds
            // both when it is first shown.
            h.pStore->WriteString("Ports/COM3", strLink);
            h.pSettings->m_nVComPortNum = 3;
            CLoaderWizard& sheet = h.OpenSheet();
            // At its preferred size the sheet has no spare width that could hide a box which is
            // too wide.
            sheet.resize(sheet.sizeHint());
            ASSERT_TRUE(h.ChooseMode(CONNECT_VCOM));
            QWidget* pPage = sheet.page(IDD_VCOM_SETTINGS);
            auto* pCombo =
                pPage->findChild<QComboBox*>(QStringLiteral("control%1").arg(IDC_VCOM_PORT));
            ASSERT_NE(pCombo, nullptr);
            // The page takes its final width through posted layout and resize events, which a
            // loaded machine may deliver over several passes: wait for the box to be fitted.
            guitest::ProcessUntil(
                [&] {
                    // The result of the wait is not checked: if the time runs out, the
                    // expectations below report what is wrong.
                    return pCombo->geometry().right() <= pPage->rect().right() &&
                           !pCombo->toolTip().isEmpty();
                },
                5000);
            // The list starts at COM1, so port n sits at index n - 1.
            ASSERT_EQ(pCombo->currentIndex(), guitest::CWizardHarness::kVComPort - 1);
            EXPECT_LE(pCombo->geometry().right(), pPage->rect().right());
            // The visible region equals the whole box only if no parent clips it and no sibling
            // covers it.
            EXPECT_EQ(pCombo->visibleRegion().boundingRect(), pCombo->rect());
            const QString strEntry = PortEntryText(3, strLink, true, language);
            EXPECT_EQ(pCombo->currentText(), strEntry);
            EXPECT_EQ(pCombo->toolTip(), strEntry);
            auto* pBox = qobject_cast<CElidingComboBox*>(pCombo);
            ASSERT_NE(pBox, nullptr);
            // Shortening affects only what the closed box paints; currentText() above still
            // returned the full entry.
            const QString strShown = pBox->ClosedText();
            EXPECT_NE(strShown, strEntry);
            EXPECT_TRUE(strShown.startsWith(QStringLiteral("COM3 \u2014 /")));
            EXPECT_TRUE(strShown.endsWith(PortEntryText(3, "", true, language).mid(7)));
            EXPECT_TRUE(strShown.contains(QChar(0x2026)));
        }
    }
    QApplication::setFont(applicationFont);
}

// The line under the header runs straight at every pixel ratio: the logo at the header's right
// end leaves it whole.
TEST_F(LayoutTest, TheHeaderLineRunsStraightUnderTheLogo) {
    guitest::CWizardHarness h;
    CLoaderWizard& sheet = h.OpenSheet();
    sheet.resize(sheet.sizeHint());
    ASSERT_TRUE(h.ChooseMode(CONNECT_USB));
    QCoreApplication::processEvents();
    auto* pLogo = sheet.findChild<QLabel*>(QStringLiteral("headerLogo"));
    ASSERT_NE(pLogo, nullptr);
    const int nHeaderBottom = pLogo->parentWidget()->height();
    for (double dRatio : {1.0, 1.25, 2.0}) {
        // The pixmap has device pixels for the ratio, while painting stays in the sheet's own
        // units: at 1.25 a sheet 400 wide would be drawn on 500 pixels.
        QPixmap pixmap(sheet.size() * dRatio);
        pixmap.setDevicePixelRatio(dRatio);
        sheet.render(&pixmap);
        const QImage image = pixmap.toImage();
        // The rows of the header's last pixels that are darker than the banner, left of the logo
        // and below it.
        auto lineRows = [&](int x) {
            // Rows are gathered from top to bottom, so front() is the first dark row and back()
            // the last. The column is given in sheet units and scaled to device pixels.
            std::vector<int> rows;
            for (int y = 0; y < static_cast<int>(nHeaderBottom * dRatio); ++y) {
                if (qGray(image.pixel(static_cast<int>(x * dRatio), y)) < 200) {
                    rows.push_back(y);
                }
            }
            return rows;
        };
        const std::vector<int> left = lineRows(5);
        const std::vector<int> underLogo = lineRows(pLogo->x() + 5);
        ASSERT_FALSE(left.empty()) << dRatio;
        ASSERT_FALSE(underLogo.empty()) << dRatio;
        // Equal last and first rows mean the line has the same position and thickness in both
        // columns. A dark pixel above it in just one column would fail the second check.
        EXPECT_EQ(left.back(), underLogo.back()) << dRatio;
        EXPECT_EQ(left.front(), underLogo.front()) << dRatio;
    }
}

TEST_F(LayoutTest, ImagesAreDrawnForThePixelRatio) {
    // An empty size asks for the image's natural 500 by 60, which at ratio 2 makes 1000 by 120
    // device pixels.
    const QPixmap logo = RenderSvg(QString::fromLatin1(kLogoResource), QSize(), 2.0);
    EXPECT_EQ(logo.size(), QSize(1000, 120));
    EXPECT_EQ(logo.deviceIndependentSize().toSize(), QSize(500, 60));
    for (const char* szIcon : {kSuccessIconResource, kFailureIconResource, kAppIconResource}) {
        // Twenty units at ratio 2 need 40 pixels. An image drawn at 20 and stretched on the screen
        // would fail here.
        const QPixmap icon = SvgIcon(QString::fromLatin1(szIcon)).pixmap(QSize(20, 20), 2.0);
        EXPECT_EQ(icon.size(), QSize(40, 40)) << szIcon;
        EXPECT_EQ(icon.devicePixelRatio(), 2.0) << szIcon;
    }
    // A fractional ratio works the same way: 16 * 1.5 = 24.
    EXPECT_EQ(ApplicationIcon().pixmap(QSize(16, 16), 1.5).size(), QSize(24, 24));
}

}  // namespace
