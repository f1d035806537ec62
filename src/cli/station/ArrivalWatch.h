// SPDX-License-Identifier: MIT
// Which readers are attached to a station, and a wait that ends when that may have changed:
// a libudev monitor of the mode's subsystem (hidraw for USB, tty for virtual COM), inotify on
// the folders of the devices named on the command line (so a link that comes and goes, as a
// simulated reader's does, counts as plugging), a wake-up from another thread, and a look now
// and then in case an event was missed.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/base/UniqueFd.h"
#include "devices/ReaderDevice.h"

class CArrivalWatch {
public:
    // named: devices (nodes, links or USB port paths) to watch instead of every reader with the
    // USB IDs.
    CArrivalWatch(IDeviceDirectory& directory, int nMode, std::uint16_t nVendorId,
                  std::uint16_t nProductId, std::vector<std::string> named);
    ~CArrivalWatch();
    CArrivalWatch(const CArrivalWatch&) = delete;
    CArrivalWatch& operator=(const CArrivalWatch&) = delete;

    // Waits at most nTimeoutMs; true when something may have changed.
    bool Wait(int nTimeoutMs);
    // Ends a Wait from any thread.
    void Wake();
    // The readers attached now, each with its slot key (the name given, else the USB port path).
    std::vector<std::pair<std::string, ReaderDevice>> Present();
    // The keys of readers that went away since the last call, even when they are back already.
    std::vector<std::string> TakeLeft();

private:
    void NoteGone(const std::string& strNode);
    void AddPresent(std::vector<std::pair<std::string, ReaderDevice>>& present,
                    const std::string& strName, const ReaderDevice& device);

    IDeviceDirectory& m_directory;
    int m_nMode;
    std::uint16_t m_nVendorId;
    std::uint16_t m_nProductId;
    std::vector<std::string> m_named;
    struct udev* m_pUdev = nullptr;
    struct udev_monitor* m_pMonitor = nullptr;
    UniqueFd m_inotify;
    UniqueFd m_wakeRead;
    UniqueFd m_wakeWrite;
    std::map<int, std::string> m_watchFolders;        // inotify watch descriptor: its folder
    std::map<std::string, std::string> m_keysByNode;  // of the readers last seen present
    std::vector<std::string> m_left;
};
