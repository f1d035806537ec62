// SPDX-License-Identifier: MIT
// Which hidraw events are the reader's: udev names a hidraw node under its HID device, whose
// folder is "BBBB:VVVV:PPPP.NNNN" (bus, vendor, product, instance in hex). The path is part of
// the event itself, so a removal can be told apart after the device's sysfs folder is gone.
#pragma once

#include <optional>
#include <string_view>

#include "core/app/PersistedSettings.h"

// The vendor and product ID of the HID device a hidraw device path lies under; none when the
// path names no HID device.
std::optional<UsbIds> UsbIdsFromDevpath(std::string_view devpath);

// DBT_DEVICEARRIVAL for an "add" and DBT_DEVICEREMOVECOMPLETE for a "remove" of a device with
// the reader's IDs; 0 for every other event (a mouse, a keyboard, a "change").
int ReaderDeviceEvent(std::string_view action, std::string_view devpath, UsbIds reader);
