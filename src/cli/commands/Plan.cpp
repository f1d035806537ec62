// SPDX-License-Identifier: MIT
#include "cli/commands/Plan.h"

#include "cli/run/OneReaderRun.h"
#include "core/transport/hidapi/HidapiBackend.h"

// Plans through the one-reader run, handing it PlanOneReader and no named reader (nullptr).
int RunPlan(const TerminalCommand& command) {
    CHidapiBackend hidBackend;
    return RunOneReader(command, hidBackend, nullptr, PlanOneReader);
}
