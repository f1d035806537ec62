// SPDX-License-Identifier: MIT
// The lines of the many-reader board on a terminal of a given size. Every line takes at most
// columns - 1 columns, so the terminal never wraps one, and the board takes at most rows - 1
// lines, so that drawing it never scrolls the screen. When one row per reader does not fit, the
// board turns compact: a line of counts and the overall percent, then the readers that are busy
// or failed, the newest change first, as many as fit.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cli/multi/ReaderRow.h"

// How a reader is named in lines and tables: its node, with its port path when it has one.
std::string ReaderLabel(const ReaderDevice& device);
// A reader ID as shown: "-" while it is not known (0).
std::string ReaderIdText(std::int64_t nId);

struct BoardFrame {
    int nColumns = 0;  // the terminal's width; 0 when unknown
    int nRows = 0;     // its height; 0 when unknown (every row is drawn)
    // The caller's lines above the column header, counted in the height.
    std::vector<std::string> headerLines;
};

// The board's lines. nChanges[i] orders the last change of row i (larger: newer).
std::vector<std::string> BoardLines(const std::vector<ReaderRow>& rows,
                                    const std::vector<std::uint64_t>& nChanges,
                                    const BoardFrame& frame);

// Each label within nWidth columns; one that is longer keeps the part that tells it from the
// others (its end, or from where it first differs when the end is shared), marked by "…".
std::vector<std::string> FitLabels(const std::vector<std::string>& labels, int nWidth);

// The summary's table fitted to nColumns (0: unknown, the fixed layout): a row per reader, the
// message broken at blanks below its column, a failed reader's detail below its row, and the
// line that names the failed readers.
struct SummaryRow {
    std::string strLabel;
    std::string strReaderId;
    int nCode = 0;
    std::string strMessage;
    std::string strDetail;
    std::string strVersions;  // "version A → B", below the detail; empty when none is known
};
std::string SummaryTable(const std::vector<SummaryRow>& rows, const std::string& strTotals,
                         int nColumns);
