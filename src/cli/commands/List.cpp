// SPDX-License-Identifier: MIT
#include "cli/commands/List.h"

#include <cstdio>
#include <string_view>

#include "cli/multi/ReaderSetup.h"
#include "cli/options/LinuxOptions.h"
#include "cli/options/TerminalUsage.h"
#include "cli/output/RunEvents.h"
#include "core/base/ShownText.h"
#include "core/base/StatusCodes.h"
#include "core/transport/hidapi/HidapiBackend.h"
#include "devices/ReaderChoice.h"
#include "devices/UdevDirectory.h"
#include "settings/CQSettingsStore.h"

namespace {

// The modes --list looks at: the one of "-c MODE", else USB and virtual COM. False when the
// command line holds anything else.
bool ListModes(int argc, char** argv, std::vector<int>& modes) {
    modes.clear();
    if (argc == 1) {
        modes = {CONNECT_USB, CONNECT_VCOM};
        return true;
    }
    const std::string_view option = argv[1];
    if (argc != 3 || (option != "-c" && option != "-C")) {
        return false;
    }
    const int nMode = ConnectModeFromName(argv[2]);
    if (nMode == CONNECT_NONE) {
        return false;
    }
    modes.push_back(nMode);
    return true;
}

}  // namespace

std::string FormatListLine(const ReaderListEntry& entry, bool bIdentify) {
    const ReaderDevice& device = entry.device;
    std::string strLine = std::string(ModeName(device.nMode)) + "  " + device.strNode + "  " +
                          (device.strPortPath.empty() ? "-" : device.strPortPath) + "  " +
                          (device.strSerial.empty() ? "-" : EscapeReaderText(device.strSerial));
    if (!bIdentify) {
        return strLine;
    }
    if (!entry.bIdentified) {
        return strLine + "  not identified (code " + std::to_string(entry.nCode) +
               "): " + entry.strStatus;
    }
    const ReaderInfo& info = entry.info;
    char szIdentity[200];
    std::snprintf(szIdentity, sizeof szIdentity,
                  "  reader %lld  application %d  bootloader %d  radio %d  OEM %d  runs its %s",
                  static_cast<long long>(info.m_nSerialNumber), info.m_nAppVersion,
                  info.m_nBootVersion, info.m_nRadioVersion, info.m_nOemId,
                  info.m_bAppMode ? "application" : "bootloader");
    return strLine + szIdentity;
}

int RunList(const TerminalCommand& command) {
    const int argc = command.argc;
    char** argv = command.argv;
    const LinuxOptions& options = command.options;
    std::vector<int> modes;
    if (!ListModes(argc, argv, modes)) {
        return ReportBadOptions("--list: only -c usb|serial|vcom may go with it");
    }
    const CQSettingsStore store;
    const UsbIds usbIds = ReadUsbIds(store);
    if (!options.devices.empty() && modes.size() > 1) {
        // Named readers belong to the stored connection mode unless -c names one.
        CHidapiBackend probeBackend;
        LoaderSettings settings(probeBackend);
        LoadSettings(settings, store);
        modes = {settings.m_nConnectMode};
    }
    CUdevDirectory directory;
    std::vector<ReaderDevice> readers;
    for (const int nMode : modes) {
        ReaderChoiceRequest request;
        request.nMode = nMode;
        request.nVendorId = usbIds.nVendorId;
        request.nProductId = usbIds.nProductId;
        request.named = options.devices;
        if (request.named.empty()) {
            const std::vector<ReaderDevice> listed =
                directory.List(nMode, usbIds.nVendorId, usbIds.nProductId);
            readers.insert(readers.end(), listed.begin(), listed.end());
            continue;
        }
        std::vector<ReaderDevice> chosen;
        std::string strError;
        if (!ChooseReaders(directory, request, chosen, strError)) {
            std::fprintf(stderr, "pellorin: %s\n", strError.c_str());
            return OpenFailureCode(nMode);
        }
        readers.insert(readers.end(), chosen.begin(), chosen.end());
    }
    if (readers.empty()) {
        std::fprintf(stderr, "pellorin: no reader (USB ID %04x:%04x) is attached\n",
                     usbIds.nVendorId, usbIds.nProductId);
        return 0;
    }
    std::vector<ReaderListEntry> entries(readers.size());
    if (options.bIdentify) {
        CHidapiBackend hidBackend;
        CRecordPreparer prepare(1, argv, store);
        entries = IdentifyReaders(readers, directory, hidBackend,
                                  [&prepare](LoaderSettings& settings) { prepare(settings); });
    } else {
        for (std::size_t i = 0; i < readers.size(); ++i) {
            entries[i].device = readers[i];
        }
    }
    int nExitCode = RS_OK;
    for (const ReaderListEntry& entry : entries) {
        std::printf("%s\n", FormatListLine(entry, options.bIdentify).c_str());
        if (nExitCode == RS_OK && entry.nCode != RS_OK) {
            nExitCode = entry.nCode;
        }
    }
    std::fflush(stdout);
    return nExitCode;
}
