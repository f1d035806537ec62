// SPDX-License-Identifier: MIT
#include "cli/station/StationBoard.h"

#include "cli/views/TerminalView.h"
#include "core/base/ShownText.h"

namespace {

constexpr auto kRedrawInterval = std::chrono::milliseconds(100);

}  // namespace

std::string SlotLabel(const ReaderDevice& device) {
    return device.strPortPath.empty() ? device.strNode : device.strPortPath;
}

CStationBoard::CStationBoard(std::FILE* pOut, bool bRows, int nColumns, int nLines)
    : m_pOut(pOut), m_bRows(bRows), m_nColumns(nColumns), m_nLines(nLines) {}

void CStationBoard::SetHeader(std::vector<std::string> lines) {
    std::lock_guard lock(m_mutex);
    if (lines == m_header) {
        return;
    }
    m_header = std::move(lines);
    if (m_bRows) {
        Draw();
    }
}

void CStationBoard::ShowSlot(std::size_t nIndex, const ReaderDevice& device,
                             const std::string& strState) {
    std::lock_guard lock(m_mutex);
    Slot& slot = m_slots[nIndex];
    if (slot.row.device.strNode.empty() || strState.empty()) {
        slot.row = ReaderRow{};
        slot.row.device = device;
        m_shownTenths.erase(nIndex);
    }
    slot.strState = strState;
    if (m_bRows) {
        Draw();
    } else if (!strState.empty()) {
        Print(SlotLabel(device) + ": " + strState);
    }
}

void CStationBoard::HideSlot(std::size_t nIndex) {
    std::lock_guard lock(m_mutex);
    const auto it = m_slots.find(nIndex);
    if (it == m_slots.end()) {
        return;
    }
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
    slot.row = row;
    const std::string strLabel = SlotLabel(row.device);
    if (m_bRows) {
        const auto now = std::chrono::steady_clock::now();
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
            if (it == m_shownTenths.end() || it->second != row.nOverall / 10) {
                m_shownTenths[nIndex] = row.nOverall / 10;
                Print(strLabel + ": " + std::to_string(row.nOverall) + " %");
            }
            break;
        }
        case ReaderEvent::FileDone:
            Print(strLabel + ": Downloaded: " + EscapeControlCharacters(row.strFile));
            break;
        case ReaderEvent::Finished:
            break;  // the station shows the slot's end with its journal record written
    }
}

void CStationBoard::Print(const std::string& strLine) {
    std::fprintf(m_pOut, "%s\n", strLine.c_str());
    std::fflush(m_pOut);
}

void CStationBoard::Draw() {
    std::vector<std::string> lines = m_header;
    char szLine[512];
    std::snprintf(szLine, sizeof szLine, "%-20s %-10s %-20s %-30s %5s %5s", "Port", "Reader ID",
                  "File", "State", "Step", "All");
    lines.emplace_back(szLine);
    // The rows that fit below the header; a last line counts the others.
    const std::size_t nRoom = m_nLines > 0 && static_cast<std::size_t>(m_nLines) > lines.size() + 1
                                  ? static_cast<std::size_t>(m_nLines) - lines.size() - 1
                                  : m_slots.size();
    std::size_t nShown = 0;
    for (const auto& [nIndex, slot] : m_slots) {
        if (nShown == nRoom && m_slots.size() > nRoom) {
            lines.push_back("... " + std::to_string(m_slots.size() - nShown) + " more");
            break;
        }
        ++nShown;
        const ReaderRow& row = slot.row;
        const std::string strState = slot.strState.empty() ? row.strPhase : slot.strState;
        std::snprintf(szLine, sizeof szLine, "%-20.20s %-10s %-20.20s %-30.30s %3d %% %3d %%",
                      SlotLabel(row.device).c_str(),
                      row.nReaderId != 0 ? std::to_string(row.nReaderId).c_str() : "-",
                      EscapeControlCharacters(row.strFile).c_str(), strState.c_str(), row.nCurrent,
                      row.nOverall);
        lines.emplace_back(szLine);
    }
    if (m_nDrawnLines > 0) {
        std::fprintf(m_pOut, "\x1b[%zuA", m_nDrawnLines);
    }
    std::fprintf(m_pOut, "\x1b[J");
    for (const std::string& strLine : lines) {
        const std::string strShown = m_nColumns > 1 ? CutToWidth(strLine, m_nColumns - 1) : strLine;
        std::fprintf(m_pOut, "%s\n", strShown.c_str());
    }
    m_nDrawnLines = lines.size();
    std::fflush(m_pOut);
}
