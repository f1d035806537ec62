// SPDX-License-Identifier: MIT
// Which hidraw events reach the sheet: only arrivals and removals of devices with the reader's
// USB IDs, told apart by the HID device folder in the event's device path.
#include <gtest/gtest.h>

#include "gui/DeviceMonitor.h"
#include "gui/HidrawEvent.h"

namespace {

constexpr UsbIds kReader{0x1fc9, 0x5a71};
constexpr const char* kReaderPath =
    "/devices/pci0000:00/0000:00:14.0/usb1/1-2/1-2:1.0/0003:1FC9:5A71.0007/hidraw/hidraw3";
constexpr const char* kMousePath =
    "/devices/pci0000:00/0000:00:14.0/usb1/1-3/1-3:1.0/0003:046D:C077.0008/hidraw/hidraw4";
constexpr const char* kKeyboardPath =
    "/devices/pci0000:00/0000:00:14.0/usb1/1-4/1-4:1.1/0003:413C:2113.0009/hidraw/hidraw5";

struct EventCase {
    const char* szAction;
    const char* szDevpath;
    int nExpected;
};

TEST(HidrawEventTest, OnlyTheReadersArrivalsAndRemovalsCount) {
    const EventCase cases[] = {
        {"add", kReaderPath, DBT_DEVICEARRIVAL},
        {"remove", kReaderPath, DBT_DEVICEREMOVECOMPLETE},
        {"add", kMousePath, 0},
        {"remove", kMousePath, 0},
        {"add", kKeyboardPath, 0},
        {"change", kReaderPath, 0},
        {"bind", kReaderPath, 0},
        // Same vendor, another product.
        {"add", "/devices/usb1/1-2/1-2:1.0/0003:1FC9:5A72.0007/hidraw/hidraw3", 0},
        // Lower-case hex and a Bluetooth bus still name the reader's IDs.
        {"add", "/devices/virtual/misc/uhid/0005:1fc9:5a71.000A/hidraw/hidraw6", DBT_DEVICEARRIVAL},
        // Paths that name no HID device.
        {"add", "/devices/virtual/misc/uhid/hidraw/hidraw6", 0},
        {"add", "/devices/usb1/1-2/0003:1FC9:5A71/hidraw/hidraw3", 0},
        {"add", "/devices/usb1/1-2/0003:1FC9:5A7G.0007/hidraw/hidraw3", 0},
        {"add", "/devices/usb1/1-2/0003:1FC9:5A71.0007/input/input9", 0},
        {"add", "", 0},
    };
    for (const EventCase& c : cases) {
        EXPECT_EQ(ReaderDeviceEvent(c.szAction, c.szDevpath, kReader), c.nExpected)
            << c.szAction << " " << c.szDevpath;
    }
}

TEST(HidrawEventTest, TheWatchedIdsAreTheOnesConfigured) {
    // A reader with IDs from the settings: the built-in ones no longer count.
    constexpr UsbIds kOther{0x0483, 0x5750};
    EXPECT_EQ(ReaderDeviceEvent("add", kReaderPath, kOther), 0);
    EXPECT_EQ(ReaderDeviceEvent(
                  "add", "/devices/usb2/2-1/2-1:1.0/0003:0483:5750.0001/hidraw/hidraw0", kOther),
              DBT_DEVICEARRIVAL);
}

}  // namespace
