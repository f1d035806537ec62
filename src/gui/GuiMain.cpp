// SPDX-License-Identifier: MIT
#include "gui/GuiMain.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <memory>
#include <string>
#include <vector>

#include "core/base/Catalogue.h"
#include "gui/CLoaderApp.h"
#include "gui/CWizardOwnerWnd.h"
#include "gui/PortalFileDialog.h"
#include "settings/CQSettingsStore.h"

namespace {

// Qt's own texts (the wizard's buttons, the file dialog) in the catalogue's language.
void InstallQtTranslation(QApplication& application, QTranslator& translator) {
    const char* pszLocale = nullptr;
    switch (CurrentLanguage()) {
        case Language::German:
            pszLocale = "de";
            break;
        case Language::Japanese:
            pszLocale = "ja";
            break;
        case Language::English:
            // Qt's built-in texts are English already, so no catalogue is loaded.
            return;
    }
    // Looks for a file such as qtbase_de.qm; when it cannot be loaded, Qt's texts stay English and
    // the run goes on.
    if (translator.load(QLocale(QString::fromLatin1(pszLocale)), QStringLiteral("qtbase"),
                        QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        application.installTranslator(&translator);
    }
}

}  // namespace

int RunWizardApplication(int argc, char** argv, IHidBackend& hidBackend) {
    return RunWizardApplication(argc, argv, hidBackend, WizardServices{}, SteadyClock::Instance());
}

int RunWizardApplication(int argc, char** argv, IHidBackend& hidBackend,
                         const WizardServices& services, IClock& clock) {
    // The command line as given, before Qt takes its own options out of argv.
    std::vector<std::string> arguments(argv, argv + argc);
    // These pointers refer to the strings in arguments, which must not be changed or resized until
    // InitInstance has returned.
    std::vector<const char*> tokens;
    for (const std::string& strArgument : arguments) {
        tokens.push_back(strArgument.c_str());
    }

    // QApplication keeps a reference to this count, so it is declared first and outlives the
    // application object.
    int nQtArgc = argc;
    std::unique_ptr<QApplication> pOwnApplication;
    if (QApplication::instance() == nullptr) {
        PreferPortalFileDialog();
        pOwnApplication = std::make_unique<QApplication>(nQtArgc, argv);
    }
    auto* pApplication = qobject_cast<QApplication*>(QApplication::instance());
    QTranslator translator;
    InstallQtTranslation(*pApplication, translator);
    pApplication->setWindowIcon(ApplicationIcon());
    // Lets the desktop (Wayland in particular) match the window to pellorin.desktop.
    QGuiApplication::setDesktopFileName(QStringLiteral("pellorin"));

    // Declared before app, so that a store made here is destroyed after the object that uses it.
    std::unique_ptr<CQSettingsStore> pOwnStore;
    // The caller's services are const; the store is filled in on this copy.
    WizardServices wizardServices = services;
    if (wizardServices.pStore == nullptr) {
        pOwnStore = std::make_unique<CQSettingsStore>();
        wizardServices.pStore = pOwnStore.get();
    }

    CLoaderApp app(hidBackend, wizardServices, clock);
    app.InitInstance(static_cast<int>(tokens.size()), tokens.data());
    const int nExitCode = app.ExitInstance();
    // A QApplication that was already running outlives this call, so the local translator is taken
    // out before it goes. If none was installed, this does nothing.
    pApplication->removeTranslator(&translator);
    return nExitCode;
}
