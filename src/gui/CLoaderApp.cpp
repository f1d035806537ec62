// SPDX-License-Identifier: MIT
#include "gui/CLoaderApp.h"

#include "core/app/CommandLine.h"
#include "core/app/PersistedSettings.h"
#include "core/app/Title.h"
#include "core/app/UsageText.h"
#include "core/base/StatusCodes.h"
#include "devices/ReaderChoice.h"
#include "devices/UdevDirectory.h"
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
    if (!BindNamedReader(m_services.usbIds)) {
        return false;
    }

    CWizardOwnerWnd owner;
    m_nWizardResult = owner.RunWizard(m_settings, m_services);
    if (m_nWizardResult == ID_WIZFINISH) {
        SaveSettings(m_settings, store);
    }
    return false;
}

// With --device the wizard's link opens only the named reader; a name that is not a reader
// ends the run before the wizard shows, with the USB open failure as its exit code.
bool CLoaderApp::BindNamedReader(const UsbIds& usbIds) {
    if (m_services.strNamedDevice.empty()) {
        return true;
    }
    IDeviceDirectory& directory =
        m_services.pDirectory != nullptr ? *m_services.pDirectory : m_udevDirectory;
    std::string strError;
    if (BindLinkToNamedReader(m_settings.m_link, directory, usbIds.nVendorId, usbIds.nProductId,
                              m_services.strNamedDevice, strError)) {
        return true;
    }
    ShowMessageBox(nullptr, QString::fromStdString(strError),
                   QString::fromStdString(m_settings.m_strTitle));
    m_settings.m_nExitCode = RS_USB_OPEN_FAILED;
    return false;
}

int CLoaderApp::ExitInstance() const {
    return m_settings.m_nExitCode;
}
