// SPDX-License-Identifier: MIT
#include "cli/views/CReaderBoard.h"

#include <string>

#include "cli/views/TerminalView.h"
#include "core/base/ShownText.h"

namespace {

// Redraws at most this often while only percentages change.
constexpr auto kRedrawInterval = std::chrono::milliseconds(100);

std::string ReaderId(std::int64_t nId) {
    return nId != 0 ? std::to_string(nId) : std::string("-");
}

}  // namespace

std::string ReaderLabel(const ReaderDevice& device) {
    return device.strPortPath.empty() ? device.strNode
                                      : device.strNode + " (" + device.strPortPath + ")";
}

CReaderBoard::CReaderBoard(std::FILE* pOut, bool bRows, const std::vector<ReaderDevice>& readers,
                           int nColumns)
    : m_pOut(pOut),
      m_bRows(bRows),
      m_nColumns(nColumns),
      m_rows(readers.size()),
      m_shownTenths(readers.size(), -1) {
    for (std::size_t i = 0; i < readers.size(); ++i) {
        m_rows[i].device = readers[i];
    }
}

void CReaderBoard::OnReaderEvent(std::size_t nIndex, ReaderEvent event, const ReaderRow& row) {
    std::lock_guard lock(m_mutex);
    if (nIndex >= m_rows.size()) {
        return;
    }
    m_rows[nIndex] = row;
    if (!m_bRows) {
        PrintEvent(nIndex, event, row);
        return;
    }
    const auto now = std::chrono::steady_clock::now();
    if (event == ReaderEvent::Progress && m_bDrawn && now - m_lastDraw < kRedrawInterval) {
        return;
    }
    m_lastDraw = now;
    DrawRows();
}

void CReaderBoard::DrawRows() {
    if (m_bDrawn) {
        std::fprintf(m_pOut, "\x1b[%zuA", m_rows.size());
    }
    m_bDrawn = true;
    for (const ReaderRow& row : m_rows) {
        const std::string strState =
            row.bDone ? (row.nCode == 0 ? "done" : "failed (" + std::to_string(row.nCode) + ")")
                      : row.strPhase;
        char szRow[512];
        std::snprintf(szRow, sizeof szRow, "%-28.28s %-10s %-20.20s %-24.24s %3d %% %3d %%",
                      ReaderLabel(row.device).c_str(), ReaderId(row.nReaderId).c_str(),
                      EscapeControlCharacters(row.strFile).c_str(), strState.c_str(), row.nCurrent,
                      row.nOverall);
        // A row that wrapped would break the redraw, which counts one line per reader.
        const std::string strRow = m_nColumns > 1 ? CutToWidth(szRow, m_nColumns - 1) : szRow;
        std::fprintf(m_pOut, "\x1b[2K%s\n", strRow.c_str());
    }
    std::fflush(m_pOut);
}

void CReaderBoard::PrintEvent(std::size_t nIndex, ReaderEvent event, const ReaderRow& row) {
    const std::string strLabel = ReaderLabel(row.device);
    switch (event) {
        case ReaderEvent::Identified:
            std::fprintf(m_pOut, "%s: reader %s\n", strLabel.c_str(),
                         ReaderId(row.nReaderId).c_str());
            break;
        case ReaderEvent::Phase:
            if (row.strPhase.empty()) {
                return;
            }
            std::fprintf(m_pOut, "%s: %s\n", strLabel.c_str(), row.strPhase.c_str());
            break;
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
    std::fprintf(m_pOut, "\n%-28s %-10s %4s  %s\n", "Device", "Reader ID", "Code", "Result");
    std::string strFailed;
    std::size_t nSucceeded = 0;
    for (const ReaderOutcome& outcome : outcomes) {
        const std::string strLabel = ReaderLabel(outcome.device);
        std::fprintf(m_pOut, "%-28s %-10s %4d  %s\n", strLabel.c_str(),
                     ReaderId(outcome.nReaderId).c_str(), outcome.nCode,
                     outcome.strMessage.c_str());
        if (!outcome.strDetail.empty()) {
            std::fprintf(m_pOut, "  %s\n", EscapeControlCharacters(outcome.strDetail).c_str());
        }
        const std::string strVersions = VersionChangeText(outcome.versions);
        if (!strVersions.empty()) {
            std::fprintf(m_pOut, "  %s\n", strVersions.c_str());
        }
        if (outcome.nCode == 0) {
            ++nSucceeded;
        } else {
            strFailed += (strFailed.empty() ? "" : ", ") + strLabel + " (code " +
                         std::to_string(outcome.nCode) + ")";
        }
    }
    std::fprintf(m_pOut, "%zu of %zu readers succeeded", nSucceeded, outcomes.size());
    if (!strFailed.empty()) {
        std::fprintf(m_pOut, "; failed: %s", strFailed.c_str());
    }
    std::fprintf(m_pOut, ".\n");
    std::fflush(m_pOut);
}
