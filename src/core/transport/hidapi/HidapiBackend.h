// SPDX-License-Identifier: MIT
// The production HID back-end: hidapi on Linux hidraw for opening and the reports; the device
// list and a device's IDs come from sysfs (HidrawScan.h).
//
// What hidapi cannot time-limit: hid_write is a blocking write() on the hidraw node, so
// WriteReport waits for the kernel to take the report whatever the time limit says (the USB
// HID driver gives up on a stalled output transfer by its own timeout). hid_open_path blocks
// for as long as the kernel takes. Only reads honour the limit
// (hid_read_timeout polls).
//
// Exclusive use: once hidapi has opened the node, Open takes an advisory flock(LOCK_EX |
// LOCK_NB) on a descriptor of its own, which Close releases after hidapi's. A node that another
// process (or another handle of this one) holds is closed again at once and refused with EBUSY;
// HolderPid names the holder.
//
// Threads: one back-end may serve several threads, each with its own handles. Construction,
// destruction, Open and Close reach hidapi's process-wide state and are serialised by one lock
// for the whole process (also across back-end objects); Enumerate and GetAttributes read sysfs
// only. Reads and writes touch their handle alone and run without the lock, so that one
// reader's wait never holds up another's; one handle must be used by one thread at a time.
#pragma once

#include "core/transport/HidBackend.h"

// One per program: it starts hidapi and ends it again in its destructor.
class CHidapiBackend final : public IHidBackend {
public:
    CHidapiBackend();
    ~CHidapiBackend() override;
    CHidapiBackend(const CHidapiBackend&) = delete;
    CHidapiBackend& operator=(const CHidapiBackend&) = delete;

    std::vector<HidDeviceEntry> Enumerate() override;
    Handle Open(const std::string& strPath) override;
    int HolderPid(const std::string& strPath) override;
    bool GetAttributes(Handle h, std::uint16_t& nVendorId, std::uint16_t& nProductId) override;
    int WriteReport(Handle h, const std::uint8_t* pData, std::size_t nCount,
                    int nTimeoutMs) override;
    int ReadReport(Handle h, std::uint8_t* pBuffer, std::size_t nCount, int nTimeoutMs) override;
    void Close(Handle h) override;

private:
    bool m_bInitialised = false;
};
