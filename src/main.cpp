// SPDX-License-Identifier: MIT
// The program's entry: the wizard when a display can be reached, otherwise the terminal run.
// Help and version are answered in the terminal either way, as Linux programs do.
#include <string_view>

#include "cli/DisplayProbe.h"
#include "cli/TerminalRun.h"
#include "core/transport/hidapi/HidapiBackend.h"
#include "gui/GuiMain.h"

namespace {

bool IsInformationRequest(int argc, char** argv) {
    if (argc != 2) {
        return false;
    }
    const std::string_view token = argv[1];
    return token == "-h" || token == "-H" || token == "--help" || token == "--version";
}

}  // namespace

int main(int argc, char** argv) {
    if (!IsInformationRequest(argc, argv) && DisplayReachable()) {
        CHidapiBackend hid;
        return RunWizardApplication(argc, argv, hid);
    }
    return RunTerminal(argc, argv);
}
