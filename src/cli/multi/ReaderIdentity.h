// SPDX-License-Identifier: MIT
// Who an attached reader is: it is opened (the handshake, without the final 'W'), its identity
// read, and it is closed again. Nothing else is sent.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "core/app/LoaderSettings.h"
#include "core/base/ReaderInfo.h"
#include "core/transport/HidBackend.h"
#include "devices/ReaderDevice.h"

struct ReaderListEntry {
    ReaderDevice device;
    bool bIdentified = false;
    ReaderInfo info;        // when identified
    int nCode = 0;          // the handshake's status code when --identify was asked
    std::string strStatus;  // its message when it failed
};

// Opens entry.device on a link of its own and reads who it is into the entry.
void IdentifyReader(const std::function<void(LoaderSettings&)>& fnPrepare,
                    IDeviceDirectory& directory, IHidBackend& hidBackend, ReaderListEntry& entry);

// Opens each reader on a link of its own (all at once) and reads who it is. fnPrepare fills a
// fresh record (stored settings, USB IDs); the link is then bound to the reader.
std::vector<ReaderListEntry> IdentifyReaders(const std::vector<ReaderDevice>& readers,
                                             IDeviceDirectory& directory, IHidBackend& hidBackend,
                                             const std::function<void(LoaderSettings&)>& fnPrepare);
