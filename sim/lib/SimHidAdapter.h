// SPDX-License-Identifier: MIT
// Puts a simulated reader on the simulated HID bus. Output reports: a command starts at the
// first data byte of a report and its length comes from its own header (raw: byte 1 + 2;
// packet: lead-in, byte 5 + 9); it may go on over further reports, and whatever follows its end
// in a report is a stale tail and ignored. Replies: cut into 64-byte input reports (report ID
// 0), each chunk starting a report of its own, the last report's tail zeros or stale bytes.
// A reboot or an unplug takes the device off the bus.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>

#include "core/transport/simhid/SimHidBus.h"
#include "core/transport/simhid/SimHidPeer.h"
#include "sim/lib/SimReader.h"

class CSimHidAdapter final : public ISimHidPeer {
public:
    static constexpr const char* kDefaultPath = "sim-reader";

    explicit CSimHidAdapter(CSimReader& reader);
    ~CSimHidAdapter() override;
    CSimHidAdapter(const CSimHidAdapter&) = delete;
    CSimHidAdapter& operator=(const CSimHidAdapter&) = delete;

    // Plugs the reader into the bus under this path and USB identity (the reader's build
    // constants by default).
    void PlugInto(CSimHidBus& bus, std::string strPath = kDefaultPath,
                  std::uint16_t nVendorId = PELLORIN_USB_VENDOR_ID,
                  std::uint16_t nProductId = PELLORIN_USB_PRODUCT_ID);
    // Where the device says it sits on USB and its serial string (both empty by default); they
    // hold for this and every later plug.
    void SetUsbLocation(std::string strPortPath, std::string strSerial);
    // The path of the next plug after a reboot, as a real reader comes back under a new node.
    void SetPathAfterReboot(std::string strPath);
    std::string Path() const;
    // Takes the reader off the bus (for good, until PlugInto or Service plugs it back).
    void UnplugFromBus();
    bool IsPlugged() const;

    // A reboot unplugs the device; with replug-at-once (the default) it is plugged back at once
    // (old handles stay dead; the reader stays silent until its reboot is over). Without it,
    // Service() plugs it back once the reboot is over.
    void SetReplugAtOnce(bool bAtOnce);
    // Brings the bus up to date with the reader: unplugs after a reboot or an unplug it has not
    // seen yet, plugs back in a reader that answers again.
    void Service();

    // The unused tail of a reply's last report repeats the previous report's bytes instead of
    // zeros.
    void SetStaleTail(bool bStale);

    // ISimHidPeer.
    void OnOutputReport(const std::uint8_t* pReport, std::size_t nCount) override;
    bool TakeInputReport(std::uint8_t* pReport, std::size_t nCount) override;
    std::int64_t NextInputDueMs() const override;

private:
    using Report = std::array<std::uint8_t, 65>;
    struct Pending {
        Report report;
        std::int64_t nDueMs;
    };

    void QueueChunk(const SimChunk& chunk);
    void SyncPlug();
    void PlugNow();

    CSimReader& m_reader;
    mutable std::recursive_mutex m_mutex;
    CSimHidBus* m_pBus = nullptr;
    std::string m_strPath;
    std::string m_strPortPath;
    std::string m_strSerial;
    std::string m_strPathAfterReboot;
    std::uint16_t m_nVendorId = 0;
    std::uint16_t m_nProductId = 0;
    bool m_bWanted = false;  // plugged in by PlugInto, not taken off by UnplugFromBus
    bool m_bPlugged = false;
    bool m_bReplugAtOnce = true;
    bool m_bStaleTail = false;
    int m_nSeenReboots = 0;
    std::size_t m_nCommandLeft = 0;  // bytes of the current command still to come
    std::deque<Pending> m_input;
    Report m_lastReport{};
};
