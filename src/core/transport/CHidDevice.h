// SPDX-License-Identifier: MIT
// Byte link to a reader on USB HID: the stream travels in 65-byte reports (report ID 0 and 64
// data bytes), each transfer with a time limit.
#pragma once

#include <cstdint>
#include <string>

#include "core/transport/HidBackend.h"

// Input bytes of the last report not yet handed out. One per reader link; it survives Close
// and Open, so bytes of a report read before a reopen are handed out after it.
struct HidInputReportStore {
    std::uint8_t report[65] = {};
    int nReadPos = 65;  // empty: the read position stands at the end
};

class CHidDevice {
public:
    static constexpr int kReportSize = 65;
    static constexpr int kDataPerReport = 64;

    CHidDevice(IHidBackend& backend, HidInputReportStore& store);
    ~CHidDevice();
    CHidDevice(const CHidDevice&) = delete;
    CHidDevice& operator=(const CHidDevice&) = delete;

    bool Open(std::uint16_t nVendorId, std::uint16_t nProductId);
    // Opens this one device and keeps it only when it answers with both IDs.
    bool OpenPath(const std::string& strPath, std::uint16_t nVendorId, std::uint16_t nProductId);
    void Close();
    // The device Open would take: the first present one with both IDs; empty when none is.
    std::string FirstMatchPath(std::uint16_t nVendorId, std::uint16_t nProductId) const;
    bool IsOpen() const { return m_hDevice != nullptr; }
    // The path of the open device; empty when none is open.
    const std::string& CurrentPath() const { return m_strCurrentPath; }
    // The path of the device opened last, also after it was closed; empty before any.
    const std::string& LastUsedPath() const { return m_strLastUsedPath; }
    int WriteReport(int nTimeoutMs, const std::uint8_t* pData, int nCount);
    int ReadReport(int nTimeoutMs, std::uint8_t* pBuffer, int nCount);
    bool WriteBytes(int nTimeoutMs, const std::uint8_t* pData, int nCount);
    int ReadBytes(int nTimeoutMs, std::uint8_t* pBuffer, int nCapacity);
    // errno of the last failed device open during Open (EACCES: no permission), else 0.
    int LastOpenErrno() const { return m_nLastOpenErrno; }
    // The node whose open failed with LastOpenErrno(); empty when none failed.
    const std::string& LastOpenPath() const { return m_strLastOpenPath; }
    // When that open was refused as busy (EBUSY): the process holding the node, 0 if unknown.
    int LastOpenHolderPid() const { return m_nLastOpenHolderPid; }

private:
    bool TryOpen(const std::string& strPath, std::uint16_t nVendorId, std::uint16_t nProductId);
    void ForgetOpenFailure();

    IHidBackend& m_backend;
    HidInputReportStore& m_store;
    IHidBackend::Handle m_hDevice = nullptr;
    std::string m_strCurrentPath;
    std::string m_strLastUsedPath;
    int m_nLastOpenErrno = 0;
    std::string m_strLastOpenPath;
    int m_nLastOpenHolderPid = 0;
};

// The reader's USB identity, build constants that the settings may override.
inline constexpr std::uint16_t kReaderVendorId = PELLORIN_USB_VENDOR_ID;
inline constexpr std::uint16_t kReaderProductId = PELLORIN_USB_PRODUCT_ID;
