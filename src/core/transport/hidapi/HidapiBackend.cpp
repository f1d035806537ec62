// SPDX-License-Identifier: MIT
#include "core/transport/hidapi/HidapiBackend.h"

#include <hidapi/hidapi.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <optional>
#include <string>

#include "core/transport/hidapi/HidrawScan.h"
#include "core/transport/hidapi/NodeLock.h"

namespace {

// An open device, the node it was opened from (whose IDs GetAttributes reads) and our own
// descriptor on that node, which holds the exclusive lock.
struct OpenDevice {
    hid_device* pDevice = nullptr;
    std::string strPath;
    int nLockFd = -1;
};

// hidapi keeps process-wide state (one error text, the locale it sets up) that hid_init,
// hid_exit and hid_open_path replace without a lock of their own. It is one for the process,
// so this lock is too: it also covers several back-end objects.
std::mutex& HidapiStateMutex() {
    static std::mutex mutex;
    return mutex;
}

void CloseDevice(hid_device* pDevice) {
    const std::lock_guard lock(HidapiStateMutex());
    hid_close(pDevice);
}

hid_device* Device(IHidBackend::Handle h) {
    return static_cast<OpenDevice*>(h)->pDevice;
}

}  // namespace

CHidapiBackend::CHidapiBackend() {
    const std::lock_guard lock(HidapiStateMutex());
    m_bInitialised = hid_init() == 0;
}

CHidapiBackend::~CHidapiBackend() {
    if (m_bInitialised) {
        const std::lock_guard lock(HidapiStateMutex());
        hid_exit();
    }
}

// The list comes from sysfs rather than hid_enumerate: hidapi reads a leaving device's
// attributes without checking that they are still there and crashes when one vanished midway.
std::vector<HidDeviceEntry> CHidapiBackend::Enumerate() {
    if (!m_bInitialised) {
        return {};
    }
    return ScanHidraw("/sys", "/dev");
}

IHidBackend::Handle CHidapiBackend::Open(const std::string& strPath) {
    if (!m_bInitialised) {
        errno = ENODEV;
        return nullptr;
    }
    hid_device* pDevice = nullptr;
    int nOpenErrno = 0;
    {
        const std::lock_guard lock(HidapiStateMutex());
        pDevice = hid_open_path(strPath.c_str());
        nOpenErrno = errno;
    }
    if (pDevice == nullptr) {
        // hidapi's own error handling may overwrite errno; ask the node directly why it cannot
        // be opened, so that a missing permission reads as EACCES.
        errno = ::access(strPath.c_str(), R_OK | W_OK) != 0 ? errno : nOpenErrno;
        return nullptr;
    }
    // Then the exclusive lock on our own descriptor. Nothing has been written yet, so a reader
    // that another process holds never sees a report from us.
    const int nLockFd = LockNode(strPath);
    if (nLockFd < 0) {
        const int nLockErrno = errno;
        CloseDevice(pDevice);
        errno = nLockErrno;
        return nullptr;
    }
    return new OpenDevice{pDevice, strPath, nLockFd};
}

int CHidapiBackend::HolderPid(const std::string& strPath) {
    return NodeLockHolder(strPath);
}

// Read from sysfs through the node's device number, for the same reason as Enumerate:
// hid_get_device_info fails in the same way on a device that leaves while it looks.
bool CHidapiBackend::GetAttributes(Handle h, std::uint16_t& nVendorId, std::uint16_t& nProductId) {
    if (h == nullptr) {
        return false;
    }
    const std::optional<HidIds> ids = HidIdsOfNode(static_cast<OpenDevice*>(h)->strPath, "/sys");
    if (!ids) {
        return false;
    }
    nVendorId = ids->nVendorId;
    nProductId = ids->nProductId;
    return true;
}

int CHidapiBackend::WriteReport(Handle h, const std::uint8_t* pData, std::size_t nCount,
                                int /*nTimeoutMs: hid_write cannot be time-limited*/) {
    if (h == nullptr || pData == nullptr || nCount == 0) {
        return 0;
    }
    // Byte 0 is the report ID; for report ID 0 hidraw sends the rest and counts all bytes.
    const int n = hid_write(Device(h), pData, nCount);
    return n > 0 ? n : 0;
}

int CHidapiBackend::ReadReport(Handle h, std::uint8_t* pBuffer, std::size_t nCount,
                               int nTimeoutMs) {
    if (h == nullptr || pBuffer == nullptr || nCount < 2) {
        return 0;
    }
    // The reader uses no numbered reports, and hidraw then hands out the data bytes alone:
    // put them behind a report ID 0 so that the report has the same 65-byte shape both ways.
    const int n =
        hid_read_timeout(Device(h), pBuffer + 1, nCount - 1, nTimeoutMs < 0 ? 0 : nTimeoutMs);
    if (n <= 0) {
        return 0;  // -1: the device is gone or failed; 0: nothing within the limit
    }
    pBuffer[0] = 0;
    return n + 1;
}

void CHidapiBackend::Close(Handle h) {
    if (h == nullptr) {
        return;
    }
    OpenDevice* pOpen = static_cast<OpenDevice*>(h);
    CloseDevice(pOpen->pDevice);
    // Only after hidapi's descriptor: the lock covers all the time that the node is open.
    ::close(pOpen->nLockFd);
    delete pOpen;
}
