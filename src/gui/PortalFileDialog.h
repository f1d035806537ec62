// SPDX-License-Identifier: MIT
// The file dialog of the desktop rather than Qt's own. Qt opens it through the XDG desktop
// portal when it runs on its portal theme; the wizard chooses that theme when the user has not
// chosen one, the theme is installed, and the portal can answer a file-open request (the portal
// service and a back-end that serves file choosers). Otherwise Qt's own choice stands.
#pragma once

#include <QString>
#include <QStringList>

// Whether the portal theme at strThemePlugin and a file-chooser portal under one of dataDirs
// (the XDG data folders) are there.
bool PortalFileDialogAvailable(const QString& strThemePlugin, const QStringList& dataDirs);

// Before the application object exists: selects the portal theme when it is available and
// QT_QPA_PLATFORMTHEME is not set.
void PreferPortalFileDialog();
