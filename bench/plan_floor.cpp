// SPDX-License-Identifier: MIT
// pellorin-plan-floor: the floor of a command-line download from the same plan as
// `pellorin --plan`, with the simulated reader's own times put in, for the download benchmark to
// measure against.
//
//   pellorin-plan-floor FILE usb|serial|vcom BITS_PER_SECOND INSTALL_MS STORE_MS BOOT_MS
//                       [fast|probe]
// BOOT_MS -1: unknown. Prints the expected milliseconds, the opening included.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/app/LoaderSettings.h"
#include "core/engine/job/CDownloadJob.h"
#include "core/engine/plan/Planner.h"
#include "core/link/IdentityText.h"
#include "core/transport/simhid/SimHidBus.h"

namespace {

// The simulated reader's default identity.
constexpr char kSimIdentity[] = "0310010500071234567890A05C0016";

int ModeOf(const std::string& strMode) {
    if (strMode == "usb") {
        return CONNECT_USB;
    }
    return strMode == "serial" ? CONNECT_SERIAL : CONNECT_VCOM;
}

int IndexOfRate(int nBitsPerSecond) {
    for (int i = 0; i < 8; ++i) {
        if (BitsPerSecondFromIndex(i) == nBitsPerSecond) {
            return i;
        }
    }
    return 7;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 7) {
        std::fprintf(stderr,
                     "usage: %s FILE usb|serial|vcom BITS_PER_SECOND INSTALL_MS STORE_MS BOOT_MS "
                     "[fast|probe]\n",
                     argv[0]);
        return 64;
    }
    VirtualClock clock;
    CSimHidBus bus(clock);
    LoaderSettings settings(bus, clock);
    settings.m_bCommandLine = true;
    settings.m_bSetFactoryDefs = true;
    settings.m_nConnectMode = ModeOf(argv[2]);
    settings.m_nBitsPerSecondIndex = IndexOfRate(std::atoi(argv[3]));
    settings.m_strFilePath = argv[1];
    const std::string strPath = argv[1];
    settings.m_strFileName = strPath.substr(strPath.rfind('/') + 1);
    char szText[kIdentityTextBufferSize] = {};
    std::snprintf(szText, sizeof szText, "%s", kSimIdentity);
    ScanIdentityText(szText, settings.m_readerInfo);

    ReaderTimes times;
    times.nInstallConfirmMs = std::atoi(argv[4]);
    times.nStoreConfirmMs = std::atoi(argv[5]);
    times.nBootMs = std::atoi(argv[6]);
    const std::string strFast = argc > 7 ? argv[7] : "";
    times.bFastReconnect = strFast == "fast" || strFast == "probe";
    times.bProbe = strFast == "probe";

    const char* pszCache = std::getenv("XDG_CACHE_HOME");
    PlanReport report;
    PlanDownload(settings, pszCache != nullptr ? DefaultTempFolder() : std::string(), times, false,
                 report);
    if (report.nCode != RS_OK) {
        std::fprintf(stderr, "%s: %s\n", argv[1], report.strMessage.c_str());
        return 1;
    }
    std::printf("%d\n", report.total.nExpectedMs);
    return 0;
}
