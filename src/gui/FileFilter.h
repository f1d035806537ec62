// SPDX-License-Identifier: MIT
// The file dialog's filter text (string 60: description and pattern list pairs, separated by
// vertical bars, ending in two bars) in the form a Qt file dialog takes.
#pragma once

#include <QStringList>
#include <string_view>

// One entry per pair: the description without its own parenthesised pattern list, then the
// patterns in parentheses, separated by spaces. "*.*" becomes "*", which means every file here
// as it does in the filter's notation (a name without a dot matches too).
QStringList QtFileFilters(std::string_view filter);
