// SPDX-License-Identifier: MIT
// CSerialPort against real pseudo-terminal pairs: the port opens the slave, the test is the
// device on the master. Pauses run on a virtual clock; the poll limits run on real time.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "core/base/Clock.h"
#include "core/transport/CSerialPort.h"
#include "core/transport/SerialLine.h"
#include "unit/transport/PtyPair.h"

namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

struct Limits {
    std::uint32_t nInterval = 1;
    std::uint32_t nPerByte = 1;
    std::uint32_t nConstant = 1;
};

class SerialPortTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(pty.Ok());
        port.SetPathForPort([this](int nPort) {
            lastPort = nPort;
            return pty.SlavePath();
        });
    }

    int OpenPort(CSerialPort& p, const SerialSettings& settings = {}, Limits limits = {}) {
        return p.Open(3, settings, limits.nInterval, limits.nPerByte, limits.nConstant, 1, 1);
    }

    // Reads into a 255-byte buffer and measures the real time it took.
    std::string TimedRead(milliseconds& elapsed, int nCapacity = 255) {
        std::uint8_t buf[255] = {};
        const auto start = steady_clock::now();
        const int n = port.Read(buf, nCapacity);
        elapsed = std::chrono::duration_cast<milliseconds>(steady_clock::now() - start);
        return std::string(reinterpret_cast<char*>(buf), static_cast<std::size_t>(n));
    }

    PtyPair pty;
    VirtualClock clock;
    CSerialPort port{clock};
    int lastPort = 0;
};

TEST_F(SerialPortTest, OpensThroughThePathMapperAndReopens) {
    ASSERT_EQ(OpenPort(port), 0);
    EXPECT_TRUE(port.IsOpen());
    EXPECT_EQ(lastPort, 3);
    EXPECT_EQ(port.LastOpenErrno(), 0);

    // Open on an open port closes it first, so the same device opens again.
    ASSERT_EQ(OpenPort(port), 0);
    port.Close();
    EXPECT_FALSE(port.IsOpen());
    ASSERT_EQ(OpenPort(port), 0);

    const std::uint8_t hello[] = {'h', 'i', 0x00, 0xff, '\n', '\r'};
    EXPECT_EQ(port.Write(hello, sizeof hello), 6);
    EXPECT_EQ(pty.Received(), std::string("hi\0\xff\n\r", 6));  // raw: no CR/LF translation
}

TEST_F(SerialPortTest, MissingDeviceFailsStepOneAndLeavesThePortClosed) {
    ASSERT_EQ(OpenPort(port), 0);
    port.SetPathForPort([](int) { return std::string("/dev/pellorin-no-such-port"); });
    EXPECT_EQ(OpenPort(port), 1);
    EXPECT_FALSE(port.IsOpen());
    EXPECT_EQ(port.LastOpenErrno(), ENOENT);

    // The old port was released before the failed open: another port can take it.
    CSerialPort other{clock};
    other.SetPathForPort([this](int) { return pty.SlavePath(); });
    EXPECT_EQ(OpenPort(other), 0);
}

TEST_F(SerialPortTest, DefaultPathIsTheRs232DeviceOfThePortNumber) {
    CSerialPort plain{clock};
    // Port 100 000 has no device: the open fails on the default path's missing node.
    EXPECT_EQ(plain.Open(100000, SerialSettings{}, 1, 1, 1, 1, 1), 1);
    EXPECT_EQ(plain.LastOpenErrno(), ENOENT);
}

TEST_F(SerialPortTest, SecondOpenOfTheSamePortIsRefusedAlsoForRoot) {
    ASSERT_EQ(OpenPort(port), 0);
    CSerialPort second{clock};
    second.SetPathForPort([this](int) { return pty.SlavePath(); });
    EXPECT_EQ(OpenPort(second), 1);
    EXPECT_FALSE(second.IsOpen());
    EXPECT_EQ(second.LastOpenErrno(), EBUSY);

    port.Close();
    EXPECT_EQ(OpenPort(second), 0);
}

struct LineCase {
    const char* name;
    SerialSettings settings;
    speed_t speed;
    tcflag_t size;
    tcflag_t parity;  // PARENB | PARODD | CMSPAR as they should be
    bool bInpck;
    bool bCstopb;
    bool bXonXoff;
};

// The reader link's settings.
const LineCase kLink115200{
    "Link115200", {115200, 8, 'N', false, 1, false, true}, B115200, CS8, 0, false, false, false};

void ExpectRaw(const termios& tio) {
    EXPECT_EQ(tio.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
    EXPECT_EQ(tio.c_iflag & (ICRNL | INLCR | IGNCR | ISTRIP | PARMRK), 0u);
    EXPECT_EQ(tio.c_oflag & OPOST, 0u);
    EXPECT_NE(tio.c_cflag & CLOCAL, 0u);
    EXPECT_NE(tio.c_cflag & CREAD, 0u);
    EXPECT_EQ(tio.c_cc[VMIN], 1);
    EXPECT_EQ(tio.c_cc[VTIME], 0);
}

// Each parity letter, the data bits, the stop-bit codes and the switches, as termios fields.
class LineSettingsTest : public ::testing::TestWithParam<LineCase> {};

TEST_P(LineSettingsTest, MapToTermios) {
    const LineCase& c = GetParam();
    termios tio{};
    tio.c_iflag = ICRNL | IXANY;
    tio.c_oflag = OPOST | ONLCR;
    tio.c_lflag = ICANON | ECHO | ISIG;
    ASSERT_TRUE(ApplyLineSettings(tio, c.settings));
    EXPECT_EQ(cfgetospeed(&tio), c.speed);
    EXPECT_EQ(cfgetispeed(&tio), c.speed);
    EXPECT_EQ(tio.c_cflag & CSIZE, c.size);
    EXPECT_EQ(tio.c_cflag & (PARENB | PARODD | CMSPAR), c.parity);
    EXPECT_EQ((tio.c_iflag & INPCK) != 0, c.bInpck);
    EXPECT_EQ((tio.c_cflag & CSTOPB) != 0, c.bCstopb);
    EXPECT_EQ((tio.c_iflag & IXON) != 0, c.bXonXoff);
    EXPECT_EQ((tio.c_iflag & IXOFF) != 0, c.bXonXoff);
    ExpectRaw(tio);
}

const LineCase kFormatCases[] = {
    kLink115200,
    {"Even7Two", {9600, 7, 'E', true, 2, false, true}, B9600, CS7, PARENB, true, true, false},
    {"Odd",
     {19200, 8, 'O', false, 1, false, false},
     B19200,
     CS8,
     PARENB | PARODD,
     false,
     false,
     false},
    {"Mark",
     {38400, 8, 'M', true, 1, true, true},
     B38400,
     CS8,
     PARENB | PARODD | CMSPAR,
     true,
     false,
     true},
    {"Space",
     {57600, 6, 'S', false, 2, false, false},
     B57600,
     CS6,
     PARENB | CMSPAR,
     false,
     true,
     false},
    {"FiveDataBitsOneAndAHalf",
     {4800, 5, 'N', false, 3, false, true},
     B4800,
     CS5,
     0,
     false,
     true,
     false},
};

INSTANTIATE_TEST_SUITE_P(Settings, LineSettingsTest, ::testing::ValuesIn(kFormatCases),
                         [](const ::testing::TestParamInfo<LineCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(LineSettings, UnknownParityLetterAndStopCodeKeepWhatWasThere) {
    termios tio{};
    tio.c_cflag = PARENB | PARODD | CSTOPB | CS7;
    SerialSettings settings;
    settings.cParity = 'X';
    settings.nStopBits = 0;
    ASSERT_TRUE(ApplyLineSettings(tio, settings));
    EXPECT_EQ(tio.c_cflag & (PARENB | PARODD | CMSPAR | CSTOPB),
              static_cast<tcflag_t>(PARENB | PARODD | CSTOPB));
    EXPECT_EQ(tio.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));  // the rest still applies
}

// What the device side of a pseudo-terminal sees. A pseudo-terminal always has 8 data bits
// and no parity bit, so those cases are the table above; bit rate, stop bits, parity check,
// XON/XOFF and raw mode reach it. DTR/RTS on and off both open: it has no modem lines.
class SerialLineTest : public SerialPortTest, public ::testing::WithParamInterface<LineCase> {};

TEST_P(SerialLineTest, TheDeviceSideSeesTheLineSettings) {
    const LineCase& c = GetParam();
    ASSERT_EQ(OpenPort(port, c.settings), 0);
    const termios tio = pty.SlaveSettings();
    EXPECT_EQ(cfgetospeed(&tio), c.speed);
    EXPECT_EQ(cfgetispeed(&tio), c.speed);
    EXPECT_EQ((tio.c_iflag & INPCK) != 0, c.bInpck);
    EXPECT_EQ((tio.c_cflag & CSTOPB) != 0, c.bCstopb);
    EXPECT_EQ((tio.c_iflag & IXON) != 0, c.bXonXoff);
    EXPECT_EQ((tio.c_iflag & IXOFF) != 0, c.bXonXoff);
    ExpectRaw(tio);
}

const LineCase kPtyCases[] = {
    kLink115200,
    {"Link1200", {1200, 8, 'N', false, 1, false, true}, B1200, CS8, 0, false, false, false},
    {"TwoStopCheckXon", {9600, 8, 'N', true, 2, true, false}, B9600, CS8, 0, true, true, true},
};

INSTANTIATE_TEST_SUITE_P(Settings, SerialLineTest, ::testing::ValuesIn(kPtyCases),
                         [](const ::testing::TestParamInfo<LineCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(SerialPortTest, UnknownParityLetterAndStopCodeKeepThePortsOwn) {
    termios before = pty.SlaveSettings();
    before.c_cflag |= PARODD | CSTOPB;
    pty.SetSlaveSettings(before);

    SerialSettings settings;
    settings.nBitsPerSecond = 2400;
    settings.cParity = 'X';
    settings.nStopBits = 0;
    settings.bXonXoff = true;
    ASSERT_EQ(OpenPort(port, settings), 0);
    termios tio = pty.SlaveSettings();
    EXPECT_NE(tio.c_cflag & PARODD, 0u);
    EXPECT_NE(tio.c_cflag & CSTOPB, 0u);
    EXPECT_EQ(cfgetospeed(&tio), static_cast<speed_t>(B2400));  // the rest still applies
    EXPECT_NE(tio.c_iflag & IXON, 0u);

    ASSERT_EQ(OpenPort(port), 0);  // 'N' and one stop bit
    tio = pty.SlaveSettings();
    EXPECT_EQ(tio.c_cflag & (PARODD | CSTOPB), 0u);
}

TEST_F(SerialPortTest, SettingsTheDeviceCannotTakeFailStepThreeAndTheDeviceStaysOpen) {
    struct Bad {
        int nBitsPerSecond;
        std::uint8_t nDataBits;
        int nStopBits;
        char cParity;
    };
    // No termios speed, data bits outside 5-8, 1.5 stop bits without 5 data bits or 2 with
    // them; and what a pseudo-terminal cannot do: 7 data bits, a parity bit.
    for (const Bad bad :
         {Bad{12345, 8, 1, 'N'}, Bad{0, 8, 1, 'N'}, Bad{9600, 9, 1, 'N'}, Bad{9600, 4, 1, 'N'},
          Bad{9600, 8, 3, 'N'}, Bad{9600, 5, 2, 'N'}, Bad{9600, 7, 1, 'N'}, Bad{9600, 8, 1, 'E'}}) {
        SerialSettings settings;
        settings.nBitsPerSecond = bad.nBitsPerSecond;
        settings.nDataBits = bad.nDataBits;
        settings.nStopBits = bad.nStopBits;
        settings.cParity = bad.cParity;
        EXPECT_EQ(OpenPort(port, settings), 3) << bad.nBitsPerSecond << " " << int{bad.nDataBits}
                                               << " " << bad.nStopBits << " " << bad.cParity;
        EXPECT_TRUE(port.IsOpen());
    }
}

TEST_F(SerialPortTest, NotATerminalFailsStepTwo) {
    port.SetPathForPort([](int) { return std::string("/dev/null"); });
    EXPECT_EQ(OpenPort(port), 2);
    EXPECT_TRUE(port.IsOpen());
    port.Close();
}

TEST_F(SerialPortTest, DtrRtsOffAlsoTurnsOffCtsFlowControl) {
    termios before = pty.SlaveSettings();
    before.c_cflag |= CRTSCTS;
    pty.SetSlaveSettings(before);

    SerialSettings on;
    ASSERT_EQ(OpenPort(port, on), 0);
    EXPECT_NE(pty.SlaveSettings().c_cflag & CRTSCTS, 0u);  // left as the port had it

    SerialSettings off;
    off.bDtrRts = false;
    ASSERT_EQ(OpenPort(port, off), 0);
    EXPECT_EQ(pty.SlaveSettings().c_cflag & CRTSCTS, 0u);
}

TEST_F(SerialPortTest, SetParityChangesOnlyTheParityAndReportsARefusal) {
    termios before = pty.SlaveSettings();
    before.c_cflag |= PARODD;
    pty.SetSlaveSettings(before);
    SerialSettings settings;
    settings.cParity = 'X';
    settings.nBitsPerSecond = 19200;
    ASSERT_EQ(OpenPort(port, settings), 0);

    EXPECT_TRUE(port.SetParity('?'));  // unknown letter: nothing changes
    EXPECT_NE(pty.SlaveSettings().c_cflag & PARODD, 0u);
    EXPECT_TRUE(port.SetParity('N'));
    const termios tio = pty.SlaveSettings();
    EXPECT_EQ(tio.c_cflag & PARODD, 0u);
    EXPECT_EQ(cfgetospeed(&tio), static_cast<speed_t>(B19200));
    // A pseudo-terminal has no parity bit: the change is refused, not pretended.
    EXPECT_FALSE(port.SetParity('E'));
    // Nor does it count parity errors.
    EXPECT_FALSE(port.CheckParityError());
}

TEST_F(SerialPortTest, ReadEndsWhenTheCountArrives) {
    ASSERT_EQ(OpenPort(port, {}, Limits{1000, 0, 5000}), 0);
    pty.Send("abcdefghij");
    milliseconds elapsed{};
    EXPECT_EQ(TimedRead(elapsed, 4), "abcd");
    EXPECT_EQ(TimedRead(elapsed, 4), "efgh");
    EXPECT_EQ(TimedRead(elapsed, 2), "ij");
    EXPECT_LT(elapsed.count(), 1000);  // neither limit was waited for
}

TEST_F(SerialPortTest, ReadEndsByTheIntervalAfterTheLastByte) {
    // Total limit 5 s, interval 30 ms: the read ends soon after the bytes, not after 5 s.
    ASSERT_EQ(OpenPort(port, {}, Limits{30, 0, 5000}), 0);
    pty.Send("reply");
    milliseconds elapsed{};
    EXPECT_EQ(TimedRead(elapsed), "reply");
    EXPECT_GE(elapsed.count(), 29);
    EXPECT_LT(elapsed.count(), 2500);
    EXPECT_EQ(clock.NowMs(), 0);  // a read that times out is not a failed read
}

TEST_F(SerialPortTest, ReadWithNothingArrivingEndsByTheTotalLimit) {
    // Interval 0 is no interval limit; per byte 1 ms × 10 + 50 ms.
    ASSERT_EQ(OpenPort(port, {}, Limits{0, 1, 50}), 0);
    milliseconds elapsed{};
    EXPECT_EQ(TimedRead(elapsed, 10), "");
    EXPECT_GE(elapsed.count(), 59);
    EXPECT_LT(elapsed.count(), 2000);
    EXPECT_EQ(clock.NowMs(), 0);

    // With bytes but no interval limit the read still runs to the total limit.
    pty.Send("ab");
    EXPECT_EQ(TimedRead(elapsed, 10), "ab");
    EXPECT_GE(elapsed.count(), 59);
}

TEST_F(SerialPortTest, NoLimitsAtAllHandsOutWhatIsThere) {
    ASSERT_EQ(OpenPort(port, {}, Limits{0, 0, 0}), 0);
    milliseconds elapsed{};
    EXPECT_EQ(TimedRead(elapsed), "");
    pty.Send("xyz");
    ASSERT_EQ(pty.Received(0), "");  // make sure the bytes reached the slave queue
    std::string got;
    for (int i = 0; i < 100 && got.size() < 3; ++i) {
        got += TimedRead(elapsed);
    }
    EXPECT_EQ(got, "xyz");
}

TEST_F(SerialPortTest, WriteEndsByItsTotalLimitWhenTheDeviceTakesNoMore) {
    // Nobody reads the master, so the pseudo-terminal's buffer fills up; 50 ms in all.
    ASSERT_EQ(port.Open(3, SerialSettings{}, 1, 1, 1, 0, 50), 0);
    const std::vector<std::uint8_t> big(1 << 20, 'w');
    const auto start = steady_clock::now();
    const int n = port.Write(big.data(), static_cast<int>(big.size()));
    const auto elapsed = steady_clock::now() - start;
    EXPECT_GT(n, 0);
    EXPECT_LT(n, static_cast<int>(big.size()));
    EXPECT_GE(elapsed, milliseconds(49));
    EXPECT_LT(elapsed, milliseconds(2500));
    EXPECT_EQ(port.LastFailure(), std::to_string(big.size() - static_cast<std::size_t>(n)) +
                                      " of 1048576 bytes not taken within the write time limit");
    EXPECT_FALSE(port.IsGone());
    EXPECT_EQ(pty.Received().size(), static_cast<std::size_t>(n));
}

TEST_F(SerialPortTest, HangUpKeepsWhatArrivedThenEveryReadEndsAtOnce) {
    // No interval limit, 5 s in all: the read is still waiting when the device hangs up.
    ASSERT_EQ(OpenPort(port, {}, Limits{0, 0, 5000}), 0);
    std::thread device([this] {
        pty.Send("ok");
        std::this_thread::sleep_for(milliseconds(30));
        pty.CloseMaster();
    });
    milliseconds elapsed{};
    EXPECT_EQ(TimedRead(elapsed), "ok");  // what arrived before the hang-up is kept
    device.join();
    EXPECT_LT(elapsed.count(), 2500);
    EXPECT_FALSE(port.IsGone());
    EXPECT_EQ(port.LastFailure(), "");

    // The device is gone for good: reads and polls answer 0 without a pause.
    EXPECT_EQ(TimedRead(elapsed), "");
    EXPECT_TRUE(port.IsGone());
    EXPECT_EQ(port.LastFailure(), "the line hung up");
    EXPECT_EQ(TimedRead(elapsed), "");
    std::uint8_t buf[8];
    EXPECT_EQ(port.ReadWaiting(buf, sizeof buf), 0);
    EXPECT_EQ(clock.NowMs(), 0);
    EXPECT_LT(elapsed.count(), 2500);

    const std::uint8_t byte = 'x';
    EXPECT_EQ(port.Write(&byte, 1), 0);
    EXPECT_EQ(port.LastFailure(), std::strerror(EIO));
    port.Flush();
    port.Close();
    EXPECT_FALSE(port.IsGone());
}

// A poll does not wait for the read limits when nothing has arrived, and reads a reply that
// has begun to arrive on to its end. The interval is a second, so that the rest arrives within
// it however late the device thread runs.
TEST_F(SerialPortTest, ReadWaitingTakesOnlyWhatHasArrived) {
    ASSERT_EQ(OpenPort(port, {}, Limits{1000, 0, 5000}), 0);
    std::uint8_t buf[16] = {};
    const auto start = steady_clock::now();
    EXPECT_EQ(port.ReadWaiting(buf, sizeof buf), 0);
    EXPECT_LT(steady_clock::now() - start, milliseconds(2500));

    pty.Send("rep");
    std::this_thread::sleep_for(milliseconds(20));  // the first bytes have arrived
    std::thread device([this] {
        std::this_thread::sleep_for(milliseconds(5));
        pty.Send("ly");
    });
    // The terminal layer passes bytes on in a kernel worker, which a loaded machine may delay.
    int n = 0;
    for (int i = 0; i < 2000 && n == 0; ++i) {
        n = port.ReadWaiting(buf, sizeof buf);
        if (n == 0) {
            std::this_thread::sleep_for(milliseconds(1));
        }
    }
    device.join();
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), static_cast<std::size_t>(n)), "reply");
    EXPECT_FALSE(port.IsGone());
}

// Flush returns once the written bytes have had their time on the wire at the line's rate and
// format; a pseudo-terminal drains at once, so the whole wire time is waited for here.
TEST_F(SerialPortTest, FlushWaitsOutTheBytesTimeOnTheWire) {
    struct Case {
        const char* szName;
        int nBitsPerSecond;
        int nStopBits;
        int nBytes;
        std::chrono::microseconds wire;
    };
    const Case cases[] = {
        {"a data block at 115200 8N1", 115200, 1, 249, std::chrono::microseconds(21615)},
        {"9600 8N2: 11 bits a byte", 9600, 2, 249, std::chrono::microseconds(285313)},
        {"two blocks back to back", 115200, 1, 2 * 249, std::chrono::microseconds(43230)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.szName);
        SerialSettings settings;
        settings.nBitsPerSecond = c.nBitsPerSecond;
        settings.nStopBits = c.nStopBits;
        ASSERT_EQ(OpenPort(port, settings), 0);
        const std::vector<std::uint8_t> block(static_cast<std::size_t>(c.nBytes), 'b');
        const auto start = steady_clock::now();
        ASSERT_EQ(port.Write(block.data(), c.nBytes / 2), c.nBytes / 2);
        ASSERT_EQ(port.Write(block.data(), c.nBytes - c.nBytes / 2), c.nBytes - c.nBytes / 2);
        EXPECT_TRUE(port.Flush());
        EXPECT_GE(steady_clock::now() - start, c.wire);
        EXPECT_EQ(clock.NowMs(), 0);  // the device's time, not a pause of the protocol
        pty.Received(0);
    }
}

// A quiet time after the flush starts when the line is free: on the real clock both are one
// deadline, on virtual time the quiet time goes on the clock.
TEST_F(SerialPortTest, FlushWithAQuietTimeWaitsItOutAfterTheWireTime) {
    const std::vector<std::uint8_t> block(249, 'b');
    const auto wire = std::chrono::microseconds(21615);
    ASSERT_EQ(OpenPort(port), 0);
    const auto start = steady_clock::now();
    ASSERT_EQ(port.Write(block.data(), 249), 249);
    EXPECT_TRUE(port.Flush(40));
    EXPECT_GE(steady_clock::now() - start, wire);
    EXPECT_EQ(clock.NowMs(), 40);
    port.Close();
    pty.Received(0);

    CSerialPort real{SteadyClock::Instance()};
    real.SetPathForPort([this](int) { return pty.SlavePath(); });
    ASSERT_EQ(OpenPort(real), 0);
    const auto realStart = steady_clock::now();
    ASSERT_EQ(real.Write(block.data(), 249), 249);
    EXPECT_TRUE(real.Flush(40));
    EXPECT_GE(steady_clock::now() - realStart, wire + std::chrono::milliseconds(40));
}

TEST_F(SerialPortTest, ClosedPortDoesNothing) {
    CSerialPort never{clock};
    pty.Send("pending");
    ASSERT_EQ(OpenPort(port), 0);
    port.Close();
    port.Close();  // twice is harmless
    for (CSerialPort* p : {&never, &port}) {
        std::uint8_t buf[16] = {};
        EXPECT_FALSE(p->IsOpen());
        EXPECT_EQ(p->Read(buf, sizeof buf), 0);
        EXPECT_EQ(p->Write(buf, sizeof buf), 0);
        p->Flush();
        p->Close();
        EXPECT_FALSE(p->SetParity('E'));
        EXPECT_FALSE(p->CheckParityError());
        EXPECT_FALSE(p->IsQueryTrue());
    }
    EXPECT_EQ(clock.NowMs(), 0);
}

}  // namespace
