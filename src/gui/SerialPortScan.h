// SPDX-License-Identifier: MIT
// Which serial devices are there now, for the port lists: udev's tty devices that stand for
// hardware (a USB modem or adapter, a serial port whose chip answered), and any other
// character device a port is mapped to (a pseudo-terminal, for one) unless the kernel lists it
// as a tty without hardware.
#pragma once

#include <set>
#include <string>

class CSerialPortScan {
public:
    // Takes udev's list once; a machine without udev gives an empty one.
    CSerialPortScan();
    // Takes no list from udev and reads the kernel's tty entries below strSysRoot instead of
    // /sys (for tests).
    explicit CSerialPortScan(std::string strSysRoot);

    // Whether strPath (a symbolic link is followed) names a serial device that is there now.
    bool IsPresent(const std::string& strPath) const;

private:
    std::set<std::string> m_present;  // device nodes of udev's tty devices with hardware
    std::set<std::string> m_absent;   // those udev lists without hardware (ttyS of no chip)
    std::string m_strSysRoot = "/sys";
};
