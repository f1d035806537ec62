// SPDX-License-Identifier: MIT
// The hidraw watch on libudev: udev's netlink monitor, filtered to the subsystem, read whenever
// the Qt event loop sees its socket readable. Only the reader's own devices are reported; a
// mouse or keyboard plugged in meanwhile must not start a reconnect.
#include <libudev.h>

#include <QSocketNotifier>
#include <string>
#include <utility>
#include <vector>

#include "gui/DeviceMonitor.h"
#include "gui/HidrawEvent.h"

namespace {

class CUdevDeviceMonitor final : public IDeviceMonitor {
public:
    explicit CUdevDeviceMonitor(UsbIds reader) : m_reader(reader) {}
    ~CUdevDeviceMonitor() override {
        Stop();
        if (m_pMonitor != nullptr) {
            udev_monitor_unref(m_pMonitor);
        }
        if (m_pUdev != nullptr) {
            udev_unref(m_pUdev);
        }
    }
    CUdevDeviceMonitor(const CUdevDeviceMonitor&) = delete;
    CUdevDeviceMonitor& operator=(const CUdevDeviceMonitor&) = delete;

    bool Start(EventHandler fnHandler) override {
        m_pUdev = udev_new();
        if (m_pUdev == nullptr) {
            return false;
        }
        m_pMonitor = udev_monitor_new_from_netlink(m_pUdev, "udev");
        if (m_pMonitor == nullptr ||
            udev_monitor_filter_add_match_subsystem_devtype(m_pMonitor, "hidraw", nullptr) < 0 ||
            udev_monitor_enable_receiving(m_pMonitor) < 0) {
            return false;
        }
        const int fd = udev_monitor_get_fd(m_pMonitor);
        if (fd < 0) {
            return false;
        }
        m_fnHandler = std::move(fnHandler);
        m_pNotifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
        QObject::connect(m_pNotifier.get(), &QSocketNotifier::activated, m_pNotifier.get(),
                         [this] { ReadEvents(); });
        return true;
    }

    void Stop() override {
        // Stop may come from inside a handler that the notifier's signal is running.
        if (m_pNotifier) {
            m_pNotifier->setEnabled(false);
            m_pNotifier.release()->deleteLater();
        }
        m_fnHandler = nullptr;
    }

private:
    void ReadEvents() {
        // The socket is non-blocking: take every pending device first, then report, since a
        // handler may run a modal wait in which this is called again.
        std::vector<std::pair<int, std::string>> events;
        while (udev_device* pDevice = udev_monitor_receive_device(m_pMonitor)) {
            const char* pszAction = udev_device_get_action(pDevice);
            const char* pszDevpath = udev_device_get_devpath(pDevice);
            if (pszAction != nullptr && pszDevpath != nullptr) {
                if (const int nEvent = ReaderDeviceEvent(pszAction, pszDevpath, m_reader)) {
                    // A removal still names its node: udev sends it along with the event.
                    const char* pszNode = udev_device_get_devnode(pDevice);
                    events.emplace_back(nEvent, pszNode != nullptr ? pszNode : "");
                }
            }
            udev_device_unref(pDevice);
        }
        for (const auto& [nEvent, strNode] : events) {
            const EventHandler fnHandler = m_fnHandler;
            if (fnHandler) {
                fnHandler(nEvent, strNode);
            }
        }
    }

    UsbIds m_reader;
    udev* m_pUdev = nullptr;
    udev_monitor* m_pMonitor = nullptr;
    std::unique_ptr<QSocketNotifier> m_pNotifier;
    EventHandler m_fnHandler;
};

}  // namespace

std::unique_ptr<IDeviceMonitor> CreateUdevDeviceMonitor(UsbIds reader) {
    return std::make_unique<CUdevDeviceMonitor>(reader);
}
