// SPDX-License-Identifier: MIT
// The wizard's owner: an empty top-level window with the product name and the program icon,
// at the centre of the screen and of no size, that is never shown. It runs the wizard sheet.
#pragma once

#include <QPixmap>
#include <QString>
#include <QWidget>

#include "core/app/LoaderSettings.h"
#include "gui/CLoaderWizard.h"

// The logo of the sheet's header: "plr-logo.bmp" in strDirectory when it loads as a bitmap
// file (at its own pixels), otherwise the built-in 500 by 60 logo drawn for the screen's pixel
// ratio.
QPixmap LoadWizardLogo(const QString& strDirectory);

// The program icon (resource 200), drawn for whatever size the desktop asks (16 and 32 pixels
// and their scaled sizes among them).
QIcon ApplicationIcon();

class CWizardOwnerWnd final : public QWidget {
    Q_OBJECT

public:
    CWizardOwnerWnd();

    // Runs the wizard on the record with the logo from the current directory or the built-in
    // one; ID_WIZFINISH after Finish.
    int RunWizard(LoaderSettings& settings, const WizardServices& services);
};
