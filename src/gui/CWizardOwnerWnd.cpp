// SPDX-License-Identifier: MIT
#include "gui/CWizardOwnerWnd.h"

#include <QDir>
#include <QGuiApplication>
#include <QIcon>
#include <QScreen>

#include "gui/GuiResources.h"
#include "gui/ResourceIds.h"
#include "gui/StatusText.h"

namespace {

constexpr int kProductName = 58;
constexpr const char* kLogoFile = "plr-logo.bmp";

}  // namespace

QPixmap LoadWizardLogo(const QString& strDirectory) {
    EnsureGuiResources();
    QPixmap logo;
    if (logo.load(QDir(strDirectory).filePath(QString::fromLatin1(kLogoFile)), "BMP")) {
        return logo;
    }
    return QPixmap(QString::fromLatin1(kLogoResource));
}

QIcon ApplicationIcon() {
    EnsureGuiResources();
    QIcon icon;
    icon.addFile(QString::fromLatin1(kAppIcon32Resource), QSize(32, 32));
    icon.addFile(QString::fromLatin1(kAppIcon16Resource), QSize(16, 16));
    return icon;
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
    CLoaderWizard sheet(&settings, logo, this, services);
    return sheet.RunModal();
}
