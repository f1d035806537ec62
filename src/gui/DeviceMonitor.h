// SPDX-License-Identifier: MIT
// Device arrival and removal, as the wizard sheet receives them. The program watches the
// hidraw subsystem through libudev; tests hand the sheet a monitor of their own that injects
// the events.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "core/app/PersistedSettings.h"

enum DeviceEvent : int {
    DBT_DEVICEARRIVAL = 0x8000,
    DBT_DEVICEREMOVECOMPLETE = 0x8004,
};

class IDeviceMonitor {
public:
    // strNode: the device node the event is about ("/dev/hidraw3"); empty when unknown.
    using EventHandler = std::function<void(int nEvent, const std::string& strNode)>;

    virtual ~IDeviceMonitor() = default;
    // Starts reporting events to fnHandler on the user-interface thread until the monitor is
    // destroyed. False when no events can be had.
    virtual bool Start(EventHandler fnHandler) = 0;
    // No more events from here on.
    virtual void Stop() = 0;
};

// Arrivals ("add") and removals ("remove") of the hidraw devices with the reader's IDs from the
// udev monitor, read through a socket notifier of the Qt event loop.
std::unique_ptr<IDeviceMonitor> CreateUdevDeviceMonitor(UsbIds reader);
