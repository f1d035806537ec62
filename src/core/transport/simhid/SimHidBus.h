// SPDX-License-Identifier: MIT
// A simulated HID bus: the IHidBackend that tests and the in-process simulated reader use in
// place of hidapi. It holds plugged devices, each served by an ISimHidPeer, and runs every time
// limit on its IClock, so a read that waits for a report simply moves a virtual clock forward.
//
// Safe to use from several threads (one reader link each, say): the bus's lock guards its lists
// of devices and handles; reads and writes call into a peer and sleep on the clock without it,
// so a peer may take its own lock and plug and unplug devices (itself too) from inside its
// callbacks. The bus re-checks the device after every call into a peer.
//
// One handle at a time per device, as the production back-end locks a node for exclusive use:
// a second Open of a device that is open fails with EBUSY until that handle is closed, and
// HolderPid then names this process.
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/base/Clock.h"
#include "core/transport/HidBackend.h"
#include "core/transport/simhid/SimHidPeer.h"

// Size of every report on the bus: report ID and 64 data bytes.
inline constexpr std::size_t kSimHidReportSize = 65;

class CSimHidBus final : public IHidBackend {
public:
    // Told of every plug (bArrived true) and unplug (false), after the bus has changed.
    using ChangeListener = std::function<void(const HidDeviceEntry& entry, bool bArrived)>;

    explicit CSimHidBus(IClock& clock);
    ~CSimHidBus() override;
    CSimHidBus(const CSimHidBus&) = delete;
    CSimHidBus& operator=(const CSimHidBus&) = delete;

    // Adds a present device at the end of the enumeration order. The peer is not owned and must
    // stay alive while the device is plugged and while a read or write on it may still run. A path
    // that is already plugged is unplugged first.
    void Plug(std::uint16_t nVendorId, std::uint16_t nProductId, const std::string& strPath,
              ISimHidPeer* pPeer);
    // The same with a port path and serial string, and the clock that the device's reads run
    // on (the bus clock when null), so that readers on their own virtual clocks can share a bus.
    void Plug(const HidDeviceEntry& entry, ISimHidPeer* pPeer, IClock* pClock = nullptr);
    // Removes the device: it leaves the enumeration and its open handles fail from then on (they
    // still have to be closed). Plugging the same path again makes a new device; old handles
    // stay dead. False when no such device is plugged.
    bool Unplug(const std::string& strPath);
    bool IsPlugged(const std::string& strPath) const;

    // Makes Open of this path fail with the given errno (EACCES: no permission) until cleared
    // with bRefused false. Survives unplug and plug of the path. EBUSY with a process ID stands
    // for a device that another process holds: HolderPid names that process.
    void SetOpenRefused(const std::string& strPath, bool bRefused, int nErrno = EACCES,
                        int nHolderPid = 0);

    void SetChangeListener(ChangeListener fnListener);

    // Observations for tests: handles not yet closed (all devices, or one path), and how often
    // a path has been opened successfully.
    int OpenHandleCount() const;
    int OpenHandleCount(const std::string& strPath) const;
    int OpenCount(const std::string& strPath) const;

    IClock& Clock() { return m_clock; }

    // IHidBackend.
    std::vector<HidDeviceEntry> Enumerate() override;
    Handle Open(const std::string& strPath) override;
    int HolderPid(const std::string& strPath) override;
    bool GetAttributes(Handle h, std::uint16_t& nVendorId, std::uint16_t& nProductId) override;
    // Hands the report to the peer at once; nCount on success, 0 on a dead or unknown handle.
    int WriteReport(Handle h, const std::uint8_t* pData, std::size_t nCount,
                    int nTimeoutMs) override;
    // Takes the peer's report if one is due now. Otherwise, when the peer's next report falls
    // within the limit, advances the clock to it and tries again; else advances the clock by
    // the rest of the limit and returns 0. Copies at most nCount of the 65 bytes. A limit of 0
    // or less only looks once.
    int ReadReport(Handle h, std::uint8_t* pBuffer, std::size_t nCount, int nTimeoutMs) override;
    void Close(Handle h) override;

private:
    struct Device;
    struct OpenHandle;

    Device* FindPlugged(const std::string& strPath) const;
    // A handle is open on the device.
    bool IsHeld(const Device* pDevice) const;
    Device* LiveDevice(Handle h) const;
    // The peer and clock of a live handle, looked up under the lock.
    bool PeerOf(Handle h, ISimHidPeer*& pPeer, IClock*& pClock) const;
    void DropIfUnused(Device* pDevice);
    void Notify(const HidDeviceEntry& entry, bool bArrived);

    IClock& m_clock;
    mutable std::recursive_mutex m_mutex;
    std::vector<std::unique_ptr<Device>> m_devices;  // plugged and unplugged, for live handles
    std::vector<std::unique_ptr<OpenHandle>> m_handles;
    struct Refusal {
        std::string strPath;
        int nErrno;
        int nHolderPid;
    };
    std::vector<Refusal> m_refusals;
    struct OpenTally {
        std::string strPath;
        int nCount;
    };
    std::vector<OpenTally> m_openCounts;
    ChangeListener m_fnListener;
};
