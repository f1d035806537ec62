// SPDX-License-Identifier: MIT
// The udev directory against a recorded system (umockdev): two readers on hidraw, one on a
// virtual COM port, a USB keyboard, a Bluetooth HID device and an RS-232 port.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/base/ConnectMode.h"
#include "devices/ReaderChoice.h"
#include "devices/UdevDirectory.h"

namespace {

// The IDs that the recorded readers carry; List returns only devices that match both.
constexpr std::uint16_t kVid = 0x1fc9;
constexpr std::uint16_t kPid = 0x5a71;

class UdevDirectoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        // umockdev-run sets this variable. Without it the directory would list the real machine's
        // devices, so the test is skipped before its body runs.
        if (std::getenv("UMOCKDEV_DIR") == nullptr) {
            GTEST_SKIP() << "runs under umockdev-run with tests/udev/readers.umockdev";
        }
    }
    CUdevDirectory directory;
};

TEST_F(UdevDirectoryTest, ListsTheReadersOfEachModeInPortOrder) {
    const std::vector<ReaderDevice> hid = directory.List(CONNECT_USB, kVid, kPid);
    ASSERT_EQ(hid.size(), 2u);
    EXPECT_EQ(hid[0].strNode, "/dev/hidraw3");
    EXPECT_EQ(hid[0].strPortPath, "1-1.2");
    EXPECT_EQ(hid[0].strSerial, "CRADLE-A");
    EXPECT_EQ(hid[1].strNode, "/dev/hidraw5");
    // Port numbers compare as numbers: 2 comes before 10, where plain text order would put
    // "1-1.10" first.
    EXPECT_EQ(hid[1].strPortPath, "1-1.10");
    // A reader without a serial number is still listed, with an empty string.
    EXPECT_EQ(hid[1].strSerial, "");

    const std::vector<ReaderDevice> vcom = directory.List(CONNECT_VCOM, kVid, kPid);
    ASSERT_EQ(vcom.size(), 1u);
    EXPECT_EQ(vcom[0].strNode, "/dev/ttyACM0");
    EXPECT_EQ(vcom[0].strPortPath, "1-1.4");
    EXPECT_EQ(vcom[0].nMode, CONNECT_VCOM);

    // The recorded RS-232 port is not listed, although the system has one.
    EXPECT_TRUE(directory.List(CONNECT_SERIAL, kVid, kPid).empty());
}

TEST_F(UdevDirectoryTest, DescribesOtherDevicesSoAKeyboardIsRefused) {
    // Describe does not filter by the reader's IDs, so the caller can say what the device really
    // is.
    const std::optional<ReaderDevice> keyboard = directory.Describe(CONNECT_USB, "/dev/hidraw0");
    ASSERT_TRUE(keyboard.has_value());
    EXPECT_EQ(keyboard->nVendorId, 0x046d);
    EXPECT_EQ(keyboard->nProductId, 0xc31c);
    // A HID device that is not on USB has no USB identity to tell.
    EXPECT_FALSE(directory.Describe(CONNECT_USB, "/dev/hidraw1").has_value());

    ReaderChoiceRequest request;
    request.nMode = CONNECT_USB;
    request.nVendorId = kVid;
    request.nProductId = kPid;
    request.named = {"/dev/hidraw0"};
    std::vector<ReaderDevice> chosen;
    std::string strError;
    EXPECT_FALSE(ChooseReaders(directory, request, chosen, strError));
    // The refusal names the device by vendor and product ID, as four hex digits each.
    EXPECT_NE(strError.find("046d:c31c"), std::string::npos) << strError;

    // A reader can be named by port path or by node. The result follows the order of the names, so
    // hidraw5 comes first here although List puts hidraw3 first.
    request.named = {"1-1.10", "/dev/hidraw3"};
    ASSERT_TRUE(ChooseReaders(directory, request, chosen, strError)) << strError;
    ASSERT_EQ(chosen.size(), 2u);
    EXPECT_EQ(chosen[0].strNode, "/dev/hidraw5");
    // The chosen entry is enough to look the reader up again; it has not moved, so the node is the
    // same.
    EXPECT_EQ(FindReaderAgain(directory, chosen[1]), "/dev/hidraw3");
}

}  // namespace
