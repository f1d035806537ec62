// SPDX-License-Identifier: MIT
#include "gui/SerialPortScan.h"

#include <libudev.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string_view>
#include <utility>

namespace {

// A tty device stands for hardware when it hangs below a device (virtual consoles do not) and
// its serial chip is known: the serial core gives "type" 0 to a port where no chip answered.
bool HasHardware(udev_device* pDevice) {
    if (udev_device_get_parent(pDevice) == nullptr) {
        return false;
    }
    const char* pszType = udev_device_get_sysattr_value(pDevice, "type");
    return pszType == nullptr || std::strcmp(pszType, "0") != 0;
}

// What the kernel lists for the tty of a character device: one without a device above it (a
// virtual console), or a serial core port whose "type" is 0 (no chip answered, as for a built-in
// ttyS0 with nothing behind it), has no hardware. False when the kernel lists no tty for it (a
// pseudo-terminal, any other device).
bool KernelTtyWithoutHardware(const std::string& strSysRoot, const struct stat& node) {
    const std::string strEntry = strSysRoot + "/dev/char/" + std::to_string(major(node.st_rdev)) +
                                 ":" + std::to_string(minor(node.st_rdev));
    char szSubsystem[PATH_MAX] = {};
    const ssize_t nLength =
        ::readlink((strEntry + "/subsystem").c_str(), szSubsystem, sizeof szSubsystem - 1);
    const std::string_view subsystem(szSubsystem,
                                     nLength > 0 ? static_cast<std::size_t>(nLength) : 0);
    if (!subsystem.ends_with("/tty")) {
        return false;
    }
    struct stat device {};
    if (::stat((strEntry + "/device").c_str(), &device) != 0) {
        return true;
    }
    std::ifstream type(strEntry + "/type");
    std::string strType;
    return type >> strType && strType == "0";
}

std::string RealPath(const std::string& strPath) {
    char szResolved[PATH_MAX] = {};
    return ::realpath(strPath.c_str(), szResolved) != nullptr ? std::string(szResolved) : strPath;
}

}  // namespace

CSerialPortScan::CSerialPortScan() {
    udev* pUdev = udev_new();
    if (pUdev == nullptr) {
        return;
    }
    udev_enumerate* pEnumerate = udev_enumerate_new(pUdev);
    if (pEnumerate != nullptr && udev_enumerate_add_match_subsystem(pEnumerate, "tty") >= 0 &&
        udev_enumerate_scan_devices(pEnumerate) >= 0) {
        udev_list_entry* pEntry = nullptr;
        udev_list_entry_foreach(pEntry, udev_enumerate_get_list_entry(pEnumerate)) {
            udev_device* pDevice =
                udev_device_new_from_syspath(pUdev, udev_list_entry_get_name(pEntry));
            if (pDevice == nullptr) {
                continue;
            }
            if (const char* pszNode = udev_device_get_devnode(pDevice)) {
                (HasHardware(pDevice) ? m_present : m_absent).insert(pszNode);
            }
            udev_device_unref(pDevice);
        }
    }
    if (pEnumerate != nullptr) {
        udev_enumerate_unref(pEnumerate);
    }
    udev_unref(pUdev);
}

CSerialPortScan::CSerialPortScan(std::string strSysRoot) : m_strSysRoot(std::move(strSysRoot)) {}

bool CSerialPortScan::IsPresent(const std::string& strPath) const {
    const std::string strNode = RealPath(strPath);
    if (m_present.count(strNode) != 0) {
        return true;
    }
    if (m_absent.count(strNode) != 0) {
        return false;
    }
    struct stat info {};
    return ::stat(strNode.c_str(), &info) == 0 && S_ISCHR(info.st_mode) &&
           !KernelTtyWithoutHardware(m_strSysRoot, info);
}
