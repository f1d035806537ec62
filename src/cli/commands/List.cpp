// SPDX-License-Identifier: MIT
#include "cli/commands/List.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string_view>

#include "cli/multi/ReaderSetup.h"
#include "cli/options/LinuxOptions.h"
#include "cli/options/TerminalUsage.h"
#include "cli/output/JsonEventSink.h"
#include "cli/output/OutputStream.h"
#include "cli/output/RunEvents.h"
#include "cli/process/Signals.h"
#include "cli/run/RunWaits.h"
#include "core/base/Clock.h"
#include "core/base/ShownText.h"
#include "core/base/StatusCodes.h"
#include "core/engine/job/CDownloadJob.h"
#include "core/engine/presence/ReaderPresence.h"
#include "core/engine/presence/ReaderWaits.h"
#include "core/transport/hidapi/HidapiBackend.h"
#include "devices/ReaderChoice.h"
#include "devices/UdevDirectory.h"
#include "settings/CQSettingsStore.h"

namespace {

// The modes --list looks at: the one of "-c MODE", else USB and virtual COM. False when the
// command line holds anything else.
bool ListModes(int argc, char** argv, std::vector<int>& modes) {
    modes.clear();
    // Just the program name is left, so no mode was named. USB stands first, which matters later:
    // the exit code for an absent reader is taken from the first mode.
    if (argc == 1) {
        modes = {CONNECT_USB, CONNECT_VCOM};
        return true;
    }
    const std::string_view option = argv[1];
    // Exactly the option and its value may remain; a lone -c or an extra argument is refused.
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

bool NodesPresent(const std::vector<ReaderDevice>& readers) {
    // An empty list counts as present, since no reader in it lacks its node.
    return std::all_of(readers.begin(), readers.end(),
                       [](const ReaderDevice& reader) { return PortNodePresent(reader.strNode); });
}

}  // namespace

std::string FormatListLine(const ReaderListEntry& entry, bool bIdentify) {
    const ReaderDevice& device = entry.device;
    // A dash stands in for a missing port path or serial number, so the columns keep their places.
    // The serial number comes from the device and is escaped before it reaches the terminal.
    std::string strLine = std::string(ModeName(device.nMode)) + "  " + device.strNode + "  " +
                          (device.strPortPath.empty() ? "-" : device.strPortPath) + "  " +
                          (device.strSerial.empty() ? "-" : EscapeReaderText(device.strSerial));
    if (!bIdentify) {
        return strLine;
    }
    // A reader that could not be identified keeps its line, with the code and status text in place
    // of the versions.
    if (!entry.bIdentified) {
        return strLine + "  not identified (code " + std::to_string(entry.nCode) +
               "): " + entry.strStatus;
    }
    const ReaderInfo& info = entry.info;
    // The longest text fits: 72 fixed characters, 20 for the 64-bit number and 11 for each of four
    // 32-bit ones make 136, plus the closing zero.
    char szIdentity[200];
    std::snprintf(szIdentity, sizeof szIdentity,
                  "  reader %lld  application %d  bootloader %d  radio %d  OEM %d  runs its %s",
                  static_cast<long long>(info.m_nSerialNumber), info.m_nAppVersion,
                  info.m_nBootVersion, info.m_nRadioVersion, info.m_nOemId,
                  info.m_bAppMode ? "application" : "bootloader");
    return strLine + szIdentity;
}

// Unlike the printed line, the event takes the serial number unescaped. bIdentifyAsked tells a
// reader nobody asked to identify from one where it failed, as bIdentified alone could not.
ListedReaderEvent ReaderEventOf(const ReaderListEntry& entry, bool bIdentify, double dElapsedS) {
    ListedReaderEvent event;
    event.dElapsedS = dElapsedS;
    event.strDevice = entry.device.strNode;
    event.strUsbPath = entry.device.strPortPath;
    event.nMode = entry.device.nMode;
    event.strSerial = entry.device.strSerial;
    event.nVendorId = entry.device.nVendorId;
    event.nProductId = entry.device.nProductId;
    event.bIdentifyAsked = bIdentify;
    event.bIdentified = entry.bIdentified;
    event.info = entry.info;
    event.nCode = entry.nCode;
    event.strMessage = entry.strStatus;
    return event;
}

// Works in stages: settle the modes, find the readers (waiting if asked), sort out a cancelled or
// empty search, optionally identify what was found, then print. The clock starts before the
// search, so the wait counts in the elapsed times of the events.
int RunList(const TerminalCommand& command) {
    const int argc = command.argc;
    char** argv = command.argv;
    const LinuxOptions& options = command.options;
    std::vector<int> modes;
    if (!ListModes(argc, argv, modes)) {
        return ReportBadOptions("--list: only -c usb|serial|vcom may go with it");
    }
    if (options.nWaitCount && !options.devices.empty()) {
        return ReportBadOptions("--wait-count goes without --device; --wait waits for it");
    }
    IClock& clock = SteadyClock::Instance();
    const std::int64_t nStartMs = clock.NowMs();
    const CQSettingsStore store;
    const UsbIds usbIds = ReadUsbIds(store);
    // The choice of named readers below takes a single mode, while a command line without -c has
    // produced two.
    if (!options.devices.empty() && modes.size() > 1) {
        // Named readers belong to the stored connection mode unless -c names one.
        CHidapiBackend probeBackend;
        LoaderSettings settings(probeBackend);
        LoadSettings(settings, store);
        modes = {settings.m_nConnectMode};
    }
    // --wait-count waits as long as --wait does; a signal cancels the wait.
    const int nWaitSeconds = options.nWaitSeconds || options.nWaitCount
                                 ? options.nWaitSeconds.value_or(kDefaultWaitSeconds)
                                 : 0;
    // Without --wait-count one reader is enough, so a plain --wait ends as soon as the first
    // appears.
    const std::size_t nWanted = static_cast<std::size_t>(options.nWaitCount.value_or(1));
    // Signals are taken over for a wait alone; otherwise they keep the action they had.
    if (nWaitSeconds > 0) {
        InstallRunSignals(false);
    }
    const bool bTerminal = ::isatty(STDERR_FILENO) == 1;
    CUdevDirectory directory;
    std::vector<ReaderDevice> readers;
    std::string strError;
    bool bChosen = true;
    if (options.devices.empty()) {
        // The result is not kept, because the reader count is compared with nWanted again below,
        // where a partial find is still listed.
        WaitWithCountdown(stderr, bTerminal, [&](const auto& fnCountdown) {
            readers = ListReadersWithin(directory, modes, usbIds.nVendorId, usbIds.nProductId,
                                        nWanted, clock, nWaitSeconds, fnCountdown);
            return readers.size() >= nWanted;
        });
    } else {
        ReaderChoiceRequest request;
        // The list holds one mode by now: either -c named it or the stored mode replaced the two
        // defaults.
        request.nMode = modes.front();
        request.nVendorId = usbIds.nVendorId;
        request.nProductId = usbIds.nProductId;
        request.named = options.devices;
        bChosen = WaitWithCountdown(stderr, bTerminal, [&](const auto& fnCountdown) {
            if (!ChooseReadersWithin(directory, request, clock, nWaitSeconds, fnCountdown, readers,
                                     strError)) {
                return false;
            }
            // A serial port is chosen as named; the wait goes on until its node is there.
            const int nLeftS = nWaitSeconds - static_cast<int>((clock.NowMs() - nStartMs) / 1000);
            // Both waits share one limit. With 60 seconds and 12.4 already used, the division
            // gives 12 and 48 are left; with nothing left the choice stands without looking at the
            // nodes. A signal also satisfies the condition, which ends the wait at once and leaves
            // the cancel to the test below.
            return nLeftS <= 0 ||
                   WaitForReader(
                       clock, nLeftS, [&] { return CancelSignal() != 0 || NodesPresent(readers); },
                       fnCountdown);
        });
    }
    // Has to come before the tests for missing readers, or an interrupted wait would be reported
    // as an absent reader. Readers already found are not listed.
    if (CancelSignal() != 0) {
        ReaderStatus cancelled;
        cancelled.m_nCode = RS_CANCELLED;
        std::fprintf(stderr, "%s\n", FormatFinalMessage(cancelled).c_str());
        return RS_CANCELLED;
    }
    // No reader ends with the opening's code of the mode, so that a script can test presence.
    const int nAbsentCode = OpenFailureCode(modes.front());
    // Named readers that could not be chosen report the reason found by the search; the general
    // message below is for a search that found none.
    if (!bChosen) {
        std::fprintf(stderr, "pellorin: %s\n", strError.c_str());
        return nAbsentCode;
    }
    if (readers.empty()) {
        std::fprintf(stderr, "pellorin: no reader (USB ID %04x:%04x) is attached\n",
                     usbIds.nVendorId, usbIds.nProductId);
        return nAbsentCode;
    }
    int nExitCode = RS_OK;
    // Reached with --wait-count above 1, since an empty result has returned already. With 2 of 3
    // found, both are still listed and the run ends with the code for an absent reader.
    if (readers.size() < nWanted) {
        std::fprintf(stderr, "pellorin: %zu of the %zu readers waited for are attached\n",
                     readers.size(), nWanted);
        nExitCode = nAbsentCode;
    }
    std::vector<ReaderListEntry> entries(readers.size());
    if (options.bIdentify) {
        CHidapiBackend hidBackend;
        // An argument count of 1 hands on the program name alone, so the list's own -c is not read
        // again as a download option. The preparer is captured by reference and has to live until
        // IdentifyReaders returns.
        CRecordPreparer prepare(1, argv, store);
        entries = IdentifyReaders(readers, directory, hidBackend,
                                  [&prepare](LoaderSettings& settings) { prepare(settings); });
    } else {
        // Without --identify no reader is opened here; the entries carry just what the search
        // found.
        for (std::size_t i = 0; i < readers.size(); ++i) {
            entries[i].device = readers[i];
        }
    }
    COutputStream out(stdout);
    CJsonEventSink json(out);
    for (const ReaderListEntry& entry : entries) {
        if (options.bJson) {
            // Seconds since the start of the command, with the milliseconds as a fraction: 2500 ms
            // become 2.5.
            json.OnReader(ReaderEventOf(entry, options.bIdentify,
                                        static_cast<double>(clock.NowMs() - nStartMs) / 1000.0));
        } else {
            std::printf("%s\n", FormatListLine(entry, options.bIdentify).c_str());
        }
        // Keeps the first failure and goes on listing. If the second and third of three readers
        // fail, the second one's code is returned; a code already set for too few readers stays.
        if (nExitCode == RS_OK && entry.nCode != RS_OK) {
            nExitCode = entry.nCode;
        }
    }
    std::fflush(stdout);
    return nExitCode;
}
