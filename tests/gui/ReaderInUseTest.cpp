// SPDX-License-Identifier: MIT
// The connection mode page names the reader that USB will use when several are attached.
#include <gtest/gtest.h>

#include <QLabel>
#include <QRadioButton>

#include "core/transport/simhid/SimHidQueuePeer.h"
#include "devices/HidBackendDirectory.h"
#include "devices/ReaderChoice.h"
#include "gui/CLoaderApp.h"
#include "gui/ResourceIds.h"
#include "gui/pages/CConnectModePage.h"
#include "support/WizardHarness.h"

using namespace guitest;

namespace {

class ReaderInUseTest : public ::testing::Test {
protected:
    // A second reader with the same IDs, ahead of the simulated one in enumeration order.
    void PlugSecondReader() {
        HidDeviceEntry entry;
        entry.nVendorId = PELLORIN_USB_VENDOR_ID;
        entry.nProductId = PELLORIN_USB_PRODUCT_ID;
        entry.strPath = "/dev/hidraw7";
        entry.strPortPath = "1-1.3";
        entry.strSerial = "CRADLE3";
        h.bus.Plug(entry, &otherPeer);
        // The location is set before the simulated reader is plugged in behind the other one,
        // which makes /dev/hidraw7 the first match.
        h.adapter.SetUsbLocation("1-1.2", "");
        h.adapter.PlugInto(h.bus);
    }
    QLabel* Line() {
        return h.Sheet().page(IDD_CONNECT_MODE)->findChild<QLabel*>(QStringLiteral("readerInUse"));
    }
    CConnectModePage* Page() { return h.Page<CConnectModePage>(IDD_CONNECT_MODE); }

    // The harness has to be declared first: the two members below take its clock and its bus when
    // they are constructed, and members are built in order of declaration.
    CWizardHarness h;
    CSimHidQueuePeer otherPeer{h.clock};
    CHidBackendDirectory directory{h.bus};
};

TEST_F(ReaderInUseTest, OneReaderNeedsNoLine) {
    h.OpenSheet();
    // The page exists only once the sheet is open, so the directory is handed over afterwards. The
    // line is brought up to date by this call, with no change of page.
    Page()->SetDeviceDirectory(&directory);
    // isHidden tells whether the label itself was hidden. isVisible would also be false when only
    // its parent is not on screen.
    EXPECT_TRUE(Line()->isHidden());
}

TEST_F(ReaderInUseTest, SeveralReadersNameTheFirstMatchOnlyInUsbMode) {
    PlugSecondReader();
    h.pSettings->m_nConnectMode = CONNECT_USB;
    h.OpenSheet();
    Page()->SetDeviceDirectory(&directory);
    EXPECT_FALSE(Line()->isHidden());
    // Both readers match the IDs, so the first in enumeration order wins, and the text names its
    // path, port and serial.
    EXPECT_EQ(Line()->text(), QStringLiteral("2 readers are attached; this one will be used: "
                                             "/dev/hidraw7 (USB port 1-1.3, serial CRADLE3)"));

    // The click alone has to hide the line, without Next and without leaving the page.
    h.Sheet()
        .page(IDD_CONNECT_MODE)
        ->findChild<QRadioButton*>(QStringLiteral("control%1").arg(IDC_RS232_MODE))
        ->click();
    EXPECT_TRUE(Line()->isHidden());
}

TEST_F(ReaderInUseTest, ANamedReaderIsTheOneShownAndOpened) {
    PlugSecondReader();
    std::string strError;
    // The name given is a USB port path, and it selects the reader that comes second in the
    // enumeration. The link is bound before the sheet opens, so the page and the later connection
    // use the same choice.
    ASSERT_TRUE(BindLinkToNamedReader(h.pSettings->m_link, directory, PELLORIN_USB_VENDOR_ID,
                                      PELLORIN_USB_PRODUCT_ID, "1-1.2", strError))
        << strError;
    h.pSettings->m_nConnectMode = CONNECT_USB;
    h.OpenSheet();
    Page()->SetDeviceDirectory(&directory);
    EXPECT_EQ(Line()->text(), QStringLiteral("2 readers are attached; this one will be used: "
                                             "sim-reader (USB port 1-1.2)"));
    ASSERT_TRUE(h.ChooseMode(CONNECT_USB));
    EXPECT_EQ(h.CurrentId(), IDD_READER_INFO);
    // The two readers have equal IDs, so a connection that ignored the binding would have opened
    // this one first.
    EXPECT_EQ(h.bus.OpenCount("/dev/hidraw7"), 0);
    // Back on the page, the reader's ID is known as well.
    ASSERT_TRUE(h.Back());
    // The ID comes from the identity query made while connected, which is why the line lacked it
    // on the first visit.
    EXPECT_EQ(Line()->text(), QStringLiteral("2 readers are attached; this one will be used: "
                                             "sim-reader (USB port 1-1.2), reader ID 1234567890"));
}

// A named device that is another HID device (a keyboard) ends the run before the wizard shows.
TEST_F(ReaderInUseTest, TheWizardRefusesANamedDeviceThatIsNotAReader) {
    // Declared before the application, so the peer is still there when the application is
    // destroyed.
    CSimHidQueuePeer keyboard{h.clock};
    h.bus.Plug(0x046d, 0xc31c, "/dev/hidraw0", &keyboard);
    WizardServices services = h.Services();
    services.pDirectory = &directory;
    // Here the device is named by its path rather than by its USB port.
    services.strNamedDevice = "/dev/hidraw0";
    CLoaderApp app(h.bus, services, h.clock);
    const char* argv[] = {"pellorin"};
    // A false result means that the wizard never starts; the reason is left in the exit code and
    // in a single message.
    EXPECT_FALSE(app.InitInstance(1, argv));
    EXPECT_EQ(app.ExitInstance(), RS_USB_OPEN_FAILED);
    ASSERT_EQ(h.messages.Records().size(), 1u);
    EXPECT_TRUE(h.messages.Texts().join('\n').contains(QStringLiteral("it may be a keyboard")));
    // The refusal has to come without opening the device, so nothing is ever sent to a keyboard.
    EXPECT_EQ(h.bus.OpenCount("/dev/hidraw0"), 0);
}

}  // namespace
