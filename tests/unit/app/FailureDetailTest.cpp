// SPDX-License-Identifier: MIT
// The detail line of a serial port that did not open: it names the path and the reason, and
// tells of -p only when the run opened no port at all (none given); JSON takes it without the
// program's name.
#include "core/app/FailureDetail.h"

#include <gtest/gtest.h>

#include <string>

#include "core/app/LoaderSettings.h"
#include "core/base/ConnectMode.h"
#include "core/base/StatusCodes.h"
#include "core/transport/simhid/SimHidBus.h"

namespace {

TEST(FailureDetail, TellsOfMinusPOnlyWhenNoPortWasGiven) {
    struct Case {
        const char* szName;
        int nPort;
        const char* szNamedDevice;  // the link bound to one device (--device); null: none
        const char* szDetail;
    };
    const Case cases[] = {
        {"no -p", 0, nullptr,
         "pellorin: /dev/ttyACM-1: No such file or directory (-p gives the port: -p 1 is "
         "/dev/ttyACM0)"},
        {"-p 9", 9, nullptr, "pellorin: /dev/ttyACM8: No such file or directory"},
        {"--device", 0, "/nonexistent/reader",
         "pellorin: /nonexistent/reader: No such file or directory"},
    };
    for (const Case& c : cases) {
        VirtualClock clock;
        CSimHidBus bus{clock};
        LoaderSettings settings(bus, clock);
        settings.m_nConnectMode = CONNECT_VCOM;
        settings.m_nSerialPortNum = c.nPort;
        if (c.szNamedDevice != nullptr) {
            settings.m_link.SetPortPathMapper(
                [strPath = std::string(c.szNamedDevice)](int, int) { return strPath; });
        }
        ReaderStatus status;
        ASSERT_FALSE(settings.m_link.OpenVirtualCom(status, c.nPort, false)) << c.szName;
        status.m_nCode = RS_SERIAL_OPEN_FAILED;
        const std::string strDetail = FailureDetail(settings, status);
        EXPECT_EQ(strDetail, c.szDetail) << c.szName;
        EXPECT_EQ(WithoutProgramName(strDetail), strDetail.substr(10)) << c.szName;
    }
}

}  // namespace
