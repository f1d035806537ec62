// SPDX-License-Identifier: MIT
// The port lists on a Linux machine: every COM entry shows the device it opens and whether that
// device is there, the dropped list stays short, and a port held by another program says so.
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <fcntl.h>
#include <unistd.h>
#include <QAbstractItemView>
#include <QComboBox>
#include <cstdlib>
#include <filesystem>

#include "gui/ResourceIds.h"
#include "gui/SerialPortScan.h"
#include "gui/StatusText.h"
#include "gui/pages/CPortSettingsPage.h"
#include "support/WizardHarness.h"

using namespace guitest;

namespace {

QComboBox* PortCombo(CWizardHarness& h, int nPage, int nId) {
    return h.Sheet().page(nPage)->findChild<QComboBox*>(QStringLiteral("control%1").arg(nId));
}

TEST(PortListTest, EntriesShowTheirDeviceAndWhetherItIsThere) {
    CWizardHarness h;
    h.ServeOnPty();
    const std::string strGone = h.files / "gone";
    h.pStore->WriteString("Ports/COM7", strGone);
    h.OpenSheet();
    ASSERT_TRUE(h.ChooseMode(CONNECT_VCOM));
    QComboBox* pCombo = PortCombo(h, IDD_VCOM_SETTINGS, IDC_VCOM_PORT);
    ASSERT_EQ(pCombo->count(), 100);
    for (int i = 0; i < 100; ++i) {
        EXPECT_TRUE(pCombo->itemText(i).startsWith(QStringLiteral("COM%1 \u2014 ").arg(i + 1)))
            << pCombo->itemText(i).toStdString();
    }
    // The default device of a virtual COM port, a mapped pseudo-terminal that is there, and a
    // mapped path with nothing behind it.
    EXPECT_TRUE(pCombo->itemText(0).startsWith(QString::fromUtf8("COM1 — /dev/ttyACM0")));
    EXPECT_EQ(
        pCombo->itemText(CWizardHarness::kVComPort - 1),
        PortEntryText(CWizardHarness::kVComPort, h.pServer->SlavePath(), true, Language::English));
    EXPECT_TRUE(pCombo->itemText(CWizardHarness::kVComPort - 1).endsWith(" (present)"));
    EXPECT_EQ(pCombo->itemText(6), QString::fromStdString("COM7 — " + strGone));
    // Ten entries drop at a time, whatever the style would do with a hundred.
    pCombo->showPopup();
    QCoreApplication::processEvents();
    const int nRow = pCombo->view()->sizeHintForRow(0);
    EXPECT_LE(pCombo->view()->height(), 11 * nRow);
    pCombo->hidePopup();

    // A present device behind a long link: the bold entry, with the margins the list draws
    // around it, fits the dropped list, which may grow wider than the closed box.
    const std::string strLong = h.files / "reader-0123456789";
    ASSERT_EQ(::symlink(h.pServer->SlavePath().c_str(), strLong.c_str()), 0);
    h.pStore->WriteString("Ports/COM8", strLong);
    ASSERT_TRUE(h.Back());
    ASSERT_TRUE(h.ChooseMode(CONNECT_VCOM));
    pCombo->showPopup();
    QCoreApplication::processEvents();
    EXPECT_GE(pCombo->view()->viewport()->width(), pCombo->view()->sizeHintForColumn(0));
    pCombo->hidePopup();

    // A device that appears while the wizard runs is marked on the next visit.
    h.pStore->WriteString("Ports/COM7", h.pServer->SlavePath());
    ASSERT_TRUE(h.Back());
    ASSERT_TRUE(h.ChooseMode(CONNECT_VCOM));
    EXPECT_EQ(pCombo->itemText(6),
              PortEntryText(7, h.pServer->SlavePath(), true, Language::English));
}

TEST(PortListTest, APortHeldByAnotherProgramSaysItIsBusy) {
    CWizardHarness h;
    h.ServeOnPty();
    // Another program holds the port the way serial programs lock theirs.
    const int fd = ::open(h.pServer->SlavePath().c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    h.pSettings->m_nSerialPortNum = CWizardHarness::kSerialPort;
    h.OpenSheet();
    ASSERT_TRUE(h.ChooseMode(CONNECT_SERIAL));
    ASSERT_TRUE(h.Next());
    EXPECT_EQ(h.CurrentId(), IDD_SERIAL_SETTINGS);
    ASSERT_EQ(h.messages.Records().size(), 1u);
    const QStringList lines = h.messages.Records()[0].strText.split('\n');
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], "Unable to open the serial port.");
    EXPECT_EQ(lines[1],
              "The port is busy: another program is using it. Close that program and try again.");
    ::close(fd);

    // Once it is free, the same Next connects.
    h.messages.Clear();
    ASSERT_TRUE(h.Next());
    EXPECT_EQ(h.CurrentId(), IDD_READER_INFO) << h.messages.Texts().join('\n').toStdString();
}

TEST(PortListTest, BusyReasonOnlyForSerialPortsInEveryLanguage) {
    for (Language language : {Language::English, Language::German, Language::Japanese}) {
        EXPECT_FALSE(BusyPortHint(CONNECT_SERIAL, EBUSY, language).empty());
        EXPECT_FALSE(BusyPortHint(CONNECT_VCOM, EBUSY, language).empty());
        EXPECT_TRUE(BusyPortHint(CONNECT_USB, EBUSY, language).empty());
        EXPECT_TRUE(BusyPortHint(CONNECT_SERIAL, ENOENT, language).empty());
    }
}

}  // namespace

namespace {

// The kernel's word on a tty decides whether its port is there: one listed without a device
// above it, or as a serial port where no chip answered (a built-in ttyS0 with nothing behind
// it), is not; one with hardware is, and so is a node it lists no tty for (a pseudo-terminal).
TEST(PortListTest, ATtyTheKernelListsWithoutHardwareIsNotPresent) {
    const int fdMaster = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(fdMaster, 0);
    ASSERT_EQ(::grantpt(fdMaster), 0);
    ASSERT_EQ(::unlockpt(fdMaster), 0);
    const std::string strNode = ::ptsname(fdMaster);
    struct stat node {};
    ASSERT_EQ(::stat(strNode.c_str(), &node), 0);
    const std::string strId =
        std::to_string(major(node.st_rdev)) + ":" + std::to_string(minor(node.st_rdev));

    struct Case {
        bool bListed;
        bool bDevice;
        const char* szType;  // null: no type file
        bool bPresent;
    };
    const Case cases[] = {
        {false, false, nullptr, true},  // not a tty the kernel lists
        {true, true, nullptr, true},    // a USB modem
        {true, true, "4", true},        // a serial port with a 16550A
        {true, true, "0", false},       // a serial port where no chip answered
        {true, false, nullptr, false},  // a virtual console
    };
    for (const Case& c : cases) {
        enginetest::TempFolder sys;
        const std::filesystem::path entry = std::filesystem::path(sys / "dev/char") / strId;
        std::filesystem::create_directories(entry);
        if (c.bListed) {
            std::filesystem::create_directories(std::filesystem::path(sys / "class/tty"));
            std::filesystem::create_directory_symlink("../../class/tty", entry / "subsystem");
        }
        if (c.bDevice) {
            std::filesystem::create_directories(entry / "device");
        }
        if (c.szType != nullptr) {
            enginetest::WriteFile((entry / "type").string(), std::string(c.szType) + "\n");
        }
        EXPECT_EQ(CSerialPortScan(sys / "").IsPresent(strNode), c.bPresent)
            << c.bListed << c.bDevice << (c.szType ? c.szType : "-");
    }
    ::close(fdMaster);
}

}  // namespace
