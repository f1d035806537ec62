// SPDX-License-Identifier: MIT
// Controls laid out from the templates in a desktop font of any size: a caption that grows or
// wraps pushes what lies right of it or below it, so no control covers another and all stay
// inside the dialog.
#include <gtest/gtest.h>

#include <QLabel>
#include <QProgressBar>

#include "gui/CReconnectDlg.h"
#include "gui/DialogControls.h"
#include "gui/DialogTemplates.h"
#include "gui/ResourceIds.h"

namespace {

class LayoutTest : public ::testing::Test {
protected:
    ~LayoutTest() override { SetCurrentLanguage(Language::English); }
};

std::string Describe(int nDialog, Language language, double dScale) {
    return "dialog " + std::to_string(nDialog) + " language " +
           std::to_string(static_cast<int>(language)) + " scale " + std::to_string(dScale);
}

TEST_F(LayoutTest, NoControlCoversAnotherInAnyLanguageOrFontSize) {
    const int dialogs[] = {IDD_CONNECT_MODE, IDD_SERIAL_SETTINGS, IDD_VCOM_SETTINGS,
                           IDD_READER_INFO,  IDD_FILE_SELECT,     IDD_FILE_DOWNLOAD,
                           IDD_RECONNECT};
    for (Language language : {Language::English, Language::German, Language::Japanese}) {
        for (double dScale : {1.0, 1.25}) {
            for (int nDialog : dialogs) {
                QWidget dialog;
                QFont font = DialogFont(language);
                font.setPointSizeF(font.pointSizeF() * dScale);
                dialog.setFont(font);
                CDialogControls controls;
                controls.Build(&dialog, nDialog, language);
                const QRect inside(QPoint(0, 0), controls.Size());
                const QList<QWidget*> children =
                    dialog.findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
                for (qsizetype i = 0; i < children.size(); ++i) {
                    const QRect rect = children[i]->geometry();
                    EXPECT_TRUE(inside.contains(rect)) << Describe(nDialog, language, dScale) << " "
                                                       << children[i]->objectName().toStdString();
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

TEST_F(LayoutTest, TheGermanReconnectTextWrapsAndPushesTheBarDown) {
    SetCurrentLanguage(Language::German);
    CReconnectDlg dialog(nullptr, 1);
    auto* pText = dialog.findChild<QLabel*>(QStringLiteral("control-1"));
    auto* pBar = dialog.findChild<QProgressBar*>();
    ASSERT_NE(pText, nullptr);
    ASSERT_NE(pBar, nullptr);
    EXPECT_TRUE(pText->wordWrap());
    EXPECT_GE(pText->height(), 2 * pText->fontMetrics().lineSpacing());
    EXPECT_GT(pBar->y(), pText->geometry().bottom());
    EXPECT_LE(pBar->geometry().bottom(), dialog.height());
}

}  // namespace
