// SPDX-License-Identifier: MIT
// The terminal view of a run with several readers. On a terminal: a column header and one row
// per reader (device, reader ID, file, phase, current and overall percent), redrawn in place and
// fitted to the terminal's size as it changes (a compact board when the rows do not fit, see
// BoardLines). Into a pipe or a file: one line per event, each led by the reader's device. At
// the end a summary table of every reader.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "cli/multi/ReaderJobs.h"
#include "cli/multi/ReaderRow.h"
#include "cli/views/BoardLayout.h"

class CReaderBoard final : public IReaderEvents {
public:
    // bRows: redraw rows in place (a terminal) within nColumns x nRows (0: unknown); otherwise
    // plain lines.
    CReaderBoard(std::FILE* pOut, bool bRows, const std::vector<ReaderDevice>& readers,
                 int nColumns = 0, int nRows = 0);

    // Reads the size of the terminal fd again on the draw after each change of it (see
    // WatchWindowSize).
    void FollowTerminal(int fd) { m_nTerminalFd = fd; }
    // Lines of the caller's to draw above the column header, asked for at every draw.
    void SetHeaderLines(std::function<std::vector<std::string>()> fnLines) {
        m_fnHeaderLines = std::move(fnLines);
    }

    void OnReaderEvent(std::size_t nIndex, ReaderEvent event, const ReaderRow& row) override;

    // The table of outcomes (a failed reader's detail line below its row) and which readers
    // failed.
    void PrintSummary(const std::vector<ReaderOutcome>& outcomes);

private:
    void DrawRows();
    void PrintEvent(std::size_t nIndex, ReaderEvent event, const ReaderRow& row);

    std::FILE* m_pOut;
    bool m_bRows;
    int m_nColumns;
    int m_nRows;
    int m_nTerminalFd = -1;
    std::function<std::vector<std::string>()> m_fnHeaderLines;
    std::mutex m_mutex;
    std::vector<ReaderRow> m_rows;
    std::vector<std::uint64_t> m_nChanges;  // when each row last changed other than its percent
    std::uint64_t m_nLastChange = 0;
    std::vector<int> m_shownTenths;  // plain output: the last overall tenth written per reader
    std::size_t m_nDrawnLines = 0;
    bool m_bDrawn = false;
    std::chrono::steady_clock::time_point m_lastDraw;
};
