// SPDX-License-Identifier: MIT
#include "sim/lib/SimHidAdapter.h"

#include <algorithm>
#include <cstring>

#include "sim/lib/SimCommandParser.h"

namespace {
// Connects a simulated reader to the HID bus by translating between fixed-size reports and the
// reader's byte stream. OnOutputReport strips report ID and padding and feeds the command bytes to
// the reader; TakeInputReport cuts the reader's due chunks into reports and hands them out one by
// one. Both end in SyncPlug, as does Service, which plugs or unplugs the device to follow the
// reader's presence and reboots. m_mutex guards the shared state, and the private helpers expect
// it to be held already.
constexpr std::size_t kDataPerReport = 64;
}

CSimHidAdapter::CSimHidAdapter(CSimReader& reader)
    : m_reader(reader), m_nSeenReboots(reader.RebootCount()) {}

CSimHidAdapter::~CSimHidAdapter() {
    UnplugFromBus();
}

void CSimHidAdapter::PlugInto(CSimHidBus& bus, std::string strPath, std::uint16_t nVendorId,
                              std::uint16_t nProductId) {
    std::lock_guard lock(m_mutex);
    // The old entry has to go before m_strPath is overwritten, since the bus is told to unplug by
    // path.
    if (m_bPlugged && m_pBus != nullptr) {
        m_pBus->Unplug(m_strPath);
    }
    m_pBus = &bus;
    m_strPath = std::move(strPath);
    m_nVendorId = nVendorId;
    m_nProductId = nProductId;
    m_bWanted = true;
    m_bPlugged = true;
    m_nCommandLeft = 0;
    m_input.clear();
    // Reboots from before the plug-in are taken as seen, so SyncPlug does not act on them.
    m_nSeenReboots = m_reader.RebootCount();
    PlugNow();
}

void CSimHidAdapter::SetUsbLocation(std::string strPortPath, std::string strSerial) {
    std::lock_guard lock(m_mutex);
    m_strPortPath = std::move(strPortPath);
    m_strSerial = std::move(strSerial);
}

void CSimHidAdapter::SetPathAfterReboot(std::string strPath) {
    std::lock_guard lock(m_mutex);
    m_strPathAfterReboot = std::move(strPath);
}

std::string CSimHidAdapter::Path() const {
    std::lock_guard lock(m_mutex);
    return m_strPath;
}

void CSimHidAdapter::PlugNow() {
    const HidDeviceEntry entry{.nVendorId = m_nVendorId,
                               .nProductId = m_nProductId,
                               .strPath = m_strPath,
                               .strPortPath = m_strPortPath,
                               .strSerial = m_strSerial};
    m_pBus->Plug(entry, this, &m_reader.Clock());
}

void CSimHidAdapter::UnplugFromBus() {
    std::lock_guard lock(m_mutex);
    // Without this the next SyncPlug would plug the device in again as soon as the reader is
    // present.
    m_bWanted = false;
    if (m_bPlugged && m_pBus != nullptr) {
        m_bPlugged = false;
        m_pBus->Unplug(m_strPath);
    }
}

bool CSimHidAdapter::IsPlugged() const {
    std::lock_guard lock(m_mutex);
    return m_bPlugged;
}

void CSimHidAdapter::SetReplugAtOnce(bool bAtOnce) {
    std::lock_guard lock(m_mutex);
    m_bReplugAtOnce = bAtOnce;
}

void CSimHidAdapter::SetStaleTail(bool bStale) {
    std::lock_guard lock(m_mutex);
    m_bStaleTail = bStale;
}

void CSimHidAdapter::Service() {
    std::lock_guard lock(m_mutex);
    SyncPlug();
}

void CSimHidAdapter::SyncPlug() {
    if (m_pBus == nullptr || !m_bWanted) {
        return;
    }
    const SimPresence presence = m_reader.Presence();
    const int nReboots = m_reader.RebootCount();
    // A reboot takes the device off the bus once the last reports before it are out. One that
    // is already over when the adapter first hears of it (nobody used the device meanwhile)
    // leaves the device where it is.
    if (nReboots != m_nSeenReboots && m_input.empty()) {
        m_nSeenReboots = nReboots;
        m_nCommandLeft = 0;
        if (m_bPlugged && presence != SimPresence::Present) {
            m_bPlugged = false;
            m_pBus->Unplug(m_strPath);
        }
    }
    if (presence == SimPresence::Unplugged) {
        // Unlike a reboot, pulling the plug does not wait for queued reports; they are lost.
        m_input.clear();
        m_nCommandLeft = 0;
        if (m_bPlugged) {
            m_bPlugged = false;
            m_pBus->Unplug(m_strPath);
        }
        return;
    }
    if (!m_bPlugged && nReboots == m_nSeenReboots) {
        // With m_bReplugAtOnce the device may return while the reader is still rebooting, provided
        // RebootEndMs is not negative.
        const bool bBack =
            presence == SimPresence::Present || (m_bReplugAtOnce && m_reader.RebootEndMs() >= 0);
        if (bBack) {
            m_bPlugged = true;
            if (!m_strPathAfterReboot.empty()) {
                // The new path serves for one return to the bus; after that the device keeps it
                // until another is set.
                m_strPath = std::move(m_strPathAfterReboot);
                m_strPathAfterReboot.clear();
            }
            PlugNow();
        }
    }
}

void CSimHidAdapter::OnOutputReport(const std::uint8_t* pReport, std::size_t nCount) {
    std::lock_guard lock(m_mutex);
    // A report needs its ID byte and at least one data byte.
    if (nCount < 2) {
        return;
    }
    const std::uint8_t* pData = pReport + 1;
    const std::size_t nData = std::min(nCount - 1, kDataPerReport);
    std::size_t nTake = 0;
    // A command can span reports: a raw one with length byte 100 is 102 bytes long, so the first
    // report gives 64 and leaves 38, and the next gives 38 while its other 26 bytes are ignored.
    // If the header is incomplete within the report, the length is 0 and nothing is taken from it.
    if (m_nCommandLeft > 0) {
        nTake = std::min(m_nCommandLeft, nData);
        m_nCommandLeft -= nTake;
    } else {
        const std::size_t nLength = SimCommandLength(pData, nData);
        nTake = std::min(nLength, nData);
        m_nCommandLeft = nLength - nTake;
    }
    // The rest of the report after the command is the stale tail.
    m_reader.Feed(pData, nTake, kSimHidChannel);
    SyncPlug();
}

void CSimHidAdapter::QueueChunk(const SimChunk& chunk) {
    const std::vector<std::uint8_t>& bytes = chunk.m_bytes;
    // A chunk of 150 bytes becomes reports of 64, 64 and 22 bytes, all with the chunk's due time.
    for (std::size_t nAt = 0; nAt < bytes.size(); nAt += kDataPerReport) {
        const std::size_t nPiece = std::min(kDataPerReport, bytes.size() - nAt);
        Report report{};
        if (m_bStaleTail) {
            // Starting from the previous report leaves its bytes behind a short piece: in the
            // 22-byte report above, the remaining 42 data bytes repeat those of the second report.
            report = m_lastReport;
        } else {
            report.fill(0);
        }
        report[0] = 0;
        std::memcpy(report.data() + 1, bytes.data() + nAt, nPiece);
        m_lastReport = report;
        m_input.push_back({report, chunk.m_nDueMs});
    }
}

bool CSimHidAdapter::TakeInputReport(std::uint8_t* pReport, std::size_t nCount) {
    std::lock_guard lock(m_mutex);
    // One chunk at a time: taking the chunk that ends in a reboot starts it, and the device
    // leaves the bus only after its reports are out.
    while (m_input.empty()) {
        std::optional<SimChunk> chunk = m_reader.TakeDue(kSimHidChannel);
        if (!chunk) {
            break;
        }
        QueueChunk(*chunk);
    }
    bool bTaken = false;
    const std::int64_t nNowMs = m_reader.Clock().NowMs();
    // Only the front report is looked at, so order is kept and one that is not yet due holds back
    // those behind it.
    if (!m_input.empty() && m_input.front().nDueMs <= nNowMs) {
        std::memcpy(pReport, m_input.front().report.data(),
                    std::min(nCount, m_input.front().report.size()));
        m_input.pop_front();
        bTaken = true;
    }
    // Runs after the pop, because taking the last report may be what lets a pending reboot unplug
    // the device.
    SyncPlug();
    return bTaken;
}

std::int64_t CSimHidAdapter::NextInputDueMs() const {
    std::lock_guard lock(m_mutex);
    // Queued reports come first: their chunk has already been taken from the reader.
    if (!m_input.empty()) {
        return m_input.front().nDueMs;
    }
    return m_reader.NextDueMs(kSimHidChannel);
}
