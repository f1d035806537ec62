// SPDX-License-Identifier: MIT
#include "cli/commands/Help.h"

#include <cstdio>
#include <string_view>

#include "cli/options/TerminalUsage.h"
#include "core/app/Title.h"

namespace {

// Answers command lines that need no reader, IsHelpCommand deciding whether RunHelp is to be
// called.
constexpr char kNeedsDisplay[] =
    "The wizard needs a graphical display and none can be reached; without one, "
    "give the options of an unattended download:";

bool IsHelpToken(std::string_view token) {
    return token == "-h" || token == "-H" || token == "--help";
}

bool IsVersionToken(std::string_view token) {
    return token == "--version";
}

}  // namespace

bool IsHelpCommand(const TerminalCommand& command) {
    // argv[1] is read only when argc is 2, so a run without arguments never touches it.
    return command.argc <= 1 ||
           (command.argc == 2 && (IsHelpToken(command.argv[1]) || IsVersionToken(command.argv[1])));
}

int RunHelp(const TerminalCommand& command) {
    if (command.argc <= 1) {
        std::fprintf(stderr, "%s\n", kNeedsDisplay);
        PrintUsage(stderr);
        return kUsageExitCode;
    }
    // Any token other than help prints the version, so call this only after IsHelpCommand has said
    // yes.
    if (IsHelpToken(command.argv[1])) {
        PrintUsage(stdout);
        return 0;
    }
    std::fputs(VersionText().c_str(), stdout);
    return 0;
}
