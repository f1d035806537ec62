// SPDX-License-Identifier: MIT
#include "cli/station/StationBoard.h"

#include <sys/ioctl.h>

#include "cli/views/BoardLayout.h"
#include "cli/views/TerminalView.h"
#include "core/base/ShownText.h"

namespace {

// Redraws at most this often while only percentages change.
constexpr auto kRedrawInterval = std::chrono::milliseconds(100);

}  // namespace

std::string SlotLabel(const ReaderDevice& device) {
    return device.strPortPath.empty() ? device.strNode : device.strPortPath;
}

CStationBoard::CStationBoard(std::FILE* pOut, bool bRows, int nTerminalFd)
    : m_pOut(pOut), m_bRows(bRows), m_nTerminalFd(nTerminalFd) {}

void CStationBoard::SetHeader(std::vector<std::string> lines) {
    std::lock_guard lock(m_mutex);
    // An unchanged header causes no redraw. Plain output stores the header but doesn't print it,
    // as only Draw uses it.
    if (lines == m_header) {
        return;
    }
    m_header = std::move(lines);
    if (m_bRows) {
        Draw();
    }
}

void CStationBoard::ShowSlot(std::size_t nIndex, const ReaderDevice& device,
                             const std::string& strState, bool bFailed) {
    // The public methods that touch the board take this lock, and Draw and Print run under it.
    // Those two must not lock again, because std::mutex is not recursive.
    std::lock_guard lock(m_mutex);
    Slot& slot = m_slots[nIndex];
    // True for a slot just created by the lookup above and for a new job. Forgetting the printed
    // tenth lets the new job's first percentage appear even if it falls in the same tenth as the
    // last one.
    if (slot.row.device.strNode.empty() || strState.empty()) {
        slot.row = ReaderRow{};
        slot.row.device = device;
        m_shownTenths.erase(nIndex);
    }
    slot.strState = strState;
    slot.bFailed = bFailed;
    // The counter is shared by all slots, so a larger number means a later change; Draw passes it
    // to BoardLines.
    slot.nChange = ++m_nLastChange;
    if (m_bRows) {
        Draw();
    } else if (!strState.empty()) {
        Print(SlotLabel(device) + ": " + strState);
    }
}

void CStationBoard::HideSlot(std::size_t nIndex) {
    std::lock_guard lock(m_mutex);
    const auto it = m_slots.find(nIndex);
    // An unknown slot is left alone, so no "unplugged" line is printed for it.
    if (it == m_slots.end()) {
        return;
    }
    // The label comes from the slot's row, so it is printed before the erase.
    if (!m_bRows) {
        Print(SlotLabel(it->second.row.device) + ": unplugged");
    }
    m_slots.erase(it);
    if (m_bRows) {
        Draw();
    }
}

void CStationBoard::Note(const std::string& strLine) {
    std::lock_guard lock(m_mutex);
    if (m_bRows) {
        Draw();
    } else {
        Print(strLine);
    }
}

void CStationBoard::OnReaderEvent(std::size_t nIndex, ReaderEvent event, const ReaderRow& row) {
    std::lock_guard lock(m_mutex);
    Slot& slot = m_slots[nIndex];
    // Only the row is replaced. A state set by ShowSlot stays and still overrides the row in Draw
    // until ShowSlot is called with an empty one.
    slot.row = row;
    if (event != ReaderEvent::Progress) {
        slot.nChange = ++m_nLastChange;
    }
    const std::string strLabel = SlotLabel(row.device);
    if (m_bRows) {
        const auto now = std::chrono::steady_clock::now();
        // Progress 40 ms after the last draw made here is skipped, other events draw at once. A
        // skipped percentage isn't lost: the row already holds it and the next draw shows it.
        if (event != ReaderEvent::Progress || now - m_lastDraw >= kRedrawInterval) {
            m_lastDraw = now;
            Draw();
        }
        return;
    }
    switch (event) {
        case ReaderEvent::Identified:
            Print(strLabel + ": reader " + std::to_string(row.nReaderId));
            break;
        case ReaderEvent::Phase:
            if (!row.strPhase.empty()) {
                Print(strLabel + ": " + row.strPhase);
            }
            break;
        case ReaderEvent::Progress: {
            // A line per tenth of the run, so a long run shows life in a log.
            const auto it = m_shownTenths.find(nIndex);
            // 30 % prints (tenth 3), 31 to 39 stay silent, 40 prints again. The test is for a
            // different tenth, not a higher one, so a percentage that falls back prints too.
            if (it == m_shownTenths.end() || it->second != row.nOverall / 10) {
                m_shownTenths[nIndex] = row.nOverall / 10;
                Print(strLabel + ": " + std::to_string(row.nOverall) + " %");
            }
            break;
        }
        case ReaderEvent::FileDone:
            // Control characters in a file name could otherwise break the line or act on a
            // terminal.
            Print(strLabel + ": Downloaded: " + EscapeControlCharacters(row.strFile));
            break;
        case ReaderEvent::Stage:
            break;  // the phase line says it
        case ReaderEvent::Finished:
            break;  // the station shows the slot's end with its journal record written
    }
}

void CStationBoard::Print(const std::string& strLine) {
    std::fprintf(m_pOut, "%s\n", strLine.c_str());
    // Output into a pipe is buffered in blocks, so without the flush a line would show up late.
    std::fflush(m_pOut);
}

void CStationBoard::Draw() {
    std::vector<ReaderRow> rows;
    std::vector<std::uint64_t> changes;
    for (const auto& [nIndex, slot] : m_slots) {
        // A copy, so the end state laid over it below leaves the slot's own row as the events set
        // it.
        ReaderRow row = slot.row;
        if (!slot.strState.empty()) {
            row.bDone = true;
            // A failed slot needs a code other than 0: code 4 stays 4, code 0 becomes 1. A slot
            // that did not fail gets 0 whatever its row held.
            row.nCode = slot.bFailed ? (row.nCode != 0 ? row.nCode : 1) : 0;
            row.strEndState = slot.strState;
        }
        rows.push_back(std::move(row));
        changes.push_back(slot.nChange);
    }
    winsize size{};
    BoardFrame frame;
    // If the size can't be read, as when the descriptor is no terminal, the frame keeps its
    // default size.
    if (::ioctl(m_nTerminalFd, TIOCGWINSZ, &size) == 0) {
        frame.nColumns = size.ws_col;
        frame.nRows = size.ws_row;
    }
    frame.headerLines = m_header;
    std::string strOut;
    // Moves the cursor up to the board's first line; the erase below then clears from there to the
    // end of the screen. The first draw has nothing to go back over, and a count of 0 must not be
    // sent because terminals take it as 1.
    if (m_nDrawnLines > 0) {
        strOut += "\x1b[" + std::to_string(m_nDrawnLines) + "A";
    }
    strOut += "\x1b[J";
    const std::vector<std::string> lines = BoardLines(rows, changes, frame);
    for (const std::string& strLine : lines) {
        // A failed reader's row stays red.
        const bool bRed = strLine.find(kFailedWord) != std::string::npos;
        strOut += bRed ? "\x1b[31m" + strLine + "\x1b[0m\n" : strLine + "\n";
    }
    // The next draw moves up by this count, which is right only while each line takes one screen
    // row and nothing else writes to the terminal in between.
    m_nDrawnLines = lines.size();
    // Erasing and repainting go out as one block, which keeps the cleared board from showing.
    std::fwrite(strOut.data(), 1, strOut.size(), m_pOut);
    std::fflush(m_pOut);
}
