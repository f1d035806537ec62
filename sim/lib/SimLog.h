// SPDX-License-Identifier: MIT
// One readable line per command the simulated reader received, e.g. "I (packet)",
// "2 data 240 bytes", "5 end "logo.img" 1234 bytes".
#pragma once

#include <string>

#include "sim/lib/SimRecords.h"

// pFile: the file an end command completed, or null.
std::string DescribeCommand(const SimCommandRecord& command, const SimFileRecord* pFile);
