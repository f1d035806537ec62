// SPDX-License-Identifier: MIT
#include "cli/multi/ReaderIdentity.h"

#include <thread>

#include "core/base/StatusCodes.h"
#include "core/engine/job/CDownloadJob.h"
#include "devices/ReaderChoice.h"

// Opens readers to learn their identity, with one thread and one settings record for each.
// IdentifyReader prepares the record, binds its link to the device and opens it; the entry then
// takes either the identity or the status code and message. The threads share fnPrepare, the
// directory and the HID backend, which must bear calls from several threads at once.
void IdentifyReader(const std::function<void(LoaderSettings&)>& fnPrepare,
                    IDeviceDirectory& directory, IHidBackend& hidBackend, ReaderListEntry& entry) {
    LoaderSettings settings(hidBackend);
    if (fnPrepare) {
        fnPrepare(settings);
    }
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

std::vector<ReaderListEntry> IdentifyReaders(
    const std::vector<ReaderDevice>& readers, IDeviceDirectory& directory, IHidBackend& hidBackend,
    const std::function<void(LoaderSettings&)>& fnPrepare) {
    // Sized once and never grown, so the references the threads hold stay valid; results keep the
    // order of readers.
    std::vector<ReaderListEntry> entries(readers.size());
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < readers.size(); ++i) {
        entries[i].device = readers[i];
        threads.emplace_back(IdentifyReader, std::cref(fnPrepare), std::ref(directory),
                             std::ref(hidBackend), std::ref(entries[i]));
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    return entries;
}
