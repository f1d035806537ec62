// SPDX-License-Identifier: MIT
#include "cli/ReaderList.h"

#include <thread>

#include "cli/RunEvents.h"
#include "core/base/StatusCodes.h"
#include "core/engine/CDownloadJob.h"
#include "devices/ReaderChoice.h"

namespace {

// Opens attached readers side by side to learn their identities, and formats the result as list
// lines. IdentifyReaders starts one thread per reader; each runs IdentifyOne on its own settings
// record and link and writes only its own entry, so the entries need no lock. The directory, the
// HID backend and fnPrepare are shared by these threads, so fnPrepare must bear calls from several
// at once. FormatListLine then shows the identity or the failure kept in an entry.
void IdentifyOne(const std::function<void(LoaderSettings&)>& fnPrepare, IDeviceDirectory& directory,
                 IHidBackend& hidBackend, ReaderListEntry& entry) {
    LoaderSettings settings(hidBackend);
    if (fnPrepare) {
        fnPrepare(settings);
    }
    // Done after fnPrepare, which fills the record and its link, so that this reader's binding is
    // applied last.
    BindLinkToReader(settings.m_link, directory, entry.device);
    ReaderStatus status;
    const bool bOpen =
        settings.m_link.Open(status, entry.device.nMode, settings.m_nSerialPortNum,
                             BitsPerSecondFromIndex(settings.m_nBitsPerSecondIndex), false);
    entry.nCode = bOpen ? RS_OK : status.m_nCode;
    if (bOpen) {
        entry.bIdentified = true;
        entry.info = settings.m_link.m_readerInfo;
    } else {
        entry.strStatus = FormatFinalMessage(status);
    }
    settings.m_link.Close(true);
}

}  // namespace

std::vector<ReaderListEntry> IdentifyReaders(
    const std::vector<ReaderDevice>& readers, IDeviceDirectory& directory, IHidBackend& hidBackend,
    const std::function<void(LoaderSettings&)>& fnPrepare) {
    // Sized before any thread starts: the threads hold references to the elements, which a growing
    // vector would move.
    std::vector<ReaderListEntry> entries(readers.size());
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < readers.size(); ++i) {
        entries[i].device = readers[i];
        threads.emplace_back(IdentifyOne, std::cref(fnPrepare), std::ref(directory),
                             std::ref(hidBackend), std::ref(entries[i]));
    }
    // Every thread must be joined before the vectors go: a joinable std::thread ends the program
    // when destroyed.
    for (std::thread& thread : threads) {
        thread.join();
    }
    return entries;
}

// Fields are two spaces apart and an empty one shows as "-", as in "usb  /dev/hidraw3  1-1.4  -".
std::string FormatListLine(const ReaderListEntry& entry, bool bIdentify) {
    const ReaderDevice& device = entry.device;
    std::string strLine = std::string(ModeName(device.nMode)) + "  " + device.strNode + "  " +
                          (device.strPortPath.empty() ? "-" : device.strPortPath) + "  " +
                          (device.strSerial.empty() ? "-" : device.strSerial);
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
