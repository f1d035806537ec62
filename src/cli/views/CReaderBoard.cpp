// SPDX-License-Identifier: MIT
#include "cli/views/CReaderBoard.h"

#include <string>

#include "cli/process/Signals.h"
#include "cli/views/TerminalView.h"
#include "core/base/ShownText.h"

namespace {

// Redraws at most this often while only percentages change.
constexpr auto kRedrawInterval = std::chrono::milliseconds(100);

}  // namespace

// Turns the events of several readers into terminal output, either a block of rows redrawn in
// place or one appended line per event. OnReaderEvent stores the new row under the mutex and hands
// over to DrawRows or PrintEvent, which take no lock themselves and rely on the caller's.
// PrintSummary takes the same mutex for its table. The three per-reader vectors are sized once
// here and share the reader's index.
CReaderBoard::CReaderBoard(std::FILE* pOut, bool bRows, const std::vector<ReaderDevice>& readers,
                           int nColumns, int nRows)
    : m_pOut(pOut),
      m_bRows(bRows),
      m_nColumns(nColumns),
      m_nRows(nRows),
      m_rows(readers.size()),
      m_nChanges(readers.size(), 0),
      m_shownTenths(readers.size(), -1) {
    for (std::size_t i = 0; i < readers.size(); ++i) {
        m_rows[i].device = readers[i];
    }
}

void CReaderBoard::OnReaderEvent(std::size_t nIndex, ReaderEvent event, const ReaderRow& row) {
    std::lock_guard lock(m_mutex);
    // The per-reader vectors never grow, so an event with an index past their end is dropped
    // before it is used below.
    if (nIndex >= m_rows.size()) {
        return;
    }
    m_rows[nIndex] = row;
    if (event != ReaderEvent::Progress) {
        // One counter serves all readers, so a larger number means a more recent change and 0
        // means none yet. Percent updates do not count.
        m_nChanges[nIndex] = ++m_nLastChange;
    }
    if (!m_bRows) {
        PrintEvent(nIndex, event, row);
        return;
    }
    const auto now = std::chrono::steady_clock::now();
    // A progress event 40 ms after the last draw is stored in m_rows but not drawn; the next draw
    // shows it. Other events are drawn at once. m_bDrawn lets the first draw through, before
    // m_lastDraw holds a real time.
    if (event == ReaderEvent::Progress && m_bDrawn && now - m_lastDraw < kRedrawInterval) {
        return;
    }
    m_lastDraw = now;
    DrawRows();
}

void CReaderBoard::DrawRows() {
    const bool bResized = m_nTerminalFd >= 0 && TakeWindowResize();
    if (bResized) {
        m_nColumns = TerminalColumns(m_nTerminalFd);
        m_nRows = TerminalRows(m_nTerminalFd);
    }
    BoardFrame frame;
    frame.nColumns = m_nColumns;
    frame.nRows = m_nRows;
    if (m_fnHeaderLines) {
        frame.headerLines = m_fnHeaderLines();
    }
    const std::vector<std::string> lines = BoardLines(m_rows, m_nChanges, frame);
    // One write for the whole board, so that the terminal never shows half a draw.
    std::string strDraw;
    // Back to the board's first line; the terminal stops the cursor at the screen's top.
    if (m_nDrawnLines > 0) {
        // Each board line ends in a newline, so the cursor stands just below the board and moves
        // up by the number of lines. Zero is kept out because terminals take a move by 0 as a move
        // by 1.
        strDraw += "\x1b[" + std::to_string(m_nDrawnLines) + "A";
    }
    // After a resize the terminal may have rewrapped the old lines: clear everything below.
    if (bResized) {
        strDraw += "\x1b[J";
    }
    m_bDrawn = true;
    for (const std::string& strLine : lines) {
        // Clearing the line first keeps the end of a longer old row from showing behind a shorter
        // new one.
        strDraw += "\x1b[2K" + strLine + "\n";
    }
    // Lines of a taller board drawn before stay below the new one otherwise.
    if (lines.size() < m_nDrawnLines) {
        strDraw += "\x1b[J";
    }
    std::fwrite(strDraw.data(), 1, strDraw.size(), m_pOut);
    // The next draw moves up by this count, so each entry of lines must fill exactly one terminal
    // line.
    m_nDrawnLines = lines.size();
    std::fflush(m_pOut);
}

// Runs under the lock taken in OnReaderEvent. Cases that write nothing return early and skip the
// flush.
void CReaderBoard::PrintEvent(std::size_t nIndex, ReaderEvent event, const ReaderRow& row) {
    const std::string strLabel = ReaderLabel(row.device);
    switch (event) {
        case ReaderEvent::Identified:
            std::fprintf(m_pOut, "%s: reader %s\n", strLabel.c_str(),
                         ReaderIdText(row.nReaderId).c_str());
            break;
        case ReaderEvent::Phase:
            if (row.strPhase.empty()) {
                return;
            }
            std::fprintf(m_pOut, "%s: %s\n", strLabel.c_str(), row.strPhase.c_str());
            break;
        case ReaderEvent::Stage:
            return;
        case ReaderEvent::Progress:
            // A line per tenth of the whole run, so a long run shows life in a log.
            if (row.nOverall / 10 == m_shownTenths[nIndex]) {
                return;
            }
            m_shownTenths[nIndex] = row.nOverall / 10;
            std::fprintf(m_pOut, "%s: %d %%\n", strLabel.c_str(), row.nOverall);
            break;
        case ReaderEvent::FileDone:
            std::fprintf(m_pOut, "%s: Downloaded: %s\n", strLabel.c_str(),
                         EscapeControlCharacters(row.strFile).c_str());
            break;
        case ReaderEvent::Finished:
            std::fprintf(m_pOut, "%s: %s (code %d)\n", strLabel.c_str(), row.strMessage.c_str(),
                         row.nCode);
            break;
    }
    std::fflush(m_pOut);
}

void CReaderBoard::PrintSummary(const std::vector<ReaderOutcome>& outcomes) {
    std::lock_guard lock(m_mutex);
    std::vector<SummaryRow> rows;
    std::string strFailed;
    std::size_t nSucceeded = 0;
    for (const ReaderOutcome& outcome : outcomes) {
        SummaryRow row;
        row.strLabel = ReaderLabel(outcome.device);
        row.strReaderId = ReaderIdText(outcome.nReaderId);
        row.nCode = outcome.nCode;
        row.strMessage = outcome.strMessage;
        row.strDetail = EscapeControlCharacters(outcome.strDetail);
        row.strVersions = VersionChangeText(outcome.versions);
        if (outcome.nCode == 0) {
            ++nSucceeded;
        } else {
            // Builds a list such as "A (code 3), B (code 5)"; the separator is left out before the
            // first entry.
            strFailed += (strFailed.empty() ? "" : ", ") + row.strLabel + " (code " +
                         std::to_string(outcome.nCode) + ")";
        }
        rows.push_back(std::move(row));
    }
    std::string strTotals = std::to_string(nSucceeded) + " of " + std::to_string(outcomes.size()) +
                            " readers succeeded";
    if (!strFailed.empty()) {
        strTotals += "; failed: " + strFailed;
    }
    strTotals += ".";
    // Plain output passes 0 as the width, since it has no terminal to fit.
    const std::string strTable = SummaryTable(rows, strTotals, m_bRows ? m_nColumns : 0);
    std::fprintf(m_pOut, "\n%s", strTable.c_str());
    std::fflush(m_pOut);
}
