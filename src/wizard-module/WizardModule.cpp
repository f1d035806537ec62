// SPDX-License-Identifier: MIT
#include "wizard-module/WizardModule.h"

#include "core/transport/hidapi/HidapiBackend.h"
#include "gui/GuiMain.h"

// Hands the wizard a hidapi back-end that lives until the run returns, and turns a null device
// name into an empty string, since std::string cannot take null.
extern "C" __attribute__((visibility("default"))) int pellorin_run_wizard(int argc, char** argv,
                                                                          const char* pszDevice) {
    CHidapiBackend hid;
    WizardServices services;
    services.strNamedDevice = pszDevice != nullptr ? pszDevice : "";
    return RunWizardApplication(argc, argv, hid, services, SteadyClock::Instance());
}
