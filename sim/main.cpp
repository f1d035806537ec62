// SPDX-License-Identifier: MIT
// pellorin-sim: one simulated reader on a pseudo-terminal or a USB gadget, in real time.
#include <csignal>
#include <cstdio>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/Catalogue.h"
#include "core/base/Clock.h"
#include "sim/lib/SimFileStore.h"
#include "sim/lib/SimGadgetServer.h"
#include "sim/lib/SimLog.h"
#include "sim/lib/SimOptions.h"
#include "sim/lib/SimPtyServer.h"
#include "sim/lib/SimReader.h"
#include "sim/lib/SimReplay.h"

namespace {

// Reads the options, sets up one simulated reader with its optional file store and log, and serves
// it on a gadget or a pseudo-terminal until SIGINT or SIGTERM arrives. The order matters: the stop
// signals are blocked before a server starts, listeners are set before Start, and Stop runs while
// everything the callbacks refer to still exists. While serving, the code here writes device paths
// to stdout and messages to stderr, so a script can read the paths alone.
constexpr int kUsageError = 64;

int Fail(const std::string& strError) {
    std::fprintf(stderr, "pellorin-sim: %s\n", strError.c_str());
    return 1;
}

// Sleeps until a stop signal is pending and takes it. The signals must already be blocked,
// otherwise their default action would end the process before Stop runs. Which signal came makes
// no difference.
void WaitForStop(const sigset_t& stopSignals) {
    int nSignal = 0;
    sigwait(&stopSignals, &nSignal);
}

int ServeGadget(CSimReader& reader, const SimProgramOptions& options, std::mutex& logMutex,
                const sigset_t& stopSignals) {
    CSimGadgetServer server(reader, options.gadget);
    server.SetEventListener([&](const std::string& strEvent) {
        // Shares the mutex with the command listener in main, so gadget lines and command lines do
        // not mix.
        std::lock_guard lock(logMutex);
        if (!options.bQuiet) {
            std::fprintf(stderr, "gadget %s\n", strEvent.c_str());
        }
    });
    std::string strError;
    if (!server.Open(&strError)) {
        return Fail(strError);
    }
    std::printf("%s %s\n", options.gadget.strHidPath.c_str(), options.gadget.strTtyPath.c_str());
    // Stdout is fully buffered when it is a pipe; without the flush a waiting script would not see
    // the paths while the program runs.
    std::fflush(stdout);
    server.Start();
    WaitForStop(stopSignals);
    server.Stop();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::string_view(argv[1]) == "--version") {
        // The package version, then the title the program shows for the same version.
        std::string strTag;
        for (const char c : std::string_view(PELLORIN_VERSION)) {
            if (c != '.') {
                strTag += c;
            }
        }
        std::printf("pellorin-sim %s\n%s - %s %s\n", PELLORIN_VERSION, CatalogText(58).data(),
                    CatalogText(59).data(), strTag.c_str());
        return 0;
    }
    SimProgramOptions options;
    std::string strError;
    if (!ParseSimOptions(std::vector<std::string>(argv + 1, argv + argc), options, strError)) {
        std::fprintf(stderr, "pellorin-sim: %s\n\n%s", strError.c_str(), SimUsage().c_str());
        return kUsageError;
    }
    if (options.bHelp) {
        std::fputs(SimUsage().c_str(), stdout);
        return 0;
    }

    // The signals are taken by sigwait below; every thread started from here inherits the mask.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    // A long-running program keeps nothing of what it received: files go to the record folder
    // block by block, commands only to the log.
    SimReaderConfig config = options.config;
    config.m_bKeepRecords = false;
    CSimReader reader(SteadyClock::Instance(), config);
    std::unique_ptr<CSimFileStore> pStore;
    if (!options.strRecordDir.empty()) {
        pStore = std::make_unique<CSimFileStore>(options.strRecordDir);
        reader.SetFileSink(pStore.get());
    }
    reader.SetFaults(options.faults);
    std::mutex logMutex;
    if (!options.strReplay.empty()) {
        std::optional<CSimReplay> replay =
            CSimReplay::Load(options.strReplay, options.dReplaySpeed, strError);
        if (!replay) {
            return Fail(strError);
        }
        reader.SetReplay(std::make_unique<CSimReplay>(std::move(*replay)),
                         [&](const std::string& strDivergence) {
                             std::lock_guard lock(logMutex);
                             std::fprintf(stderr, "pellorin-sim: %s\n", strDivergence.c_str());
                         });
    }
    reader.SetCommandListener([&](const SimCommandRecord& command, const SimFileRecord* pFile) {
        std::lock_guard lock(logMutex);
        if (!options.bQuiet) {
            std::fprintf(stderr, "%s\n", DescribeCommand(command, pFile).c_str());
        }
        if (pStore && pFile != nullptr && command.m_bHandled) {
            const std::string strStoreError = pStore->TakeError();
            if (!strStoreError.empty()) {
                std::fprintf(stderr, "pellorin-sim: not recorded: %s\n", strStoreError.c_str());
            }
        }
    });

    if (!options.gadget.strGadgetDir.empty()) {
        return ServeGadget(reader, options, logMutex, stopSignals);
    }

    CSimPtyServer server(reader);
    if (!server.Open(&strError) ||
        (!options.strLink.empty() && !server.MakeLink(options.strLink, &strError))) {
        return Fail(strError);
    }
    std::printf("%s\n", server.SlavePath().c_str());
    std::fflush(stdout);
    if (options.bNewNodeAfterReboot) {
        server.SetNewNodeAfterReboot([](const std::string& strSlave) {
            std::printf("%s\n", strSlave.c_str());
            std::fflush(stdout);
        });
    }
    server.Start();
    WaitForStop(stopSignals);
    server.Stop();
    return 0;
}
