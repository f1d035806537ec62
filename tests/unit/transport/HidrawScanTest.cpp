// SPDX-License-Identifier: MIT
// The sysfs HID device list on a small sysfs tree in a temporary folder, with devices that are
// whole, of another bus, and half gone as they are while the kernel removes them.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "core/transport/hidapi/HidrawScan.h"

namespace fs = std::filesystem;

namespace {

std::string DeviceEvent(const std::string& strId) {
    return "DRIVER=hid-generic\nHID_ID=" + strId + "\nHID_NAME=Reader\nHID_UNIQ=S1\n";
}

class HidrawScanTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string strTemplate = (fs::temp_directory_path() / "hidraw-scan-XXXXXX").string();
        ASSERT_NE(::mkdtemp(strTemplate.data()), nullptr);
        root = strTemplate;
        fs::create_directories(root / "class" / "hidraw");
    }
    void TearDown() override { fs::remove_all(root); }

    static void Write(const fs::path& path, const std::string& strText) {
        fs::create_directories(path.parent_path());
        std::ofstream(path) << strText;
    }

    // A HID device at devices/<place> with hidraw node <name>, linked into class/hidraw.
    fs::path AddNode(const std::string& strPlace, const std::string& strName,
                     const std::string& strDeviceEvent) {
        const fs::path device = root / "devices" / strPlace;
        const fs::path node = device / "hidraw" / strName;
        Write(device / "uevent", strDeviceEvent);
        Write(node / "uevent", "MAJOR=240\nMINOR=0\nDEVNAME=" + strName + "\n");
        fs::create_directory_symlink(device, node / "device");
        fs::create_directory_symlink(node, root / "class" / "hidraw" / strName);
        return device;
    }

    fs::path root;
};

TEST_F(HidrawScanTest, ListsWholeDevicesInTreeOrderAndLeavesOutThoseHalfGone) {
    // Tree order differs from name order: hidraw3 sits earlier in the tree than hidraw1.
    AddNode("usb1/1-2/0003:1234:0042.0002", "hidraw1", DeviceEvent("0003:00001234:00000042"));
    AddNode("usb1/1-1/0003:1234:0043.0001", "hidraw3", DeviceEvent("0003:00001234:00000043"));
    AddNode("bt/0005:ABCD:0001.0003", "hidraw4", DeviceEvent("0005:0000ABCD:00000001"));
    // Not listed: a virtual bus, a device whose attributes are already gone, one whose uevent
    // was cut short mid-read, a node without a name, and a link to a removed device.
    AddNode("virtual/0006:1234:0042.0004", "hidraw5", DeviceEvent("0006:00001234:00000042"));
    fs::remove(AddNode("usb1/1-3/a", "hidraw6", DeviceEvent("0003:00001234:00000042")) / "uevent");
    AddNode("usb1/1-4/b", "hidraw7", "DRIVER=hid-generic\nHID_ID=0003:0000");
    const fs::path unnamed =
        AddNode("usb1/1-5/c", "hidraw8", DeviceEvent("0003:00001234:00000042"));
    Write(unnamed / "hidraw" / "hidraw8" / "uevent", "MAJOR=240\n");
    fs::remove_all(AddNode("usb1/1-6/d", "hidraw9", DeviceEvent("0003:00001234:00000042")));

    const auto entries = ScanHidraw(root, "/dev");
    ASSERT_EQ(entries.size(), 3U);
    EXPECT_EQ(entries[0].strPath, "/dev/hidraw4");
    EXPECT_EQ(entries[0].nVendorId, 0xABCD);
    EXPECT_EQ(entries[1].strPath, "/dev/hidraw3");
    EXPECT_EQ(entries[1].nProductId, 0x0043);
    EXPECT_EQ(entries[2].strPath, "/dev/hidraw1");
    EXPECT_EQ(entries[2].nVendorId, 0x1234);
    EXPECT_EQ(entries[2].nProductId, 0x0042);
}

TEST_F(HidrawScanTest, NoDevicesOrNoHidrawClassGiveAnEmptyList) {
    EXPECT_TRUE(ScanHidraw(root, "/dev").empty());
    EXPECT_TRUE(ScanHidraw(root / "missing", "/dev").empty());
}

TEST(HidIdsFromUeventTest, TakesIdsOnlyFromACompleteText) {
    struct Case {
        const char* pText;
        bool bIds;
        std::uint16_t nVendorId;
        std::uint16_t nProductId;
    };
    const Case cases[] = {
        {"HID_ID=0003:00001234:00000042\nHID_NAME=R\nHID_UNIQ=\n", true, 0x1234, 0x0042},
        {"HID_UNIQ=x\nHID_NAME=R\nHID_ID=0018:0000beef:0000CAFE", true, 0xBEEF, 0xCAFE},
        {"HID_ID=001C:00000001:00000002\nHID_NAME=\nHID_UNIQ=\n", true, 0x0001, 0x0002},
        {"HID_ID=0003:00001234:00000042\nHID_UNIQ=\n", false, 0, 0},
        {"HID_ID=0003:00001234:00000042\nHID_NAME=R\n", false, 0, 0},
        {"HID_ID=0003:00001234\nHID_NAME=R\nHID_UNIQ=\n", false, 0, 0},
        {"HID_ID=0003:00012345:00000042\nHID_NAME=R\nHID_UNIQ=\n", false, 0, 0},
        {"HID_ID=0019:00001234:00000042\nHID_NAME=R\nHID_UNIQ=\n", false, 0, 0},
        {"XHID_ID=0003:00001234:00000042\nHID_NAME=R\nHID_UNIQ=\n", false, 0, 0},
        {"", false, 0, 0},
    };
    for (const Case& c : cases) {
        const auto ids = HidIdsFromUevent(c.pText);
        ASSERT_EQ(ids.has_value(), c.bIds) << c.pText;
        if (ids) {
            EXPECT_EQ(ids->nVendorId, c.nVendorId) << c.pText;
            EXPECT_EQ(ids->nProductId, c.nProductId) << c.pText;
        }
    }
}

TEST_F(HidrawScanTest, NodeIdsComeThroughTheDeviceNumber) {
    // /dev/null stands in for a hidraw node: a character device with a known number.
    struct stat info {};
    ASSERT_EQ(::stat("/dev/null", &info), 0);
    const std::string strNumber =
        std::to_string(major(info.st_rdev)) + ":" + std::to_string(minor(info.st_rdev));
    const fs::path device = root / "dev" / "char" / strNumber / "device";
    EXPECT_FALSE(HidIdsOfNode("/dev/null", root));  // the device has gone
    Write(device / "uevent", DeviceEvent("0003:00001234:00000042"));
    const auto ids = HidIdsOfNode("/dev/null", root);
    ASSERT_TRUE(ids);
    EXPECT_EQ(ids->nVendorId, 0x1234);
    EXPECT_EQ(ids->nProductId, 0x0042);
    EXPECT_FALSE(HidIdsOfNode((root / "missing").string(), root));
    EXPECT_FALSE(HidIdsOfNode((device / "uevent").string(), root));  // not a device node
}

}  // namespace
