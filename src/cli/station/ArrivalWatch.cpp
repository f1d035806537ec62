// SPDX-License-Identifier: MIT
#include "cli/station/ArrivalWatch.h"

#include <fcntl.h>
#include <libudev.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>

#include <filesystem>
#include <set>
#include <string_view>
#include <utility>

#include "core/base/ConnectMode.h"
#include "devices/ReaderChoice.h"

namespace {

// A name the user gave as a path (not a USB port path such as "1-1.2").
bool IsPathName(const std::string& strName) {
    // A port path such as 1-1.2 has no slash, and a path below /sys/bus/usb/devices is excluded by
    // its prefix. Present passes both on without a stat, and the constructor sets no folder watch
    // for them. A name such as /dev/ttyACM0 gets both.
    return strName.find('/') != std::string::npos && !strName.starts_with("/sys/bus/usb/devices");
}

// Needs a non-blocking descriptor: the loop ends when read finds nothing more, where a blocking
// one would hang on the emptied pipe. Several wake-ups that piled up are used up as one.
void Drain(int nFd) {
    char buffer[4096];
    while (::read(nFd, buffer, sizeof buffer) > 0) {
    }
}

}  // namespace

CArrivalWatch::CArrivalWatch(IDeviceDirectory& directory, int nMode, std::uint16_t nVendorId,
                             std::uint16_t nProductId, std::vector<std::string> named)
    : m_directory(directory),
      m_nMode(nMode),
      m_nVendorId(nVendorId),
      m_nProductId(nProductId),
      m_named(std::move(named)) {
    // Both ends are non-blocking: the read end so that Drain can stop, the write end so that Wake
    // can't hang on a full pipe.
    int fds[2] = {-1, -1};
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0) {
        m_wakeRead.Reset(fds[0]);
        m_wakeWrite.Reset(fds[1]);
    }
    // Without a monitor (no udev daemon, as in a container) the periodic look still finds them.
    m_pUdev = udev_new();
    if (m_pUdev != nullptr) {
        m_pMonitor = udev_monitor_new_from_netlink(m_pUdev, "udev");
    }
    if (m_pMonitor != nullptr) {
        // The filter is in place before receiving starts, so events of other subsystems don't end
        // a Wait.
        udev_monitor_filter_add_match_subsystem_devtype(
            m_pMonitor, nMode == CONNECT_USB ? "hidraw" : "tty", nullptr);
        if (udev_monitor_enable_receiving(m_pMonitor) != 0) {
            // udev_monitor_unref returns null, so Wait and the destructor then see a watch without
            // a monitor.
            m_pMonitor = udev_monitor_unref(m_pMonitor);
        }
    }
    // The folder is watched rather than the name itself, since inotify can't watch a path that
    // doesn't exist yet. As a set, /dev/ttyACM0 and /dev/ttyACM1 share one watch on /dev.
    std::set<std::string> folders;
    for (const std::string& strName : m_named) {
        if (IsPathName(strName)) {
            folders.insert(std::filesystem::path(strName).parent_path().string());
        }
    }
    if (!folders.empty()) {
        m_inotify.Reset(::inotify_init1(IN_CLOEXEC | IN_NONBLOCK));
    }
    for (const std::string& strFolder : folders) {
        if (m_inotify) {
            // Creation, arrival by rename and attribute changes merely end a Wait; deletion and
            // leaving by rename are also noted as departures.
            const int nWatch = ::inotify_add_watch(
                m_inotify.Get(), strFolder.c_str(),
                IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_ATTRIB);
            // An event carries just this descriptor and a bare file name, so the folder is kept to
            // rebuild the path. A folder that can't be watched is skipped, and its names are still
            // checked by Present.
            if (nWatch >= 0) {
                m_watchFolders[nWatch] = strFolder;
            }
        }
    }
}

CArrivalWatch::~CArrivalWatch() {
    // The monitor is released before the udev context it was made from.
    if (m_pMonitor != nullptr) {
        udev_monitor_unref(m_pMonitor);
    }
    if (m_pUdev != nullptr) {
        udev_unref(m_pUdev);
    }
}

// Besides waiting, this collects departures into m_left for TakeLeft. True means that some source
// had input, even if no known reader is concerned; false covers a timeout and a failed or
// interrupted poll alike.
bool CArrivalWatch::Wait(int nTimeoutMs) {
    // poll ignores entries with a negative descriptor and leaves their revents at 0, so a source
    // that is absent needs no special case below.
    pollfd fds[3] = {{m_wakeRead.Get(), POLLIN, 0},
                     {m_inotify ? m_inotify.Get() : -1, POLLIN, 0},
                     {m_pMonitor != nullptr ? udev_monitor_get_fd(m_pMonitor) : -1, POLLIN, 0}};
    if (::poll(fds, 3, nTimeoutMs) <= 0) {
        return false;
    }
    if ((fds[0].revents & POLLIN) != 0) {
        Drain(fds[0].fd);
    }
    if ((fds[1].revents & POLLIN) != 0) {
        // The buffer is read through inotify_event pointers, so it needs that type's alignment.
        alignas(inotify_event) char buffer[4096];
        for (ssize_t n; (n = ::read(fds[1].fd, buffer, sizeof buffer)) > 0;) {
            for (ssize_t i = 0; i < n;) {
                const auto* pEvent = reinterpret_cast<const inotify_event*>(buffer + i);
                const auto it = m_watchFolders.find(pEvent->wd);
                // The name field is filled only for events about an entry inside the watched
                // folder, hence the test of len.
                if ((pEvent->mask & (IN_DELETE | IN_MOVED_FROM)) != 0 && pEvent->len > 0 &&
                    it != m_watchFolders.end()) {
                    // For /run/sim/reader0 the folder /run/sim and the event name reader0 give the
                    // name back as AddPresent stored it.
                    NoteGone(it->second + "/" + pEvent->name);
                }
                // Events vary in length: a fixed header, then len bytes of padded name. With a
                // 16-byte header and len 16, the next event starts 32 bytes on.
                i += static_cast<ssize_t>(sizeof(inotify_event) + pEvent->len);
            }
        }
    }
    if ((fds[2].revents & POLLIN) != 0) {
        // Takes every queued event. Each device is owned here, and pAction and pNode point into
        // it, so they are used before the unref.
        while (udev_device* pDevice = udev_monitor_receive_device(m_pMonitor)) {
            const char* pAction = udev_device_get_action(pDevice);
            const char* pNode = udev_device_get_devnode(pDevice);
            if (pAction != nullptr && pNode != nullptr && std::string_view(pAction) == "remove") {
                NoteGone(pNode);
            }
            udev_device_unref(pDevice);
        }
    }
    return true;
}

void CArrivalWatch::AddPresent(std::vector<std::pair<std::string, ReaderDevice>>& present,
                               const std::string& strName, const ReaderDevice& device) {
    // The name itself goes when a link is removed; the node it led to when it is one.
    m_keysByNode[strName] = strName;
    // A removal is reported under the name by inotify and under the node by udev; both entries
    // lead to the same slot key.
    m_keysByNode[device.strNode] = strName;
    present.emplace_back(strName, device);
}

// Looks the node up among the readers that Present last recorded; others are dropped. A reader
// that goes by link and by node is noted twice, so TakeLeft can return a key more than once.
void CArrivalWatch::NoteGone(const std::string& strNode) {
    const auto it = m_keysByNode.find(strNode);
    if (it != m_keysByNode.end()) {
        m_left.push_back(it->second);
    }
}

std::vector<std::string> CArrivalWatch::TakeLeft() {
    // Leaves an empty list behind, so a departure is handed out once. No lock guards m_left or
    // m_keysByNode, so Wait, Present and TakeLeft belong on one thread.
    return std::exchange(m_left, {});
}

// Touches just the pipe, which is what lets another thread call it. The byte stays there until
// read, so a wake-up sent before Wait begins still ends it. If the pipe is full, a wake-up is
// already pending and the failed write loses nothing.
void CArrivalWatch::Wake() {
    const char cByte = 1;
    [[maybe_unused]] const ssize_t n = ::write(m_wakeWrite.Get(), &cByte, 1);
}

std::vector<std::pair<std::string, ReaderDevice>> CArrivalWatch::Present() {
    std::vector<std::pair<std::string, ReaderDevice>> present;
    // Departures are matched against this look alone, so entries of earlier looks must go.
    m_keysByNode.clear();
    if (m_named.empty()) {
        for (ReaderDevice& device : m_directory.List(m_nMode, m_nVendorId, m_nProductId)) {
            // The key and the node are copied out before the device is moved into the result.
            std::string strKey = device.strPortPath.empty() ? device.strNode : device.strPortPath;
            m_keysByNode[device.strNode] = strKey;
            present.emplace_back(std::move(strKey), std::move(device));
        }
        return present;
    }
    std::vector<std::string> there;
    for (const std::string& strName : m_named) {
        struct stat st {};
        // A path that is not there (a dangling link counts as not there) is no reader.
        if (!IsPathName(strName) || ::stat(strName.c_str(), &st) == 0) {
            there.push_back(strName);
        }
    }
    if (there.empty()) {
        return present;
    }
    ReaderChoiceRequest request;
    request.nMode = m_nMode;
    request.nVendorId = m_nVendorId;
    request.nProductId = m_nProductId;
    request.named = there;
    std::vector<ReaderDevice> chosen;
    std::string strError;
    // All at once, with one look at the devices; one by one when one of them is refused.
    if (ChooseReaders(m_directory, request, chosen, strError) && chosen.size() == there.size()) {
        // Names and readers are paired by index, which relies on chosen following the order of
        // request.named; the size test above keeps the index in range.
        for (std::size_t i = 0; i < there.size(); ++i) {
            AddPresent(present, there[i], chosen[i]);
        }
        return present;
    }
    // Asked singly, a refused name costs only its own reader: of a, b and c with b refused, a and
    // c are still returned. The reason in strError is not passed on.
    for (const std::string& strName : there) {
        request.named = {strName};
        chosen.clear();
        if (ChooseReaders(m_directory, request, chosen, strError) && chosen.size() == 1) {
            AddPresent(present, strName, chosen.front());
        }
    }
    return present;
}
