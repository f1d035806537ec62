// SPDX-License-Identifier: MIT
// The few HID operations CHidDevice needs; hidapi in production, a simulated bus in tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct HidDeviceEntry {
    std::uint16_t nVendorId = 0;
    std::uint16_t nProductId = 0;
    std::string strPath;
    // Where the device sits on USB ("1-1.2", as in /sys/bus/usb/devices) and its USB serial
    // string; empty when the back-end cannot tell.
    std::string strPortPath;
    std::string strSerial;
};

class IHidBackend {
public:
    using Handle = void*;

    virtual ~IHidBackend() = default;
    // Present HID devices in enumeration order.
    virtual std::vector<HidDeviceEntry> Enumerate() = 0;
    // nullptr when the path cannot be opened. On failure errno tells why (EACCES for permissions,
    // EBUSY when another process holds the device for its own use).
    virtual Handle Open(const std::string& strPath) = 0;
    // After an Open refused with EBUSY: the process that holds the device, 0 when the back-end
    // cannot tell.
    virtual int HolderPid(const std::string& /*strPath*/) { return 0; }
    // The device's vendor and product ID; false when they cannot be read.
    virtual bool GetAttributes(Handle h, std::uint16_t& nVendorId, std::uint16_t& nProductId) = 0;
    // One report (report ID in byte 0). Bytes accepted, 0 on failure or when the limit passed.
    virtual int WriteReport(Handle h, const std::uint8_t* pData, std::size_t nCount,
                            int nTimeoutMs) = 0;
    // One report into pBuffer. Bytes received, 0 on failure or when the limit passed.
    virtual int ReadReport(Handle h, std::uint8_t* pBuffer, std::size_t nCount, int nTimeoutMs) = 0;
    virtual void Close(Handle h) = 0;
};
