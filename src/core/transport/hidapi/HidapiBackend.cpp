// SPDX-License-Identifier: MIT
#include "core/transport/hidapi/HidapiBackend.h"

#include <hidapi/hidapi.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#if HID_API_VERSION < HID_API_MAKE_VERSION(0, 13, 0)
#error "hidapi 0.13 or later is needed (hid_get_device_info)"
#endif

namespace {

hid_device* Device(IHidBackend::Handle h) {
    return static_cast<hid_device*>(h);
}

}  // namespace

CHidapiBackend::CHidapiBackend() : m_bInitialised(hid_init() == 0) {}

CHidapiBackend::~CHidapiBackend() {
    if (m_bInitialised) {
        hid_exit();
    }
}

std::vector<HidDeviceEntry> CHidapiBackend::Enumerate() {
    std::vector<HidDeviceEntry> entries;
    if (!m_bInitialised) {
        return entries;
    }
    hid_device_info* pList = hid_enumerate(0, 0);
    for (const hid_device_info* p = pList; p != nullptr; p = p->next) {
        if (p->path != nullptr) {
            HidDeviceEntry entry;
            entry.nVendorId = p->vendor_id;
            entry.nProductId = p->product_id;
            entry.strPath = p->path;
            entries.push_back(std::move(entry));
        }
    }
    hid_free_enumeration(pList);
    return entries;
}

IHidBackend::Handle CHidapiBackend::Open(const std::string& strPath) {
    if (!m_bInitialised) {
        errno = ENODEV;
        return nullptr;
    }
    hid_device* pDevice = hid_open_path(strPath.c_str());
    if (pDevice == nullptr) {
        // hidapi's own error handling may overwrite errno; ask the node directly why it cannot
        // be opened, so that a missing permission reads as EACCES.
        const int nOpenErrno = errno;
        errno = ::access(strPath.c_str(), R_OK | W_OK) != 0 ? errno : nOpenErrno;
        return nullptr;
    }
    return pDevice;
}

bool CHidapiBackend::GetAttributes(Handle h, std::uint16_t& nVendorId, std::uint16_t& nProductId) {
    const hid_device_info* pInfo = h != nullptr ? hid_get_device_info(Device(h)) : nullptr;
    if (pInfo == nullptr) {
        return false;
    }
    nVendorId = pInfo->vendor_id;
    nProductId = pInfo->product_id;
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
    if (h != nullptr) {
        hid_close(Device(h));
    }
}
