// SPDX-License-Identifier: MIT
#include "gui/SerialPortScan.h"

#include <libudev.h>
#include <sys/stat.h>

#include <climits>
#include <cstdlib>
#include <cstring>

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

bool CSerialPortScan::IsPresent(const std::string& strPath) const {
    const std::string strNode = RealPath(strPath);
    if (m_present.count(strNode) != 0) {
        return true;
    }
    if (m_absent.count(strNode) != 0) {
        return false;
    }
    struct stat info {};
    return ::stat(strNode.c_str(), &info) == 0 && S_ISCHR(info.st_mode);
}
