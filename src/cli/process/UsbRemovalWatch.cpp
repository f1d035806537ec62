// SPDX-License-Identifier: MIT
#include "cli/process/UsbRemovalWatch.h"

#include "core/base/ConnectMode.h"

CUsbRemovalWatch::CUsbRemovalWatch(IHidBackend& backend, CReaderLink& link, std::uint16_t nVendorId,
                                   std::uint16_t nProductId, int nIntervalMs)
    : m_backend(backend),
      m_link(link),
      m_nVendorId(nVendorId),
      m_nProductId(nProductId),
      m_nIntervalMs(nIntervalMs) {}

void CUsbRemovalWatch::Check() {
    if (m_link.m_nMode != CONNECT_USB || !m_link.m_bWaiting || !m_link.m_bOpen) {
        return;
    }
    const std::int64_t nNowMs = m_link.Clock().NowMs();
    if (m_nLastCheckMs >= 0 && nNowMs - m_nLastCheckMs < m_nIntervalMs) {
        return;
    }
    m_nLastCheckMs = nNowMs;
    // The device the link holds, not any reader: another reader on the bus, or this one back
    // under a new node after a reboot, leaves this handle dead all the same.
    const std::string& strNode = m_link.OpenUsbNode();
    for (const HidDeviceEntry& entry : m_backend.Enumerate()) {
        if (entry.strPath == strNode && entry.nVendorId == m_nVendorId &&
            entry.nProductId == m_nProductId) {
            return;
        }
    }
    ReaderStatus status;
    m_link.MarkClosed(status, false);
}
