// SPDX-License-Identifier: MIT
// The station's slots: one per place a reader is plugged into (its USB port path, or the node
// named on the command line), and what each arrival and departure means for it. A reader that
// arrives at a free slot gets a job; one that leaves while its job runs is left to the job
// (a reader rebooting as part of its own run comes back to it); a job that failed because its
// reader left is started once more when the reader is back. A finished slot keeps its row
// until its reader is unplugged.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "devices/ReaderDevice.h"

enum class SlotState {
    Free,         // no reader, no row
    Running,      // a job runs
    Done,         // done (or already done): waits to be unplugged
    Failed,       // failed: keeps its row until the reader is unplugged or plugged again
    RetryPending  // failed after its reader left: the job starts again when it is back
};

struct StationSlot {
    std::string strKey;
    ReaderDevice device;
    SlotState eState = SlotState::Free;
    bool bPresent = false;
    bool bLeftDuringRun = false;
    int nRetries = 0;  // jobs started again since the reader was plugged in
};

class CStationSlots {
public:
    static constexpr int kMaxRetries = 1;

    // The readers attached now, each with its slot key, and the keys of those that went away
    // since the last update (some may be back already). Returns the slots whose job is to start
    // (their state is already Running); bRowsChanged tells that a row came or went.
    std::vector<std::size_t> Update(
        const std::vector<std::pair<std::string, ReaderDevice>>& present,
        const std::vector<std::string>& left, bool& bRowsChanged);

    // The job of a slot ended; bOk: done (or already done). True when it is to start again at
    // once (its reader left during the run and is back already).
    bool JobEnded(std::size_t nSlot, bool bOk);

    const std::vector<StationSlot>& Slots() const { return m_slots; }
    std::size_t Running() const;

private:
    void Start(StationSlot& slot, bool bRetry);
    void Leave(StationSlot& slot, bool& bRowsChanged);

    std::vector<StationSlot> m_slots;  // never shrinks: a slot's index names its row
};
