// SPDX-License-Identifier: MIT
#include "core/transport/SerialLine.h"

#include <linux/serial.h>
#include <sys/ioctl.h>

#include <cerrno>

namespace {

struct SpeedEntry {
    int nBitsPerSecond;
    speed_t speed;
};

constexpr SpeedEntry kSpeeds[] = {
    {50, B50},           {75, B75},           {110, B110},         {134, B134},
    {150, B150},         {200, B200},         {300, B300},         {600, B600},
    {1200, B1200},       {1800, B1800},       {2400, B2400},       {4800, B4800},
    {9600, B9600},       {19200, B19200},     {38400, B38400},     {57600, B57600},
    {115200, B115200},   {230400, B230400},   {460800, B460800},   {500000, B500000},
    {576000, B576000},   {921600, B921600},   {1000000, B1000000}, {1152000, B1152000},
    {1500000, B1500000}, {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000},
    {3500000, B3500000}, {4000000, B4000000},
};

bool SpeedFor(int nBitsPerSecond, speed_t& speed) {
    for (const SpeedEntry& entry : kSpeeds) {
        if (entry.nBitsPerSecond == nBitsPerSecond) {
            speed = entry.speed;
            return true;
        }
    }
    return false;
}

bool SizeFor(int nDataBits, tcflag_t& size) {
    switch (nDataBits) {
        case 5:
            size = CS5;
            return true;
        case 6:
            size = CS6;
            return true;
        case 7:
            size = CS7;
            return true;
        case 8:
            size = CS8;
            return true;
        default:
            return false;
    }
}

}  // namespace

bool ApplyLineSettings(termios& tio, const SerialSettings& settings) {
    speed_t speed{};
    tcflag_t size{};
    if (!SpeedFor(settings.nBitsPerSecond, speed) || !SizeFor(settings.nDataBits, size)) {
        return false;
    }
    // CSTOPB means 1.5 stop bits with 5 data bits and 2 with more, so 1.5 needs 5 data
    // bits and 2 needs more than 5.
    if ((settings.nStopBits == 3 && settings.nDataBits != 5) ||
        (settings.nStopBits == 2 && settings.nDataBits == 5)) {
        return false;
    }

    // Raw bytes both ways: no line editing, echo, signals or character translation. CLOCAL:
    // the port works whatever the carrier line says. One byte makes a read ready (VMIN 1,
    // VTIME 0): with a non-blocking descriptor an empty read then says EAGAIN, and only a
    // hung-up line reads 0 bytes.
    tio.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR |
                                          ICRNL | IXANY | IUCLC | IMAXBEL);
    tio.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    tio.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    tio.c_cflag |= CREAD | CLOCAL;
    tio.c_cc[VMIN] = 1;
    tio.c_cc[VTIME] = 0;

    cfsetispeed(&tio, speed);
    cfsetospeed(&tio, speed);
    tio.c_cflag = (tio.c_cflag & ~static_cast<tcflag_t>(CSIZE)) | size;
    ApplyParity(tio, settings.cParity);
    if (settings.bParityCheck) {
        tio.c_iflag |= INPCK;
    } else {
        tio.c_iflag &= ~static_cast<tcflag_t>(INPCK);
    }
    if (settings.nStopBits == 1) {
        tio.c_cflag &= ~static_cast<tcflag_t>(CSTOPB);
    } else if (settings.nStopBits == 2 || settings.nStopBits == 3) {
        tio.c_cflag |= CSTOPB;
    }
    if (settings.bXonXoff) {
        tio.c_iflag |= IXON | IXOFF;
    } else {
        tio.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF);
    }
    // With DTR and RTS held off, no output flow control by CTS either. With them on, hardware
    // flow control stays as the port had it.
    if (!settings.bDtrRts) {
        tio.c_cflag &= ~static_cast<tcflag_t>(CRTSCTS);
    }
    return true;
}

bool WriteLineState(int fd, const termios& tio) {
    if (::tcsetattr(fd, TCSANOW, &tio) != 0) {
        return false;
    }
    termios now{};
    if (::tcgetattr(fd, &now) != 0) {
        return false;
    }
    const tcflag_t kFormat = CSIZE | PARENB;
    return (now.c_cflag & kFormat) == (tio.c_cflag & kFormat);
}

void ApplyParity(termios& tio, char cParity) {
    const tcflag_t kParityBits = PARENB | PARODD | CMSPAR;
    tcflag_t bits = 0;
    switch (cParity) {
        case 'N':
            bits = 0;
            break;
        case 'E':
            bits = PARENB;
            break;
        case 'O':
            bits = PARENB | PARODD;
            break;
        case 'M':
            bits = PARENB | CMSPAR | PARODD;
            break;
        case 'S':
            bits = PARENB | CMSPAR;
            break;
        default:
            return;
    }
    tio.c_cflag = (tio.c_cflag & ~kParityBits) | bits;
}

bool SetModemLines(int fd, bool bOn) {
    const int nLines = TIOCM_DTR | TIOCM_RTS;
    if (::ioctl(fd, bOn ? TIOCMBIS : TIOCMBIC, &nLines) == 0) {
        return true;
    }
    return errno == ENOTTY || errno == EINVAL;
}

long ReadParityErrorCount(int fd) {
    serial_icounter_struct counters{};
    if (::ioctl(fd, TIOCGICOUNT, &counters) != 0) {
        return 0;
    }
    return counters.parity;
}

int OutputQueueLength(int fd) {
    int nQueued = 0;
    return ::ioctl(fd, TIOCOUTQ, &nQueued) == 0 ? nQueued : -1;
}

int HalfBitsPerCharacter(const termios& tio) {
    int nDataBits = 8;
    switch (tio.c_cflag & CSIZE) {
        case CS5:
            nDataBits = 5;
            break;
        case CS6:
            nDataBits = 6;
            break;
        case CS7:
            nDataBits = 7;
            break;
        default:
            break;
    }
    const int nParityBits = (tio.c_cflag & PARENB) != 0 ? 1 : 0;
    // CSTOPB gives one and a half stop bits with 5 data bits, two with more.
    const int nStopHalfBits = (tio.c_cflag & CSTOPB) == 0 ? 2 : (nDataBits == 5 ? 3 : 4);
    return 2 * (1 + nDataBits + nParityBits) + nStopHalfBits;
}
