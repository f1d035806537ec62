// SPDX-License-Identifier: MIT
// What a run with several readers shows of each: one row per reader while its job runs, its
// outcome at the end, and the sink that the rows travel to (the terminal board, JSON lines).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "devices/ReaderDevice.h"

struct ReaderRow {
    ReaderDevice device;
    std::int64_t nReaderId = 0;  // the reader's serial number once its identity is known
    std::string strFile;         // the file being sent
    std::string strPhase;        // the phase text ("Installing..."), empty between steps
    // The name of the latest phase ("sending", "installing": see PhaseEvent), empty before
    // the first.
    std::string strStage;
    int nCurrent = 0;  // percent of the current step
    int nOverall = 0;  // percent of the whole run
    bool bDone = false;
    int nCode = 0;            // the status code once done
    std::string strMessage;   // the result once done: the outcome text, or the failure message
    std::string strEndState;  // once done, what the board shows in place of done or failed
};

// What changed in a row; the sink gets the whole row with it.
// Stage: the phase's name changed.
enum class ReaderEvent { Identified, Phase, Stage, Progress, FileDone, Finished };

class IReaderEvents {
public:
    virtual ~IReaderEvents() = default;
    // Called from the reader's own job thread; rows of different readers arrive concurrently.
    virtual void OnReaderEvent(std::size_t nIndex, ReaderEvent event, const ReaderRow& row) = 0;
};
