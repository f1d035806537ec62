// SPDX-License-Identifier: MIT
// What a download would do, file by file and step by step, as the plan of a run reports it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/base/ReaderInfo.h"
#include "core/base/ReaderStatus.h"
#include "core/engine/rules/DownloadPlan.h"

// The time of a step (or of several): what the run takes with the reader's expected times, and
// the longest it may take when the reader confirms only at the last moment.
struct StepTime {
    int nExpectedMs = 0;
    int nLongestMs = 0;
    int nWaitSeconds = 0;  // the step's timed wait, 0 for none
};

struct PlannedStep {
    DownloadStep step = STEP_NONE;
    StepTime time;
};

struct PlannedFile {
    std::string strName;  // as the run names it (an order-file line inside a package)
    // What follows the transfer: "install", "reboot", "reformat", "factory defaults".
    std::vector<std::string> actions;
    long long nBytes = 0;
    long long nBlocks = 0;
    int nBatchCommands = 0;
    std::vector<PlannedStep> steps;
    StepTime time;  // all steps
    // Refused: the code and message the run would end with; 0 when the file goes.
    int nCode = RS_OK;
    std::string strMessage;
    bool bFailsChecks = false;  // refused by the file checks, before anything is sent
    bool bSent = true;          // false: nothing of it reaches the reader (see strNote)
    std::string strNote;
};

// A command as it would reach the reader, and when (from the start of the run).
struct PlannedCommand {
    std::uint8_t nCommand = 0;
    std::vector<std::uint8_t> payload;
    std::int64_t nAtMs = 0;

    bool operator==(const PlannedCommand&) const = default;
};

struct PlanReport {
    ReaderInfo identity;  // the identity the checks used
    bool bPackage = false;
    std::string strModelFolder;  // package: "vt2" or "vt3"
    bool bOrderFile = false;     // package: sent in the order of "order.txt"
    std::string strRadioChip;    // radio package: the chip's reply ("BC2"), or why none
    std::vector<PlannedFile> files;
    int nConnectMs = 0;  // the run's opening and identity query (and the radio chip query)
    StepTime total;      // the opening and every file the run sends, pauses included
    // The code the run would end with (0: it succeeds) and its message.
    int nCode = RS_OK;
    std::string strMessage;
    // Every command the reader would take during the run, its opening included.
    std::vector<PlannedCommand> commands;
};
