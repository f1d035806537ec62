// SPDX-License-Identifier: MIT
#include "core/transport/CHidDevice.h"

#include <cerrno>
#include <cstring>

CHidDevice::CHidDevice(IHidBackend& backend, HidInputReportStore& store)
    : m_backend(backend), m_store(store) {}

CHidDevice::~CHidDevice() {
    Close();
}

bool CHidDevice::Open(std::uint16_t nVendorId, std::uint16_t nProductId) {
    Close();
    ForgetOpenFailure();
    // Only devices that the enumeration lists with the reader's IDs are opened, in enumeration
    // order, and asked for their IDs again; the first match stays open. Other devices
    // (keyboards, security keys) are never opened, so their permissions cannot be mistaken for
    // the reader's.
    for (const HidDeviceEntry& entry : m_backend.Enumerate()) {
        if (entry.nVendorId == nVendorId && entry.nProductId == nProductId &&
            TryOpen(entry.strPath, nVendorId, nProductId)) {
            return true;
        }
    }
    return false;
}

bool CHidDevice::OpenPath(const std::string& strPath, std::uint16_t nVendorId,
                          std::uint16_t nProductId) {
    Close();
    ForgetOpenFailure();
    return TryOpen(strPath, nVendorId, nProductId);
}

bool CHidDevice::TryOpen(const std::string& strPath, std::uint16_t nVendorId,
                         std::uint16_t nProductId) {
    errno = 0;
    IHidBackend::Handle h = m_backend.Open(strPath);
    if (h == nullptr) {
        // Remembered so that a device we may not open can be told from one that is absent.
        const int nErrno = errno;
        if (nErrno != 0) {
            m_nLastOpenErrno = nErrno;
            m_strLastOpenPath = strPath;
            m_nLastOpenHolderPid = nErrno == EBUSY ? m_backend.HolderPid(strPath) : 0;
        }
        return false;
    }
    std::uint16_t nVid = 0;
    std::uint16_t nPid = 0;
    if (m_backend.GetAttributes(h, nVid, nPid) && nVid == nVendorId && nPid == nProductId) {
        m_hDevice = h;
        m_strCurrentPath = strPath;
        m_strLastUsedPath = strPath;
        ForgetOpenFailure();
        return true;
    }
    m_backend.Close(h);
    return false;
}

void CHidDevice::ForgetOpenFailure() {
    m_nLastOpenErrno = 0;
    m_strLastOpenPath.clear();
    m_nLastOpenHolderPid = 0;
}

std::string CHidDevice::FirstMatchPath(std::uint16_t nVendorId, std::uint16_t nProductId) const {
    for (const HidDeviceEntry& entry : m_backend.Enumerate()) {
        if (entry.nVendorId == nVendorId && entry.nProductId == nProductId) {
            return entry.strPath;
        }
    }
    return {};
}

void CHidDevice::Close() {
    if (m_hDevice != nullptr) {
        m_backend.Close(m_hDevice);
        m_hDevice = nullptr;
        m_strCurrentPath.clear();
    }
}

int CHidDevice::WriteReport(int nTimeoutMs, const std::uint8_t* pData, int nCount) {
    if (m_hDevice == nullptr || pData == nullptr || nCount <= 0) {
        return 0;
    }
    const int n =
        m_backend.WriteReport(m_hDevice, pData, static_cast<std::size_t>(nCount), nTimeoutMs);
    return n > 0 ? n : 0;
}

int CHidDevice::ReadReport(int nTimeoutMs, std::uint8_t* pBuffer, int nCount) {
    if (m_hDevice == nullptr || pBuffer == nullptr || nCount <= 0) {
        return 0;
    }
    const int n =
        m_backend.ReadReport(m_hDevice, pBuffer, static_cast<std::size_t>(nCount), nTimeoutMs);
    return n > 0 ? n : 0;
}

bool CHidDevice::WriteBytes(int nTimeoutMs, const std::uint8_t* pData, int nCount) {
    if (nCount > 0 && pData == nullptr) {
        return false;
    }
    // Cleared once per call: a short last piece keeps the previous piece's bytes behind it,
    // which the receiver ignores because every command carries its own length.
    std::uint8_t report[kReportSize] = {};
    for (int nDone = 0; nDone < nCount; nDone += kDataPerReport) {
        const int nPiece = nCount - nDone < kDataPerReport ? nCount - nDone : kDataPerReport;
        report[0] = 0;
        std::memcpy(report + 1, pData + nDone, static_cast<std::size_t>(nPiece));
        if (WriteReport(nTimeoutMs, report, kReportSize) != kReportSize) {
            return false;
        }
    }
    return true;
}

int CHidDevice::ReadBytes(int nTimeoutMs, std::uint8_t* pBuffer, int nCapacity) {
    if (pBuffer == nullptr || nCapacity <= 0) {
        return 0;
    }
    if (m_store.nReadPos >= kReportSize) {
        if (ReadReport(nTimeoutMs, m_store.report, kReportSize) != kReportSize) {
            return 0;
        }
        m_store.nReadPos = 1;
    }
    const int nUnread = kReportSize - m_store.nReadPos;
    const int nCopied = nCapacity < nUnread ? nCapacity : nUnread;
    std::memcpy(pBuffer, m_store.report + m_store.nReadPos, static_cast<std::size_t>(nCopied));
    m_store.nReadPos += nCopied;
    return nCopied;
}
