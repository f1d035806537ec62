// SPDX-License-Identifier: MIT
// --station-report [--journal PATH] [--json]: the totals of a station's journal (runs done,
// failed and cancelled, readers done, per package) and the list of its records.
#pragma once

#include "cli/options/TerminalCommand.h"

int RunStationReport(const TerminalCommand& command);
