// SPDX-License-Identifier: MIT
#include "core/transport/simhid/SimHidBus.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>

// Simulates a HID bus in memory: plugged devices and open handles sit in two lists, and each
// report passes straight between a handle's caller and the device's peer. A handle leads to its
// device, and the device to its peer and clock; unplugging cuts the peer off but keeps the device
// record until its last handle is closed. Public calls take the recursive lock, so they can nest,
// while reads and writes hold it only to look up the peer and clock. Refusals and open tallies are
// kept by path, apart from the devices, and so outlast an unplug.
struct CSimHidBus::Device {
    HidDeviceEntry entry;
    ISimHidPeer* pPeer = nullptr;
    IClock* pClock = nullptr;
    bool bPlugged = true;
};

struct CSimHidBus::OpenHandle {
    // Stays valid for the handle's whole life, since DropIfUnused keeps a device that a handle
    // points at.
    Device* pDevice = nullptr;
};

CSimHidBus::CSimHidBus(IClock& clock) : m_clock(clock) {}

// Defined here, where Device and OpenHandle are complete, because the unique_ptr lists must be
// able to delete them.
CSimHidBus::~CSimHidBus() = default;

void CSimHidBus::Plug(std::uint16_t nVendorId, std::uint16_t nProductId, const std::string& strPath,
                      ISimHidPeer* pPeer) {
    HidDeviceEntry entry;
    entry.nVendorId = nVendorId;
    entry.nProductId = nProductId;
    entry.strPath = strPath;
    Plug(entry, pPeer);
}

void CSimHidBus::Plug(const HidDeviceEntry& newEntry, ISimHidPeer* pPeer, IClock* pClock) {
    std::lock_guard lock(m_mutex);
    // Keeps at most one plugged device per path, which FindPlugged relies on when it returns the
    // first match. The listener hears of the removal before the arrival, and this call takes the
    // lock a second time.
    Unplug(newEntry.strPath);
    auto device = std::make_unique<Device>();
    device->entry = newEntry;
    device->pPeer = pPeer;
    device->pClock = pClock != nullptr ? pClock : &m_clock;
    // A copy, because the listener may unplug this very device and so free the record while it
    // still reads the entry.
    HidDeviceEntry entry = device->entry;
    m_devices.push_back(std::move(device));
    Notify(entry, true);
}

bool CSimHidBus::Unplug(const std::string& strPath) {
    std::lock_guard lock(m_mutex);
    Device* pDevice = FindPlugged(strPath);
    if (pDevice == nullptr) {
        return false;
    }
    pDevice->bPlugged = false;
    pDevice->pPeer = nullptr;
    // Copied before DropIfUnused, which frees the device when no handle is open on it.
    HidDeviceEntry entry = pDevice->entry;
    DropIfUnused(pDevice);
    Notify(entry, false);
    return true;
}

bool CSimHidBus::IsPlugged(const std::string& strPath) const {
    std::lock_guard lock(m_mutex);
    return FindPlugged(strPath) != nullptr;
}

void CSimHidBus::SetOpenRefused(const std::string& strPath, bool bRefused, int nErrno,
                                int nHolderPid) {
    std::lock_guard lock(m_mutex);
    // Dropping the old refusal first leaves at most one per path, so a repeated call replaces the
    // errno and process ID.
    std::erase_if(m_refusals, [&](const Refusal& refusal) { return refusal.strPath == strPath; });
    if (bRefused) {
        m_refusals.push_back(Refusal{strPath, nErrno, nHolderPid});
    }
}

void CSimHidBus::SetChangeListener(ChangeListener fnListener) {
    std::lock_guard lock(m_mutex);
    m_fnListener = std::move(fnListener);
}

int CSimHidBus::OpenHandleCount() const {
    std::lock_guard lock(m_mutex);
    return static_cast<int>(m_handles.size());
}

int CSimHidBus::OpenHandleCount(const std::string& strPath) const {
    std::lock_guard lock(m_mutex);
    // Handles on unplugged devices count too: one dead handle from before a replug and one on the
    // new device make 2 for the path.
    return static_cast<int>(std::count_if(m_handles.begin(), m_handles.end(), [&](const auto& h) {
        return h->pDevice->entry.strPath == strPath;
    }));
}

int CSimHidBus::OpenCount(const std::string& strPath) const {
    std::lock_guard lock(m_mutex);
    const auto it = std::find_if(m_openCounts.begin(), m_openCounts.end(),
                                 [&](const OpenTally& tally) { return tally.strPath == strPath; });
    return it == m_openCounts.end() ? 0 : it->nCount;
}

std::vector<HidDeviceEntry> CSimHidBus::Enumerate() {
    std::lock_guard lock(m_mutex);
    std::vector<HidDeviceEntry> entries;
    for (const auto& device : m_devices) {
        if (device->bPlugged) {
            entries.push_back(device->entry);
        }
    }
    return entries;
}

IHidBackend::Handle CSimHidBus::Open(const std::string& strPath) {
    std::lock_guard lock(m_mutex);
    // Refusals come before the device lookup, so a refused path fails with its set errno even when
    // nothing is plugged there.
    for (const Refusal& refusal : m_refusals) {
        if (refusal.strPath == strPath) {
            errno = refusal.nErrno;
            return nullptr;
        }
    }
    Device* pDevice = FindPlugged(strPath);
    if (pDevice == nullptr) {
        errno = ENOENT;
        return nullptr;
    }
    // Held for exclusive use, as the production back-end holds a node.
    if (IsHeld(pDevice)) {
        errno = EBUSY;
        return nullptr;
    }
    auto handle = std::make_unique<OpenHandle>();
    handle->pDevice = pDevice;
    // The address serves as the handle. It survives growth of the list, which moves the
    // unique_ptrs and not the objects they own.
    Handle h = handle.get();
    m_handles.push_back(std::move(handle));
    auto it = std::find_if(m_openCounts.begin(), m_openCounts.end(),
                           [&](const OpenTally& tally) { return tally.strPath == strPath; });
    if (it == m_openCounts.end()) {
        m_openCounts.push_back(OpenTally{strPath, 1});
    } else {
        ++it->nCount;
    }
    return h;
}

int CSimHidBus::HolderPid(const std::string& strPath) {
    std::lock_guard lock(m_mutex);
    for (const Refusal& refusal : m_refusals) {
        // Only an EBUSY refusal names a holder; with any other errno the search goes on to the
        // bus's own handles.
        if (refusal.strPath == strPath && refusal.nErrno == EBUSY) {
            return refusal.nHolderPid;
        }
    }
    const Device* pDevice = FindPlugged(strPath);
    return pDevice != nullptr && IsHeld(pDevice) ? static_cast<int>(::getpid()) : 0;
}

bool CSimHidBus::IsHeld(const Device* pDevice) const {
    return std::any_of(m_handles.begin(), m_handles.end(),
                       [pDevice](const auto& handle) { return handle->pDevice == pDevice; });
}

bool CSimHidBus::GetAttributes(Handle h, std::uint16_t& nVendorId, std::uint16_t& nProductId) {
    std::lock_guard lock(m_mutex);
    const Device* pDevice = LiveDevice(h);
    if (pDevice == nullptr) {
        return false;
    }
    nVendorId = pDevice->entry.nVendorId;
    nProductId = pDevice->entry.nProductId;
    return true;
}

bool CSimHidBus::PeerOf(Handle h, ISimHidPeer*& pPeer, IClock*& pClock) const {
    std::lock_guard lock(m_mutex);
    const Device* pDevice = LiveDevice(h);
    if (pDevice == nullptr) {
        return false;
    }
    pPeer = pDevice->pPeer;
    pClock = pDevice->pClock;
    return true;
}

int CSimHidBus::WriteReport(Handle h, const std::uint8_t* pData, std::size_t nCount,
                            int /*nTimeoutMs*/) {
    ISimHidPeer* pPeer = nullptr;
    IClock* pClock = nullptr;
    if (pData == nullptr || nCount == 0 || !PeerOf(h, pPeer, pClock)) {
        return 0;
    }
    pPeer->OnOutputReport(pData, nCount);
    // Reports the full count even when the peer unplugged the device during the callback, as the
    // report had already been delivered.
    return static_cast<int>(nCount);
}

int CSimHidBus::ReadReport(Handle h, std::uint8_t* pBuffer, std::size_t nCount, int nTimeoutMs) {
    ISimHidPeer* pPeer = nullptr;
    IClock* pClock = nullptr;
    if (pBuffer == nullptr || nCount == 0 || !PeerOf(h, pPeer, pClock)) {
        return 0;
    }
    IClock& clock = *pClock;
    // With the clock at 1000 and a limit of 50 the deadline is 1050. A report due at 1020 means a
    // sleep of 20 and another pass; one due at 1080, or none pending (-1), means a sleep of 50 and
    // a return of 0.
    const std::int64_t nDeadline = clock.NowMs() + std::max(nTimeoutMs, 0);
    std::uint8_t report[kSimHidReportSize];
    for (;;) {
        // Looked up again on every pass: the peer may have unplugged the device meanwhile.
        if (!PeerOf(h, pPeer, pClock)) {
            return 0;
        }
        // Cleared on every pass, so bytes the peer leaves unset reach the caller as zeros.
        std::memset(report, 0, sizeof report);
        if (pPeer->TakeInputReport(report, sizeof report)) {
            const std::size_t nCopied = std::min(nCount, sizeof report);
            std::memcpy(pBuffer, report, nCopied);
            return static_cast<int>(nCopied);
        }
        // TakeInputReport may have unplugged the device, and its peer must not be asked for a due
        // time after that.
        if (!PeerOf(h, pPeer, pClock)) {
            return 0;
        }
        const std::int64_t nNow = clock.NowMs();
        const std::int64_t nDue = pPeer->NextInputDueMs();
        if (nDue < 0 || nDue > nDeadline || nNow >= nDeadline) {
            clock.Sleep(static_cast<int>(std::max<std::int64_t>(nDeadline - nNow, 0)));
            return 0;
        }
        // A peer that calls a report due now but holds it back still lets time run, one
        // millisecond at a time, so the read always ends by its limit.
        clock.Sleep(static_cast<int>(std::max<std::int64_t>(nDue - nNow, 1)));
    }
}

void CSimHidBus::Close(Handle h) {
    std::lock_guard lock(m_mutex);
    const auto it = std::find_if(m_handles.begin(), m_handles.end(),
                                 [h](const auto& handle) { return handle.get() == h; });
    if (it == m_handles.end()) {
        return;
    }
    Device* pDevice = (*it)->pDevice;
    // The handle has to leave the list before DropIfUnused runs, or IsHeld would still find it and
    // the unplugged device would never be freed. The device pointer is read beforehand for the
    // same reason.
    m_handles.erase(it);
    DropIfUnused(pDevice);
}

// An unplugged device stays only as long as a handle still points at it.
void CSimHidBus::DropIfUnused(Device* pDevice) {
    if (!pDevice->bPlugged && !IsHeld(pDevice)) {
        std::erase_if(m_devices, [pDevice](const auto& device) { return device.get() == pDevice; });
    }
}

CSimHidBus::Device* CSimHidBus::FindPlugged(const std::string& strPath) const {
    for (const auto& device : m_devices) {
        if (device->bPlugged && device->entry.strPath == strPath) {
            return device.get();
        }
    }
    return nullptr;
}

// Compares h with the listed addresses and never dereferences it, so null, unknown and closed
// handles give null, as does a handle whose device is unplugged.
CSimHidBus::Device* CSimHidBus::LiveDevice(Handle h) const {
    if (h == nullptr) {
        return nullptr;
    }
    for (const auto& handle : m_handles) {
        if (handle.get() == h) {
            return handle->pDevice->bPlugged ? handle->pDevice : nullptr;
        }
    }
    return nullptr;
}

// Runs with the bus lock held: the listener may call back into the bus on the same thread, while
// other threads wait until it returns.
void CSimHidBus::Notify(const HidDeviceEntry& entry, bool bArrived) {
    if (m_fnListener) {
        m_fnListener(entry, bArrived);
    }
}
