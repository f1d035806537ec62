// SPDX-License-Identifier: MIT
// The program's entry: the wizard when a display can be reached, otherwise the terminal run.
// Help and version are answered in the terminal either way, as Linux programs do. The wizard
// lives in a module that is loaded only here, so a terminal run stays free of the GUI libraries.
#include <dlfcn.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "cli/TerminalMain.h"
#include "cli/options/LinuxOptions.h"
#include "cli/options/TerminalUsage.h"
#include "cli/process/DisplayProbe.h"
#include "cli/process/ProcessStart.h"
#include "wizard-module/WizardModule.h"

namespace {

bool IsInformationRequest(int argc, char** argv) {
    if (argc != 2) {
        return false;
    }
    const std::string_view token = argv[1];
    return token == "-h" || token == "-H" || token == "--help" || token == "--version";
}

// The module's path from the executable's own location: beside it in the build tree, else the
// installed module folder (relative to the program's folder, or absolute). An absolute path
// keeps the library search path (LD_LIBRARY_PATH, the system cache) out of the choice.
bool FindWizardModule(std::string& strPath, std::string& strError) {
    std::error_code error;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) {
        strError = "/proc/self/exe: " + error.message();
        return false;
    }
    const std::filesystem::path folder = exe.parent_path();
    std::filesystem::path module = folder / kWizardModuleFileName;
    if (!std::filesystem::exists(module, error)) {
        module = (folder / PELLORIN_WIZARD_MODULE_DIR / kWizardModuleFileName).lexically_normal();
    }
    strPath = module.string();
    return true;
}

// The module's entry, or nullptr with the reason. The module stays loaded for the rest of the
// process: Qt registers exit handlers that must find their code still mapped.
WizardEntry LoadWizardEntry(std::string& strError) {
    std::string strPath;
    if (!FindWizardModule(strPath, strError)) {
        return nullptr;
    }
    void* pModule = ::dlopen(strPath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (pModule == nullptr) {
        strError = ::dlerror();
        return nullptr;
    }
    void* pEntry = ::dlsym(pModule, kWizardEntryName);
    if (pEntry == nullptr) {
        strError = ::dlerror();
        return nullptr;
    }
    return reinterpret_cast<WizardEntry>(pEntry);
}

}  // namespace

int main(int argc, char** argv) {
    PrepareProcess();
    LinuxOptions options;
    std::string strOptionError;
    if (!ExtractLinuxOptions(argc, argv, options, strOptionError)) {
        return ReportBadOptions(strOptionError);
    }
    if (!IsInformationRequest(argc, argv) && !WantsTerminal(options) && DisplayReachable()) {
        std::string strError;
        if (const WizardEntry pEntry = LoadWizardEntry(strError)) {
            return pEntry(argc, argv,
                          options.devices.empty() ? nullptr : options.devices.front().c_str());
        }
        std::fprintf(stderr, "pellorin: cannot load the wizard (%s); running in the terminal.\n",
                     strError.c_str());
    }
    return RunTerminal(argc, argv, options);
}
