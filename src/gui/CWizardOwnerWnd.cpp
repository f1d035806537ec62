// SPDX-License-Identifier: MIT
#include "gui/CWizardOwnerWnd.h"

#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QIcon>
#include <QScreen>

#include "gui/GuiResources.h"
#include "gui/ResourceIds.h"
#include "gui/StatusText.h"

namespace {

// Supplies the wizard's logo and icon and hosts its modal run. RunWizard loads the logo first,
// since the sheet takes it at construction, then hands back the sheet's own result.
constexpr int kProductName = 58;
constexpr const char* kLogoFile = "plr-logo.bmp";

}  // namespace

QPixmap LoadWizardLogo(const QString& strDirectory) {
    EnsureGuiResources();
    QPixmap logo;
    // The format is forced to BMP, so a file of this name with other contents fails to load and
    // the built-in logo is used.
    if (logo.load(QDir(strDirectory).filePath(QString::fromLatin1(kLogoFile)), "BMP")) {
        return logo;
    }
    return RenderSvg(QString::fromLatin1(kLogoResource), QSize(), qApp->devicePixelRatio());
}

QIcon ApplicationIcon() {
    return SvgIcon(QString::fromLatin1(kAppIconResource));
}

CWizardOwnerWnd::CWizardOwnerWnd() : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("wizardOwner"));
    setWindowTitle(CatalogString(kProductName));
    setWindowIcon(ApplicationIcon());
    if (const QScreen* pScreen = QGuiApplication::primaryScreen()) {
        move(pScreen->geometry().center());
    }
    resize(0, 0);
}

int CWizardOwnerWnd::RunWizard(LoaderSettings& settings, const WizardServices& services) {
    const QPixmap logo = LoadWizardLogo(QDir::currentPath());
    // The sheet lives only for this call but keeps a pointer to settings, so the caller's record
    // must outlast the run.
    CLoaderWizard sheet(&settings, logo, this, services);
    return sheet.RunModal();
}
