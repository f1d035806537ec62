// SPDX-License-Identifier: MIT
// The frame's own pieces: the reconnect wait, the logo, the file dialog's filter and the
// placing of template controls.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QProgressBar>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <functional>

#include "core/base/Catalogue.h"
#include "gui/CReconnectDlg.h"
#include "gui/CWizardOwnerWnd.h"
#include "gui/DialogControls.h"
#include "gui/DialogUnits.h"
#include "gui/FileFilter.h"
#include "gui/PortalFileDialog.h"
#include "gui/ResourceIds.h"
#include "support/WizardHarness.h"

using namespace guitest;

namespace {

TEST(FrameTest, ReconnectWaitEndsAfterTwentyTicksWithTheBarFull) {
    CReconnectDlg dialog(nullptr, 1);
    auto* pBar = dialog.findChild<QProgressBar*>();
    ASSERT_NE(pBar, nullptr);
    EXPECT_EQ(pBar->maximum(), 20);
    EXPECT_EQ(pBar->value(), 1);
    EXPECT_EQ(dialog.windowTitle(), "Pellorin");
    EXPECT_EQ(dialog.exec(), QDialog::Accepted);
    EXPECT_EQ(dialog.Position(), 21);
    EXPECT_EQ(pBar->value(), 20);
}

TEST(FrameTest, EscEndsTheReconnectWaitAtOnce) {
    CReconnectDlg dialog(nullptr);
    QTimer::singleShot(0, &dialog, [&] { QTest::keyClick(&dialog, Qt::Key_Escape); });
    EXPECT_EQ(dialog.exec(), QDialog::Rejected);
    EXPECT_EQ(dialog.Position(), 1);
}

// The wait that follows an arrival opens over the wizard, wherever that stands on the screen.
TEST(FrameTest, ReconnectWaitOpensOverTheWizard) {
    CWizardHarness h;
    CLoaderWizard& sheet = h.OpenSheet();
    sheet.move(20, 20);
    QRect waitRect;
    QWidget* pWaitParent = nullptr;
    class ShowWatch final : public QObject {
    public:
        std::function<void(QWidget*)> fnShown;

    protected:
        bool eventFilter(QObject* pObject, QEvent* pEvent) override {
            if (pEvent->type() == QEvent::Show &&
                pObject->objectName() == QStringLiteral("reconnectDialog")) {
                fnShown(static_cast<QWidget*>(pObject));
            }
            return false;
        }
    } watch;
    watch.fnShown = [&](QWidget* pWait) {
        pWaitParent = pWait->parentWidget();
        // Placed once it is on the screen.
        QTimer::singleShot(0, pWait, [&, pWait] { waitRect = pWait->frameGeometry(); });
    };
    QApplication::instance()->installEventFilter(&watch);
    h.adapter.UnplugFromBus();
    h.adapter.PlugInto(h.bus);
    ASSERT_TRUE(ProcessUntil([&] { return h.monitor.Delivered() == 2; }));
    QApplication::instance()->removeEventFilter(&watch);
    ASSERT_TRUE(waitRect.isValid());
    EXPECT_EQ(pWaitParent, &sheet);
    EXPECT_TRUE(sheet.frameGeometry().contains(waitRect.center()));
    EXPECT_LE((waitRect.center() - sheet.frameGeometry().center()).manhattanLength(), 2);
}

TEST(FrameTest, LogoFileInTheFolderReplacesTheBuiltInOne) {
    enginetest::TempFolder folder;
    const QString strFolder = QString::fromStdString(folder.Path());
    const QPixmap builtIn = LoadWizardLogo(strFolder);
    EXPECT_EQ(builtIn.deviceIndependentSize().toSize(), QSize(500, 60));

    QImage image(120, 40, QImage::Format_RGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(QDir(strFolder).filePath("plr-logo.bmp"), "BMP"));
    EXPECT_EQ(LoadWizardLogo(strFolder).size(), QSize(120, 40));

    // A file of that name that is no bitmap leaves the built-in logo.
    ASSERT_TRUE(image.save(QDir(strFolder).filePath("plr-logo.bmp"), "PNG"));
    EXPECT_EQ(LoadWizardLogo(strFolder).deviceIndependentSize().toSize(), QSize(500, 60));
}

TEST(FrameTest, FileFilterBecomesQtFilters) {
    const QStringList english = QtFileFilters(CatalogText(60, Language::English));
    ASSERT_EQ(english.size(), 11);
    EXPECT_EQ(
        english[0],
        "Downloadable files (*.adl *.bdl *.vtb *.dl *.imf *.img *.js *.kb *.mdl *.rdl *.zip)");
    EXPECT_EQ(english[2], "Vantrel batch files (*.vtb)");
    // "*.*" means every file, also one without a dot.
    EXPECT_EQ(english[10], "All files (*)");
    // A description whose own pattern list follows without a space.
    EXPECT_EQ(QtFileFilters("ファイル(*.adl; *.dl)|*.adl;*.dl||"),
              QStringList({QString::fromUtf8("ファイル (*.adl *.dl)")}));
}

TEST(FrameTest, ControlsArePlacedFromTheirDialogUnits) {
    QWidget page;
    CDialogControls controls;
    controls.Build(&page, IDD_FILE_DOWNLOAD, Language::English);
    const DialogUnits units(page.font());
    // A quarter of the average character width across, an eighth of the height down.
    EXPECT_EQ(controls.Size(),
              QSize(qRound(317 * units.CharWidth() / 4), qRound(150 * units.CharHeight() / 8)));
    EXPECT_EQ(controls.Control(IDC_DOWNLOADED_FILES)->geometry(),
              units.ToPixels(DialogRect{19, 96, 298, 49}));
    // German places the step and result texts after their shorter labels, though never on them.
    QWidget germanPage;
    CDialogControls german;
    german.Build(&germanPage, IDD_FILE_DOWNLOAD, Language::German);
    EXPECT_EQ(german.Get<QLabel>(-3)->text(), "Gesamt:");
    EXPECT_LT(german.Control(IDC_RESULT_TEXT)->x(), controls.Control(IDC_RESULT_TEXT)->x());
    EXPECT_GT(german.Control(IDC_RESULT_TEXT)->x(), german.Control(-3)->geometry().right());
}

TEST(FrameTest, PortalFileDialogOnlyWhereThePortalCanOpenFiles) {
    enginetest::TempFolder folder;
    const QString strRoot = QString::fromStdString(folder.Path());
    auto write = [&](const QString& strPath, const QByteArray& contents) {
        QDir().mkpath(QFileInfo(strRoot + strPath).path());
        QFile file(strRoot + strPath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(contents);
    };
    const QString strPlugin = strRoot + "/plugins/libqxdgdesktopportal.so";
    const QStringList dataDirs{strRoot + "/local", strRoot + "/share"};
    write("/plugins/libqxdgdesktopportal.so", "");
    write("/share/dbus-1/services/org.freedesktop.portal.Desktop.service", "[D-BUS Service]\n");
    // A portal whose only back-end serves no file chooser cannot open the dialog.
    write("/share/xdg-desktop-portal/portals/wlr.portal",
          "[portal]\nInterfaces=org.freedesktop.impl.portal.Screenshot;\n");
    EXPECT_FALSE(PortalFileDialogAvailable(strPlugin, dataDirs));
    write("/local/xdg-desktop-portal/portals/gtk.portal",
          "[portal]\nInterfaces=org.freedesktop.impl.portal.FileChooser;\n");
    EXPECT_TRUE(PortalFileDialogAvailable(strPlugin, dataDirs));
    // Without Qt's portal theme, Qt's own choice stands.
    EXPECT_FALSE(PortalFileDialogAvailable(strRoot + "/plugins/none.so", dataDirs));
}

}  // namespace
