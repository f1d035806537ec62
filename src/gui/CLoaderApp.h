// SPDX-License-Identifier: MIT
// The application object: the run's one settings record, the start-up sequence and the exit
// code. InitInstance builds the title, loads the stored settings, reads the command line, runs
// the wizard once and saves the settings only after Finish; ExitInstance gives the exit code.
#pragma once

#include "core/app/LoaderSettings.h"
#include "core/app/PersistedSettings.h"
#include "core/app/SettingsStore.h"
#include "devices/UdevDirectory.h"
#include "gui/CLoaderWizard.h"

class CLoaderApp {
public:
    // services.pStore is where settings and history live; it must be set.
    CLoaderApp(IHidBackend& hidBackend, const WizardServices& services,
               IClock& clock = SteadyClock::Instance());

    // The start-up sequence on the process's arguments (slot 0 is the program). Always false:
    // no event loop follows.
    bool InitInstance(int nArgc, const char* const* ppArgv);
    // The exit code: the final status of a command-line download, otherwise 0.
    int ExitInstance() const;

    LoaderSettings& Settings() { return m_settings; }
    // What the wizard ended with (ID_WIZFINISH after Finish).
    int WizardResult() const { return m_nWizardResult; }

private:
    bool BindNamedReader(const UsbIds& usbIds);

    CUdevDirectory m_udevDirectory;  // declared before the settings: their link may use it
    LoaderSettings m_settings;
    WizardServices m_services;
    int m_nWizardResult = 0;
};
