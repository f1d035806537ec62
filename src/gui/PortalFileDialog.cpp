// SPDX-License-Identifier: MIT
#include "gui/PortalFileDialog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>

namespace {

constexpr const char* kPortalService = "dbus-1/services/org.freedesktop.portal.Desktop.service";
constexpr const char* kBackendFolder = "xdg-desktop-portal/portals";
constexpr const char* kFileChooser = "org.freedesktop.impl.portal.FileChooser";

bool HasFileChooserBackend(const QString& strDataDir) {
    const QDir folder(strDataDir + u'/' + QLatin1String(kBackendFolder));
    for (const QString& strName : folder.entryList({QStringLiteral("*.portal")}, QDir::Files)) {
        QFile file(folder.filePath(strName));
        if (file.open(QIODevice::ReadOnly) && file.readAll().contains(kFileChooser)) {
            return true;
        }
    }
    return false;
}

QStringList DataDirs() {
    QString strDirs = qEnvironmentVariable("XDG_DATA_DIRS");
    if (strDirs.isEmpty()) {
        strDirs = QStringLiteral("/usr/local/share:/usr/share");
    }
    return strDirs.split(u':', Qt::SkipEmptyParts);
}

}  // namespace

bool PortalFileDialogAvailable(const QString& strThemePlugin, const QStringList& dataDirs) {
    if (!QFileInfo::exists(strThemePlugin)) {
        return false;
    }
    bool bService = false;
    bool bBackend = false;
    for (const QString& strDir : dataDirs) {
        bService = bService || QFileInfo::exists(strDir + u'/' + QLatin1String(kPortalService));
        bBackend = bBackend || HasFileChooserBackend(strDir);
    }
    return bService && bBackend;
}

void PreferPortalFileDialog() {
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORMTHEME")) {
        return;
    }
    const QString strPlugin = QLibraryInfo::path(QLibraryInfo::PluginsPath) +
                              QStringLiteral("/platformthemes/libqxdgdesktopportal.so");
    if (PortalFileDialogAvailable(strPlugin, DataDirs())) {
        qputenv("QT_QPA_PLATFORMTHEME", "xdgdesktopportal");
    }
}
