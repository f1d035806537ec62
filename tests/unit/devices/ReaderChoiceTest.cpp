// SPDX-License-Identifier: MIT
// Choosing readers by node or port path, refusing other HID devices, and finding a reader
// again after it came back under a new node; the simulated bus stands in for the system.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/base/ConnectMode.h"
#include "core/transport/simhid/SimHidBus.h"
#include "core/transport/simhid/SimHidQueuePeer.h"
#include "devices/DeviceOrder.h"
#include "devices/HidBackendDirectory.h"
#include "devices/ReaderChoice.h"
#include "unit/transport/PtyPair.h"

namespace {

constexpr std::uint16_t kVid = PELLORIN_USB_VENDOR_ID;
constexpr std::uint16_t kPid = PELLORIN_USB_PRODUCT_ID;
// These must differ from the reader's ids, since the refusals below rest on the keyboard not
// matching them.
constexpr std::uint16_t kKeyboardVid = 0x046d;
constexpr std::uint16_t kKeyboardPid = 0xc31c;

class ReaderChoiceTest : public ::testing::Test {
protected:
    // The plug order and the plain text order of the port paths both put 1-1.10 before 1-1.9, so a
    // list in port order can come from neither.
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

    ReaderChoiceRequest Request(std::vector<std::string> named, bool bAll = false) {
        ReaderChoiceRequest request;
        request.nMode = CONNECT_USB;
        request.nVendorId = kVid;
        request.nProductId = kPid;
        request.named = std::move(named);
        request.bAll = bAll;
        return request;
    }

    std::vector<std::string> Nodes(const std::vector<ReaderDevice>& devices) {
        std::vector<std::string> nodes;
        for (const ReaderDevice& device : devices) {
            nodes.push_back(device.strNode);
        }
        return nodes;
    }

    // Order matters: the peer and the bus are built from the clock and the directory from the bus,
    // so each must be declared after what it uses, and is then destroyed before it.
    VirtualClock clock;
    CSimHidQueuePeer peer{clock};
    CSimHidBus bus{clock};
    CHidBackendDirectory directory{bus};
    std::vector<ReaderDevice> chosen;
    std::string strError;
};

TEST_F(ReaderChoiceTest, NamedReadersByNodeOrPortPathInTheGivenOrder) {
    // The third name is the system's folder for port 1-1.10, trailing slash included. It is
    // reduced to the port path, so it counts as the same reader as the first name.
    ASSERT_TRUE(ChooseReaders(directory,
                              Request({"1-1.10", "/dev/hidraw2", "/sys/bus/usb/devices/1-1.10/"}),
                              chosen, strError) == false);
    EXPECT_NE(strError.find("named twice"), std::string::npos) << strError;

    ASSERT_TRUE(ChooseReaders(directory, Request({"1-1.10", "/dev/hidraw2"}), chosen, strError))
        << strError;
    EXPECT_EQ(Nodes(chosen), (std::vector<std::string>{"/dev/hidraw4", "/dev/hidraw2"}));
    EXPECT_EQ(chosen[1].strSerial, "A");
}

// As plain text 1-1.10 would come first, because '1' sorts before '9'; the numbers 9 and 10 decide
// instead.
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
    for (const Case& c : cases) {
        EXPECT_FALSE(ChooseReaders(directory, Request(c.named, c.bAll), chosen, strError));
        EXPECT_NE(strError.find(c.strReason), std::string::npos) << strError;
        EXPECT_TRUE(chosen.empty());
    }
    // Only the keyboard is left after this, and asking for all readers then fails instead of
    // succeeding with an empty list.
    bus.Unplug("/dev/hidraw2");
    bus.Unplug("/dev/hidraw4");
    EXPECT_FALSE(ChooseReaders(directory, Request({}, true), chosen, strError));
    EXPECT_NE(strError.find("no reader"), std::string::npos) << strError;
}

// The explicit forms say what they name; bare names keep their meaning. The serial string is
// matched as it is or as --list writes it out, and must name exactly one reader.
TEST_F(ReaderChoiceTest, ExplicitFormsBySerialPortPathAndNode) {
    // Two readers at different ports with one serial string: it cannot tell them apart, so
    // serial:TWIN is refused rather than answered with the first match.
    Plug("/dev/hidraw6", "1-1.11", "TWIN", kVid, kPid);
    Plug("/dev/hidraw7", "1-1.12", "TWIN", kVid, kPid);
    // The serial ends in a control byte, which the cases below give once as the four characters
    // \x01 and once as the byte itself.
    Plug("/dev/hidraw8", "1-1.13", "ctl\x01", kVid, kPid);
    struct Case {
        std::string strName;
        int nMode;
        std::string strNode;    // the chosen reader's node; empty: refused
        std::string strReason;  // a part of the refusal
    } const cases[] = {
        {"serial:A", CONNECT_USB, "/dev/hidraw2", ""},
        {"SERIAL:B", CONNECT_USB, "/dev/hidraw4", ""},
        {"serial:ctl\\x01", CONNECT_USB, "/dev/hidraw8", ""},
        {"serial:ctl\x01", CONNECT_USB, "/dev/hidraw8", ""},
        {"port:1-1.10", CONNECT_USB, "/dev/hidraw4", ""},
        {"port:/sys/bus/usb/devices/1-1.9/", CONNECT_USB, "/dev/hidraw2", ""},
        {"node:/dev/hidraw4", CONNECT_USB, "/dev/hidraw4", ""},
        {"1-1.9", CONNECT_USB, "/dev/hidraw2", ""},
        {"serial:a", CONNECT_USB, "", "with this USB serial string is attached"},
        {"serial:TWIN", CONNECT_USB, "", "2 readers carry this USB serial string"},
        {"serial:", CONNECT_USB, "", "name the USB serial string"},
        {"port:/dev/hidraw2", CONNECT_USB, "", "not a USB port path"},
        {"node:/dev/hidraw0", CONNECT_USB, "", "it may be a keyboard"},
        {"node:/dev/hidraw9", CONNECT_USB, "", "serial:TEXT, port:PATH, node:PATH"},
        {"3-4", CONNECT_USB, "", "serial:TEXT, port:PATH, node:PATH"},
        // In the serial modes an unlisted node is taken as named, never a serial string.
        {"serial:A", CONNECT_VCOM, "", "with this USB serial string is attached"},
        {"port:1-1.9", CONNECT_VCOM, "", "at that USB port path"},
        {"node:/tmp/sim-reader", CONNECT_VCOM, "/tmp/sim-reader", ""},
    };
    // The prefix may be in capitals but the serial string itself is compared exactly: SERIAL:B
    // finds B, while serial:a does not find A.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.strName);
        ReaderChoiceRequest request = Request({c.strName});
        request.nMode = c.nMode;
        const bool bChosen = ChooseReaders(directory, request, chosen, strError);
        if (c.strNode.empty()) {
            EXPECT_FALSE(bChosen);
            EXPECT_NE(strError.find(c.strReason), std::string::npos) << strError;
            continue;
        }
        ASSERT_TRUE(bChosen) << strError;
        EXPECT_EQ(Nodes(chosen), std::vector<std::string>{c.strNode});
    }
    // The two forms are compared by the reader they lead to, not by their text: both mean
    // /dev/hidraw2.
    EXPECT_FALSE(
        ChooseReaders(directory, Request({"serial:A", "node:/dev/hidraw2"}), chosen, strError));
    EXPECT_NE(strError.find("named twice"), std::string::npos) << strError;
}

// A reader chosen by its serial string is found again after its reboot as any other: at its
// port path, with its serial string.
TEST_F(ReaderChoiceTest, ChosenBySerialIsFoundAgainAtItsPort) {
    ASSERT_TRUE(ChooseReaders(directory, Request({"serial:A"}), chosen, strError)) << strError;
    const ReaderDevice reader = chosen[0];
    bus.Unplug("/dev/hidraw2");
    Plug("/dev/hidraw5", "1-1.9", "A", kVid, kPid);
    EXPECT_EQ(FindReaderAgain(directory, reader), "/dev/hidraw5");
}

TEST_F(ReaderChoiceTest, OtherIdsAreAcceptedWhenTheSettingsNameThem) {
    ReaderChoiceRequest request = Request({"/dev/hidraw0"});
    // The keyboard is refused elsewhere because its ids differ from the requested ones; with these
    // ids the same node is accepted.
    request.nVendorId = kKeyboardVid;
    request.nProductId = kKeyboardPid;
    ASSERT_TRUE(ChooseReaders(directory, request, chosen, strError)) << strError;
    EXPECT_EQ(Nodes(chosen), (std::vector<std::string>{"/dev/hidraw0"}));
}

TEST_F(ReaderChoiceTest, ASerialPortIsTakenAsNamed) {
    ReaderChoiceRequest request = Request({"/tmp/sim-reader"});
    request.nMode = CONNECT_VCOM;
    ASSERT_TRUE(ChooseReaders(directory, request, chosen, strError)) << strError;
    ASSERT_EQ(chosen.size(), 1u);
    EXPECT_EQ(chosen[0].strNode, "/tmp/sim-reader");
    // Nothing with this name is attached to the simulated bus, so the name itself must come back.
    EXPECT_EQ(FindReaderAgain(directory, chosen[0]), "/tmp/sim-reader");
}

TEST_F(ReaderChoiceTest, FoundAgainByPortPathAndSerialNeverByNode) {
    ASSERT_TRUE(ChooseReaders(directory, Request({"/dev/hidraw2"}), chosen, strError));
    const ReaderDevice reader = chosen[0];

    // Rebooted: gone for a while, back under another node at the same port.
    bus.Unplug("/dev/hidraw2");
    // An empty result means the reader is not attached at the moment, so a caller can ask again
    // later.
    EXPECT_EQ(FindReaderAgain(directory, reader), "");
    Plug("/dev/hidraw5", "1-1.9", "A", kVid, kPid);
    EXPECT_EQ(FindReaderAgain(directory, reader), "/dev/hidraw5");

    // Another reader put into its port is not taken for it, even under its old node.
    bus.Unplug("/dev/hidraw5");
    Plug("/dev/hidraw2", "1-1.9", "C", kVid, kPid);
    EXPECT_EQ(FindReaderAgain(directory, reader), "");
}

// Serial nodes are real character devices here: pseudo-terminals stand in for /dev/ttyACM*,
// a fixed list for the system's directory, and links in a folder of the test's own for
// /dev/serial/by-id.
class CListedDirectory : public IDeviceDirectory {
public:
    explicit CListedDirectory(std::vector<ReaderDevice> devices) : m_devices(std::move(devices)) {}
    // Mode and ids are ignored: the same fixed list comes back for each call.
    std::vector<ReaderDevice> List(int, std::uint16_t, std::uint16_t) override { return m_devices; }
    std::optional<ReaderDevice> Describe(int, const std::string&) override { return {}; }

private:
    std::vector<ReaderDevice> m_devices;
};

class SerialNamesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(acm.Ok() && other.Ok());
        // mkdtemp writes the chosen name over the X characters, so this has to be a writable array
        // and not a pointer to a literal.
        char szFolder[] = "/tmp/pellorin-names-XXXXXX";
        ASSERT_NE(::mkdtemp(szFolder), nullptr);
        strFolder = szFolder;
    }
    void TearDown() override {
        // The links go first because rmdir removes only an empty folder.
        for (const std::string& strLink : links) {
            ::unlink(strLink.c_str());
        }
        ::rmdir(strFolder.c_str());
    }

    // Each link is recorded for TearDown; made outside this helper, it would stay behind and keep
    // the folder from being removed.
    std::string LinkTo(const std::string& strTarget, const std::string& strName) {
        const std::string strLink = strFolder + "/" + strName;
        EXPECT_EQ(::symlink(strTarget.c_str(), strLink.c_str()), 0);
        links.push_back(strLink);
        return strLink;
    }

    ReaderChoiceRequest Request(std::vector<std::string> named) const {
        ReaderChoiceRequest request;
        request.nMode = CONNECT_VCOM;
        request.nVendorId = kVid;
        request.nProductId = kPid;
        request.named = std::move(named);
        return request;
    }

    PtyPair acm;
    PtyPair other;
    std::string strFolder;
    std::vector<std::string> links;
    // Must be declared after acm, whose SlavePath() it reads while being built.
    CListedDirectory directory{
        {ReaderDevice{CONNECT_VCOM, acm.SlavePath(), "1-1.3", "PLR0001", kVid, kPid}}};
};

TEST_F(SerialNamesTest, ALinkIsTheListedNodeItNamesAndNamingBothIsNamingItTwice) {
    const std::string strById = LinkTo(acm.SlavePath(), "usb-Vantrel_Reader_PLR0001-if00");
    // A link to a link: the whole chain has to be followed to arrive at the listed terminal.
    const std::string strByPath = LinkTo(strById, "pci-0000:00:14.0-usb-0:3:1.0");
    struct Case {
        std::vector<std::string> named;
        // An empty string inside the list is something else: a reader chosen without a known port
        // path, as with the unlisted terminal.
        std::vector<std::string> portPaths;  // of the chosen readers; empty: refused
    } const cases[] = {
        {{strById}, {"1-1.3"}},
        {{strByPath}, {"1-1.3"}},
        {{acm.SlavePath(), other.SlavePath()}, {"1-1.3", ""}},
        {{acm.SlavePath(), strById}, {}},
        {{strByPath, "1-1.3"}, {}},
        {{other.SlavePath(), LinkTo(other.SlavePath(), "other")}, {}},
    };
    // The last case names an unlisted terminal and a link to it, so the duplicate check has to
    // work on the resolved node and cannot depend on the listing.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.named.back());
        std::vector<ReaderDevice> chosen;
        std::string strError;
        const bool bChosen = ChooseReaders(directory, Request(c.named), chosen, strError);
        if (c.portPaths.empty()) {
            EXPECT_FALSE(bChosen);
            EXPECT_NE(strError.find("named twice"), std::string::npos) << strError;
            continue;
        }
        ASSERT_TRUE(bChosen) << strError;
        ASSERT_EQ(chosen.size(), c.portPaths.size());
        for (std::size_t i = 0; i < chosen.size(); ++i) {
            EXPECT_EQ(chosen[i].strPortPath, c.portPaths[i]);
        }
        // A link is answered with the listed node, not with its own path.
        EXPECT_EQ(chosen[0].strNode, c.portPaths[0].empty() ? c.named[0] : acm.SlavePath());
    }
}

// In a process of its own, whose controlling terminal is one pseudo-terminal and whose
// standard output is another, each name is judged; a third terminal is a port like any other.
TEST_F(SerialNamesTest, TheProgramsOwnTerminalsAreNeverTakenAsThePort) {
    PtyPair controlling;
    PtyPair output;
    ASSERT_TRUE(controlling.Ok() && output.Ok());
    // Built before the fork, so the link made here is on the parent's list and TearDown removes
    // it.
    struct Case {
        std::string strName;
        bool bRefused;
    } const cases[] = {
        {"/dev/tty", true},
        {controlling.SlavePath(), true},
        {LinkTo(controlling.SlavePath(), "console"), true},
        {output.SlavePath(), true},
        {other.SlavePath(), false},
    };
    // Checks that fail in the child would change only the child's copy of the test state, so it
    // sends its verdicts through this pipe.
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    // The child calls setsid to drop the controlling terminal it inherited and lead a new session;
    // only then can opening the first terminal make it the one /dev/tty stands for. It leaves with
    // _exit, so the parent's cleanup is not run twice.
    if (pid == 0) {
        ::close(pipeFds[0]);
        ::setsid();
        // The first terminal a session leader opens without O_NOCTTY becomes its controlling one.
        const int nControlling = ::open(controlling.SlavePath().c_str(), O_RDWR);
        // O_NOCTTY keeps this one from being tied to the session, so it is recognised by standard
        // output alone.
        const int nOutput = ::open(output.SlavePath().c_str(), O_RDWR | O_NOCTTY);
        if (nControlling < 0 || nOutput < 0 || ::dup2(nOutput, STDOUT_FILENO) < 0) {
            ::_exit(2);
        }
        std::string strVerdicts;
        // One letter per name: R for a refusal with the expected reason, A for accepted, ? for a
        // refusal with another reason, which matches neither expectation. A good run gives RRRRA.
        for (const Case& c : cases) {
            std::vector<ReaderDevice> chosen;
            std::string strError;
            const bool bChosen = ChooseReaders(directory, Request({c.strName}), chosen, strError);
            strVerdicts +=
                !bChosen && strError.find("terminal pellorin runs in") != std::string::npos
                    ? 'R'
                    : (bChosen ? 'A' : '?');
        }
        const bool bWritten = ::write(pipeFds[1], strVerdicts.data(), strVerdicts.size()) ==
                              static_cast<ssize_t>(strVerdicts.size());
        ::_exit(bWritten ? 0 : 3);
    }
    ::close(pipeFds[1]);
    // The last byte is never read into and stays zero; 15 letters fit, and 5 are expected.
    char szVerdicts[16] = {};
    // The parent has closed its own write end, so if the child dies without writing, this returns
    // 0 instead of waiting forever.
    const ssize_t nRead = ::read(pipeFds[0], szVerdicts, sizeof szVerdicts - 1);
    ::close(pipeFds[0]);
    int nStatus = 0;
    ASSERT_EQ(::waitpid(pid, &nStatus, 0), pid);
    // Exit code 2 stands for a terminal that could not be set up and 3 for an incomplete write.
    ASSERT_TRUE(WIFEXITED(nStatus) && WEXITSTATUS(nStatus) == 0) << nStatus;
    ASSERT_EQ(nRead, static_cast<ssize_t>(std::size(cases)));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(szVerdicts[i], cases[i].bRefused ? 'R' : 'A') << cases[i].strName;
    }
}

TEST(DeviceOrderTest, PortPathsCompareTheirNumbersAsNumbers) {
    struct Case {
        const char* a;
        const char* b;
        bool bLess;
    } const cases[] = {
        {"1-1.2", "1-1.10", true}, {"1-1.10", "1-1.2", false}, {"1-1", "1-1.1", true},
        {"2-1", "10-1", true},     {"1-1.02", "1-1.2", false}, {"", "1-1", true},
    };
    // 02 equals 2 as a number, so 1-1.02 is not less than 1-1.2. A shorter path comes before one
    // that extends it, as 1-1 before 1-1.1, and the empty path comes before 1-1.
    for (const Case& c : cases) {
        EXPECT_EQ(PortPathLess(c.a, c.b), c.bLess) << c.a << " < " << c.b;
    }
}

}  // namespace
