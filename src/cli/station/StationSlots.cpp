// SPDX-License-Identifier: MIT
#include "cli/station/StationSlots.h"

#include <algorithm>

// Clearing bLeftDuringRun means only a departure during this run can earn a retry. A retry adds to
// nRetries; a fresh plug-in sets it back to 0.
void CStationSlots::Start(StationSlot& slot, bool bRetry) {
    slot.eState = SlotState::Running;
    slot.bLeftDuringRun = false;
    slot.nRetries = bRetry ? slot.nRetries + 1 : 0;
}

// A running slot keeps its state and only notes the departure, which JobEnded reads when the job
// fails. A finished slot turns Free and gives up its row.
void CStationSlots::Leave(StationSlot& slot, bool& bRowsChanged) {
    slot.bPresent = false;
    if (slot.eState == SlotState::Running) {
        slot.bLeftDuringRun = true;
    } else if (slot.eState == SlotState::Done || slot.eState == SlotState::Failed) {
        slot.eState = SlotState::Free;
        bRowsChanged = true;
    }
}

std::vector<std::size_t> CStationSlots::Update(
    const std::vector<std::pair<std::string, ReaderDevice>>& present,
    const std::vector<std::string>& left, bool& bRowsChanged) {
    bRowsChanged = false;
    // Departures go first: a key in both lists was unplugged and plugged in again since the last
    // update. A Done slot then passes through Free to a new run; in the other order it would still
    // count as present and be skipped.
    for (StationSlot& slot : m_slots) {
        if (slot.bPresent && std::find(left.begin(), left.end(), slot.strKey) != left.end()) {
            Leave(slot, bRowsChanged);
        }
    }
    std::vector<std::size_t> toStart;
    std::vector<bool> seen(m_slots.size(), false);
    for (const auto& [strKey, device] : present) {
        auto it = std::find_if(m_slots.begin(), m_slots.end(),
                               [&](const StationSlot& slot) { return slot.strKey == strKey; });
        if (it == m_slots.end()) {
            m_slots.push_back(StationSlot{strKey, device});
            seen.push_back(false);
            // push_back may reallocate the slots, which invalidates the iterator.
            it = m_slots.end() - 1;
        }
        const std::size_t nSlot = static_cast<std::size_t>(it - m_slots.begin());
        seen[nSlot] = true;
        StationSlot& slot = *it;
        if (slot.bPresent) {
            continue;
        }
        slot.bPresent = true;
        // While a job runs its reader's node may change (a reboot): the job finds it again.
        if (slot.eState == SlotState::Running) {
            continue;
        }
        // Read before Start overwrites the state.
        const bool bRetry = slot.eState == SlotState::RetryPending;
        slot.device = device;
        Start(slot, bRetry);
        toStart.push_back(nSlot);
        bRowsChanged = true;
    }
    // Catches readers missing from present that left did not name.
    for (std::size_t i = 0; i < m_slots.size(); ++i) {
        StationSlot& slot = m_slots[i];
        if (!seen[i] && slot.bPresent) {
            Leave(slot, bRowsChanged);
        }
    }
    return toStart;
}

bool CStationSlots::JobEnded(std::size_t nSlot, bool bOk) {
    StationSlot& slot = m_slots.at(nSlot);
    if (bOk) {
        // A reader unplugged just as it finished has no row to wait on.
        slot.eState = slot.bPresent ? SlotState::Done : SlotState::Free;
        return false;
    }
    // With kMaxRetries at 1, a first failure after a departure gets past this (0 >= 1 is false); a
    // second one ends here (1 >= 1).
    if (!slot.bLeftDuringRun || slot.nRetries >= kMaxRetries) {
        slot.eState = SlotState::Failed;
        return false;
    }
    slot.eState = SlotState::RetryPending;
    // Still unplugged: Update starts the job once the key shows up again.
    if (!slot.bPresent) {
        return false;
    }
    Start(slot, true);
    return true;
}

std::size_t CStationSlots::Running() const {
    return static_cast<std::size_t>(
        std::count_if(m_slots.begin(), m_slots.end(),
                      [](const StationSlot& slot) { return slot.eState == SlotState::Running; }));
}
