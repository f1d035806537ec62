// SPDX-License-Identifier: MIT
// The order readers are listed, chosen and summed up in: by USB port path with its numbers
// compared as numbers ("1-1.2" before "1-1.10"), then by node, so a hub's readers keep their
// places from run to run.
#pragma once

#include <string_view>
#include <vector>

#include "devices/ReaderDevice.h"

// True when port path a comes before b.
bool PortPathLess(std::string_view a, std::string_view b);
void SortByPortPath(std::vector<ReaderDevice>& devices);
