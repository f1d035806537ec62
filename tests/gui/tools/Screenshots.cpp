// SPDX-License-Identifier: MIT
// Renders the wizard's pages against the simulated reader into PNG files: every page and the
// reconnect wait in English, German and Japanese, at the given scale (files of a scale other
// than 1 end in "@<scale>x").
// Usage: gui_screenshots <folder> [scale]
#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLibraryInfo>
#include <QLocale>
#include <QTimer>
#include <QTranslator>
#include <cstdio>
#include <string>

#include "core/app/UsageText.h"
#include "core/base/Catalogue.h"
#include "gui/CReconnectDlg.h"
#include "gui/MessageBox.h"
#include "gui/ResourceIds.h"
#include "gui/pages/CFileSelectPage.h"
#include "support/WizardHarness.h"

using namespace guitest;

namespace {

// Walks one wizard session per language, each with a fresh harness, and grabs the window at every
// stop. The walk goes from the mode page into the serial and virtual COM pages and back, then over
// USB through a finished download. Its order matters, since each shot depends on the page the step
// before it reached. A failed step is remembered in a flag while later steps still run, and the
// combined result becomes the exit code.
struct LanguageRun {
    Language language;
    const char* pszSuffix;
    const char* pszQtLocale;
};

// The widget paints itself into a pixmap, so no screen capture is involved. Written paths go to
// stdout and failures to stderr, so the output can be used as a list of files.
bool Save(QWidget& widget, const QDir& folder, const QString& strName) {
    const QString strPath = folder.filePath(strName + QStringLiteral(".png"));
    if (!widget.grab().save(strPath)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(strPath));
        return false;
    }
    std::printf("%s\n", qPrintable(strPath));
    return true;
}

bool RenderLanguage(const LanguageRun& run, const QDir& folder, const QString& strScale) {
    SetCurrentLanguage(run.language);
    QTranslator translator;
    // A null locale, as for English, skips the load and leaves Qt's own texts untranslated.
    if (run.pszQtLocale != nullptr &&
        translator.load(QLocale(QString::fromLatin1(run.pszQtLocale)), QStringLiteral("qtbase"),
                        QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QApplication::installTranslator(&translator);
    }
    const QString strSuffix = QString::fromLatin1(run.pszSuffix) + strScale;
    auto shot = [&](QWidget& widget, int nId) {
        // Pending layout and page changes must be handled before the grab.
        QApplication::processEvents();
        return Save(widget, folder, QStringLiteral("page%1-%2").arg(nId).arg(strSuffix));
    };

    CWizardHarness h;
    h.pSettings->m_strTitle =
        std::string(CatalogText(58)) + " - " + std::string(CatalogText(59)) + " 0048";
    // A history of earlier downloads for the file selection page.
    h.pStore->WriteString("FileHistory0", "/home/user/firmware/update.adl");
    h.pStore->WriteString("FileHistory1", "/home/user/firmware/package.zip");
    h.pStore->WriteString("FileHistory2", "/home/user/scanner/keys.kb");
    CLoaderWizard& sheet = h.OpenSheet();
    sheet.resize(sheet.sizeHint());
    bool bOk = shot(sheet, IDD_CONNECT_MODE);
    // bOk stands last so that an earlier failure does not skip this step. Within the step, a
    // refused mode skips the shot and Back.
    bOk = h.ChooseMode(CONNECT_SERIAL) && shot(sheet, IDD_SERIAL_SETTINGS) && h.Back() && bOk;
    bOk = h.ChooseMode(CONNECT_VCOM) && shot(sheet, IDD_VCOM_SETTINGS) && h.Back() && bOk;
    // COM3 mapped to a link as long as those in /dev/serial/by-id/, with a device behind it.
    h.ServeOnPty();
    // ServeOnPty must have run by now, because the link points at its pseudo-terminal. The link
    // then replaces the COM3 mapping made there.
    const std::string strLongLink = h.files / "usb-Vantrel_Pellorin_Reader_1234567890-if00-port0";
    const bool bLinked = ::symlink(h.pServer->SlavePath().c_str(), strLongLink.c_str()) == 0;
    h.pStore->WriteString("Ports/COM3", strLongLink);
    bOk = bLinked && h.ChooseMode(CONNECT_VCOM) && bOk;
    if (auto* pPorts = sheet.page(IDD_VCOM_SETTINGS)->findChild<QComboBox*>()) {
        // Combo indexes start at 0, so COM3 is index 2.
        pPorts->setCurrentIndex(CWizardHarness::kVComPort - 1);
    }
    QApplication::processEvents();
    bOk = Save(sheet, folder, QStringLiteral("page203-longpath-%1").arg(strSuffix)) && h.Back() &&
          bOk;
    bOk = h.ChooseMode(CONNECT_USB) && bOk;
    bOk = shot(sheet, IDD_READER_INFO) && bOk;
    bOk = h.Next() && bOk;
    bOk = shot(sheet, IDD_FILE_SELECT) && bOk;
    // The file dialog that Browse opens, on a folder of downloadable files.
    h.MakeFile("app.adl");
    h.MakeFile("keys.kb");
    h.MakeFile("package.zip");
    h.TypePath(h.files / "app.adl");
    // Queued before the click because the click may not return while the modal dialog is open. The
    // timer then fires inside the dialog's own event loop.
    QTimer::singleShot(0, [&] {
        if (QWidget* pDialog = QApplication::activeModalWidget()) {
            // The folder is listed in the background.
            QElapsedTimer listing;
            listing.start();
            // A fixed 300 ms of real time, with events pumped so that the listing can reach the
            // view.
            while (listing.elapsed() < 300) {
                QApplication::processEvents();
            }
            bOk = Save(*pDialog, folder, QStringLiteral("filedialog-%1").arg(strSuffix)) && bOk;
            // Closing ends the dialog's loop and lets the click below return.
            pDialog->close();
        }
    });
    if (auto* pBrowse =
            sheet.page(IDD_FILE_SELECT)
                ->findChild<QAbstractButton*>(QStringLiteral("control%1").arg(IDC_BROWSE))) {
        pBrowse->click();
    }
    h.TypePath(h.MakeFile("update.img", 20000));
    bOk = h.Next() && h.WaitForDownload() && shot(sheet, IDD_FILE_DOWNLOAD) && bOk;

    CReconnectDlg wait(nullptr, 60000);
    // show() does not block as exec() would, so the grab can follow directly.
    wait.show();
    bOk = Save(wait, folder, QStringLiteral("reconnect-%1").arg(strSuffix)) && bOk;

    // The command-line help box (fixed English text), once.
    if (run.language == Language::English) {
        // The harness's recorder answers boxes without showing them. With the hook cleared, this
        // one really appears, and the timer below grabs and closes it.
        SetMessageBoxHook(nullptr);
        QTimer::singleShot(0, [&] {
            if (QWidget* pBox = QApplication::activeModalWidget()) {
                bOk = Save(*pBox, folder, QStringLiteral("usage-%1").arg(strSuffix)) && bOk;
                pBox->close();
            }
        });
        ShowFixedTextBox(
            nullptr, QString::fromStdString(UsageTextForTerminal()),
            QString::fromUtf8(kUsageCaption.data(), static_cast<qsizetype>(kUsageCaption.size())));
    }
    QApplication::removeTranslator(&translator);
    return bOk;
}

}  // namespace

int main(int argc, char** argv) {
    // Qt reads the platform when QApplication is constructed, so this must come first. A value set
    // by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <folder> [scale]\n", argv[0]);
        return 2;
    }
    QString strScale;
    // Compared as text: "1" adds no suffix, while "1.0" gives "@1.0x". The factor must also be set
    // before QApplication exists.
    if (argc > 2 && std::string(argv[2]) != "1") {
        qputenv("QT_SCALE_FACTOR", argv[2]);
        strScale = QStringLiteral("@%1x").arg(QString::fromLocal8Bit(argv[2]));
    }
    QApplication application(argc, argv);
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    // mkpath also creates missing parents and succeeds when the folder already exists.
    if (!folder.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "cannot create %s\n", argv[1]);
        return 1;
    }
    const LanguageRun runs[] = {
        {Language::English, "en", nullptr},
        {Language::German, "de", "de"},
        {Language::Japanese, "ja", "ja"},
    };
    bool bOk = true;
    for (const LanguageRun& run : runs) {
        // The call stands left of && so that the remaining languages are rendered even after one
        // has failed.
        bOk = RenderLanguage(run, folder, strScale) && bOk;
    }
    return bOk ? 0 : 1;
}
