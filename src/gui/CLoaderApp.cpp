// SPDX-License-Identifier: MIT
#include "gui/CLoaderApp.h"

#include "core/app/CommandLine.h"
#include "core/app/PersistedSettings.h"
#include "core/app/Title.h"
#include "core/app/UsageText.h"
#include "gui/CWizardOwnerWnd.h"
#include "gui/MessageBox.h"

CLoaderApp::CLoaderApp(IHidBackend& hidBackend, const WizardServices& services, IClock& clock)
    : m_settings(hidBackend, clock), m_services(services) {
    if (m_services.pHidBackend == nullptr) {
        m_services.pHidBackend = &hidBackend;
    }
}

bool CLoaderApp::InitInstance(int nArgc, const char* const* ppArgv) {
    ISettingsStore& store = *m_services.pStore;
    m_settings.m_strTitle = ProgramTitle();
    LoadSettings(m_settings, store);
    if (ReadCommandLine(nArgc, ppArgv, m_settings) == CommandLineOutcome::Invalid &&
        !ReadSingleFileToken(nArgc, ppArgv, m_settings)) {
        // The help, then the interactive wizard with the stored settings.
        ShowFixedTextBox(
            nullptr, QString::fromStdString(UsageTextForTerminal()),
            QString::fromUtf8(kUsageCaption.data(), static_cast<qsizetype>(kUsageCaption.size())));
    }
    m_services.usbIds = ConnectLinkToSettings(m_settings.m_link, store);

    CWizardOwnerWnd owner;
    m_nWizardResult = owner.RunWizard(m_settings, m_services);
    if (m_nWizardResult == ID_WIZFINISH) {
        SaveSettings(m_settings, store);
    }
    return false;
}

int CLoaderApp::ExitInstance() const {
    return m_settings.m_nExitCode;
}
