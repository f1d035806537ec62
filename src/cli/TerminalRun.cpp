// SPDX-License-Identifier: MIT
#include "cli/TerminalRun.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "cli/LinuxOptions.h"
#include "cli/TerminalView.h"
#include "cli/UsbRemovalWatch.h"
#include "core/app/CommandLine.h"
#include "core/app/LoaderSettings.h"
#include "core/app/PermissionHint.h"
#include "core/app/PersistedSettings.h"
#include "core/app/Title.h"
#include "core/app/UsageText.h"
#include "core/engine/CDownloadJob.h"
#include "core/transport/hidapi/HidapiBackend.h"
#include "gui/settings/CQSettingsStore.h"

namespace {

constexpr char kNeedsDisplay[] =
    "The wizard needs a graphical display and none can be reached; without one, "
    "give the options of an unattended download:";

bool IsHelpToken(std::string_view token) {
    return token == "-h" || token == "-H" || token == "--help";
}

void PrintUsage(std::FILE* pOut) {
    std::fputs(UsageTextForTerminal().c_str(), pOut);
    std::fflush(pOut);
}

int RunDownload(int argc, char** argv) {
    CHidapiBackend hidBackend;
    LoaderSettings settings(hidBackend);
    settings.m_strTitle = ProgramTitle();
    // The stored settings first; the options override them for this run.
    const CQSettingsStore store;
    LoadSettings(settings, store);
    if (ReadCommandLine(argc, argv, settings) != CommandLineOutcome::Accepted) {
        PrintUsage(stderr);
        return kUsageExitCode;
    }
    const UsbIds usbIds = ConnectLinkToSettings(settings.m_link, store);

    CTerminalView view(stdout, stderr, ::isatty(STDOUT_FILENO) == 1);
    CUsbRemovalWatch watch(hidBackend, settings.m_link, usbIds.nVendorId, usbIds.nProductId);
    view.SetPumpHook([&watch] { watch.Check(); });
    CDownloadJob job(settings, view, DefaultTempFolder());
    job.OnStartDownload();

    if (settings.m_nExitCode != RS_OK) {
        const std::string strMessage = FormatFinalMessage(job.FinalStatus());
        if (!strMessage.empty()) {
            std::fprintf(stderr, "%s\n", strMessage.c_str());
        }
        const std::string strHint =
            PermissionHint(settings.m_nConnectMode, settings.m_link.LastOpenErrno());
        if (!strHint.empty()) {
            std::fprintf(stderr, "%s\n", strHint.c_str());
        }
    }
    return settings.m_nExitCode;
}

}  // namespace

int ReportBadOptions(const std::string& strReason) {
    std::fprintf(stderr, "pellorin: %s\n", strReason.c_str());
    PrintUsage(stderr);
    return kUsageExitCode;
}

int RunTerminal(int argc, char** argv, const LinuxOptions& /*options*/) {
    if (argc <= 1) {
        std::fprintf(stderr, "%s\n", kNeedsDisplay);
        PrintUsage(stderr);
        return kUsageExitCode;
    }
    if (argc == 2 && IsHelpToken(argv[1])) {
        PrintUsage(stdout);
        return 0;
    }
    if (argc == 2 && std::string_view(argv[1]) == "--version") {
        std::printf("%s\n", ProgramTitle().c_str());
        return 0;
    }
    return RunDownload(argc, argv);
}
