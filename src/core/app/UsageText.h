// SPDX-License-Identifier: MIT
// The fixed English help for the command line, shown when the options are not a valid set.
#pragma once

#include <string>
#include <string_view>

inline constexpr std::string_view kUsageCaption = "File Download Command Line Help";

// Twelve lines, each ending with CR LF (the first is empty), for the message box.
std::string_view UsageText();
// The same lines ending with a plain line feed, for a terminal.
std::string UsageTextForTerminal();
