// SPDX-License-Identifier: MIT
// The terminal view of a run with several readers. On a terminal: one row per reader (device,
// reader ID, file, phase, current and overall percent), redrawn in place. Into a pipe or a
// file: one line per event, each led by the reader's device. At the end a summary table.
#pragma once

#include <chrono>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "cli/multi/ReaderJobs.h"
#include "cli/multi/ReaderRow.h"

class CReaderBoard final : public IReaderEvents {
public:
    // bRows: redraw rows in place (a terminal) of at most nColumns - 1 columns each (0:
    // unknown width); otherwise plain lines.
    CReaderBoard(std::FILE* pOut, bool bRows, const std::vector<ReaderDevice>& readers,
                 int nColumns = 0);

    void OnReaderEvent(std::size_t nIndex, ReaderEvent event, const ReaderRow& row) override;

    // The table of outcomes and which readers failed.
    void PrintSummary(const std::vector<ReaderOutcome>& outcomes);

private:
    void DrawRows();
    void PrintEvent(std::size_t nIndex, ReaderEvent event, const ReaderRow& row);

    std::FILE* m_pOut;
    bool m_bRows;
    int m_nColumns;
    std::mutex m_mutex;
    std::vector<ReaderRow> m_rows;
    std::vector<int> m_shownTenths;  // plain output: the last overall tenth written per reader
    bool m_bDrawn = false;
    std::chrono::steady_clock::time_point m_lastDraw;
};

// How a reader is named in lines and tables: its node, with its port path when it has one.
std::string ReaderLabel(const ReaderDevice& device);
