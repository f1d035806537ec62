// SPDX-License-Identifier: MIT
// Choosing readers by node or port path, refusing other HID devices, and finding a reader
// again after it came back under a new node; the simulated bus stands in for the system.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/ConnectMode.h"
#include "core/transport/simhid/SimHidBus.h"
#include "core/transport/simhid/SimHidQueuePeer.h"
#include "devices/DeviceOrder.h"
#include "devices/HidBackendDirectory.h"
#include "devices/ReaderChoice.h"

namespace {

// Plugs two readers and a keyboard into a simulated HID bus and checks which of them ChooseReaders
// picks for a request. A test fills in a request, the directory looks it up on the bus, and the
// result lands in chosen or the reason for refusal in strError. A ReaderDevice chosen this way is
// later given to FindReaderAgain while devices are unplugged and plugged. GoogleTest builds a new
// fixture for each test, so a changed bus does not carry over. The last test needs no bus and
// checks the port path order alone.
constexpr std::uint16_t kVid = PELLORIN_USB_VENDOR_ID;
constexpr std::uint16_t kPid = PELLORIN_USB_PRODUCT_ID;
constexpr std::uint16_t kKeyboardVid = 0x046d;
constexpr std::uint16_t kKeyboardPid = 0xc31c;

class ReaderChoiceTest : public ::testing::Test {
protected:
    // The 1-1.10 reader is plugged in before the 1-1.9 one, and plain text order would also put it
    // first, so a list in port order cannot come about by either accident. The members below are
    // already built when this body runs, which is why it may use the bus.
    ReaderChoiceTest() {
        Plug("/dev/hidraw4", "1-1.10", "B", kVid, kPid);
        Plug("/dev/hidraw0", "1-2", "", kKeyboardVid, kKeyboardPid);
        Plug("/dev/hidraw2", "1-1.9", "A", kVid, kPid);
    }

    void Plug(const std::string& strPath, const std::string& strPortPath,
              const std::string& strSerial, std::uint16_t nVid, std::uint16_t nPid) {
        bus.Plug({.nVendorId = nVid,
                  .nProductId = nPid,
                  .strPath = strPath,
                  .strPortPath = strPortPath,
                  .strSerial = strSerial},
                 &peer);
    }

    // Asks for USB and the reader's own ids; tests that need another mode or other ids change the
    // returned request before using it.
    ReaderChoiceRequest Request(std::vector<std::string> named, bool bAll = false) {
        ReaderChoiceRequest request;
        request.nMode = CONNECT_USB;
        request.nVendorId = kVid;
        request.nProductId = kPid;
        request.named = std::move(named);
        request.bAll = bAll;
        return request;
    }

    // Keeps the order of the devices, so comparing the result checks the order as well as the
    // choice.
    std::vector<std::string> Nodes(const std::vector<ReaderDevice>& devices) {
        std::vector<std::string> nodes;
        for (const ReaderDevice& device : devices) {
            nodes.push_back(device.strNode);
        }
        return nodes;
    }

    // The order of these members matters: peer and bus are built from clock, and directory from
    // bus, so each must be declared after what it uses.
    VirtualClock clock;
    CSimHidQueuePeer peer{clock};
    CSimHidBus bus{clock};
    CHidBackendDirectory directory{bus};
    std::vector<ReaderDevice> chosen;
    std::string strError;
};

TEST_F(ReaderChoiceTest, NamedReadersByNodeOrPortPathInTheGivenOrder) {
    // The first and third names are the same port, once bare and once as a sysfs path with a
    // trailing slash, so the doubling shows only after both are reduced to one device.
    ASSERT_TRUE(ChooseReaders(directory,
                              Request({"1-1.10", "/dev/hidraw2", "/sys/bus/usb/devices/1-1.10/"}),
                              chosen, strError) == false);
    EXPECT_NE(strError.find("named twice"), std::string::npos) << strError;

    ASSERT_TRUE(ChooseReaders(directory, Request({"1-1.10", "/dev/hidraw2"}), chosen, strError))
        << strError;
    // Port order would give hidraw2 first; the order of the request wins.
    EXPECT_EQ(Nodes(chosen), (std::vector<std::string>{"/dev/hidraw4", "/dev/hidraw2"}));
    EXPECT_EQ(chosen[1].strSerial, "A");
}

TEST_F(ReaderChoiceTest, AllListsTheReadersInPortOrder) {
    ASSERT_TRUE(ChooseReaders(directory, Request({}, true), chosen, strError)) << strError;
    // 1-1.9 before 1-1.10; the keyboard is not among them.
    EXPECT_EQ(Nodes(chosen), (std::vector<std::string>{"/dev/hidraw2", "/dev/hidraw4"}));
}

TEST_F(ReaderChoiceTest, RefusalsSayWhy) {
    struct Case {
        std::vector<std::string> named;
        bool bAll;
        std::string strReason;
    } const cases[] = {
        {{"/dev/hidraw0"}, false, "it may be a keyboard"},
        {{"/dev/hidraw7"}, false, "no reader"},
        {{"3-4"}, false, "no reader"},
        {{"/dev/hidraw2"}, true, "exclude each other"},
    };
    // The list starts empty and each case is refused, so the last check shows that a refusal puts
    // nothing into it.
    for (const Case& c : cases) {
        EXPECT_FALSE(ChooseReaders(directory, Request(c.named, c.bAll), chosen, strError));
        EXPECT_NE(strError.find(c.strReason), std::string::npos) << strError;
        EXPECT_TRUE(chosen.empty());
    }
    // With both readers gone only the keyboard is left; asking for all is then an error, not a
    // success with an empty list.
    bus.Unplug("/dev/hidraw2");
    bus.Unplug("/dev/hidraw4");
    EXPECT_FALSE(ChooseReaders(directory, Request({}, true), chosen, strError));
    EXPECT_NE(strError.find("no reader"), std::string::npos) << strError;
}

TEST_F(ReaderChoiceTest, OtherIdsAreAcceptedWhenTheSettingsNameThem) {
    ReaderChoiceRequest request = Request({"/dev/hidraw0"});
    // This is the node refused above as a possible keyboard; what counts is whether its ids match
    // those in the request.
    request.nVendorId = kKeyboardVid;
    request.nProductId = kKeyboardPid;
    ASSERT_TRUE(ChooseReaders(directory, request, chosen, strError)) << strError;
    EXPECT_EQ(Nodes(chosen), (std::vector<std::string>{"/dev/hidraw0"}));
}

TEST_F(ReaderChoiceTest, ASerialPortIsTakenAsNamed) {
    // No such path is on the simulated bus, so in this mode the name is passed through without a
    // lookup, and finding it again returns the same name.
    ReaderChoiceRequest request = Request({"/tmp/sim-reader"});
    request.nMode = CONNECT_VCOM;
    ASSERT_TRUE(ChooseReaders(directory, request, chosen, strError)) << strError;
    ASSERT_EQ(chosen.size(), 1u);
    EXPECT_EQ(chosen[0].strNode, "/tmp/sim-reader");
    EXPECT_EQ(FindReaderAgain(directory, chosen[0]), "/tmp/sim-reader");
}

TEST_F(ReaderChoiceTest, FoundAgainByPortPathAndSerialNeverByNode) {
    ASSERT_TRUE(ChooseReaders(directory, Request({"/dev/hidraw2"}), chosen, strError));
    // A copy, holding port 1-1.9 and serial "A" as they were when chosen; the later bus changes
    // are measured against it.
    const ReaderDevice reader = chosen[0];

    // Rebooted: gone for a while, back under another node at the same port.
    bus.Unplug("/dev/hidraw2");
    // An empty string means not present. The reader with serial "B" is still plugged in at 1-1.10
    // and must not be returned instead.
    EXPECT_EQ(FindReaderAgain(directory, reader), "");
    Plug("/dev/hidraw5", "1-1.9", "A", kVid, kPid);
    EXPECT_EQ(FindReaderAgain(directory, reader), "/dev/hidraw5");

    // Another reader put into its port is not taken for it, even under its old node.
    bus.Unplug("/dev/hidraw5");
    Plug("/dev/hidraw2", "1-1.9", "C", kVid, kPid);
    EXPECT_EQ(FindReaderAgain(directory, reader), "");
}

// Compared as text, "1-1.10" would come before "1-1.2" and "10-1" before "2-1". A path that is the
// beginning of another comes first, and "02" is not less than "2" since leading zeros carry no
// value.
TEST(DeviceOrderTest, PortPathsCompareTheirNumbersAsNumbers) {
    struct Case {
        const char* a;
        const char* b;
        bool bLess;
    } const cases[] = {
        {"1-1.2", "1-1.10", true}, {"1-1.10", "1-1.2", false}, {"1-1", "1-1.1", true},
        {"2-1", "10-1", true},     {"1-1.02", "1-1.2", false}, {"", "1-1", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PortPathLess(c.a, c.b), c.bLess) << c.a << " < " << c.b;
    }
}

}  // namespace
