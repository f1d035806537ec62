// SPDX-License-Identifier: MIT
// What a station shows: above the rows its header (the package, its digest, the counts of this
// session and of the journal), then one row per occupied slot (port path or device, reader ID,
// file, state, percentages). On a terminal the whole board is redrawn in place and fitted to
// the screen; into a pipe or the system journal one line per event.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "cli/multi/ReaderRow.h"

class CStationBoard final : public IReaderEvents {
public:
    // bRows: redraw in place, fitted to the terminal of the descriptor nTerminalFd.
    CStationBoard(std::FILE* pOut, bool bRows, int nTerminalFd);

    void OnReaderEvent(std::size_t nIndex, ReaderEvent event, const ReaderRow& row) override;

    void SetHeader(std::vector<std::string> lines);
    // A slot's row shows strState once its job is over (bFailed: in red); an empty state starts
    // the row afresh for a new job. The state goes out as a line of its own when printing plain
    // lines.
    void ShowSlot(std::size_t nIndex, const ReaderDevice& device, const std::string& strState,
                  bool bFailed = false);
    void HideSlot(std::size_t nIndex);
    // A line of its own (plain output), or a redraw (rows).
    void Note(const std::string& strLine);

private:
    struct Slot {
        ReaderRow row;
        std::string strState;
        bool bFailed = false;
        std::uint64_t nChange = 0;  // when the row last changed other than its percent
    };
    void Draw();
    void Print(const std::string& strLine);

    std::FILE* m_pOut;
    bool m_bRows;
    int m_nTerminalFd;
    std::mutex m_mutex;
    std::vector<std::string> m_header;
    std::map<std::size_t, Slot> m_slots;
    std::map<std::size_t, int> m_shownTenths;
    std::size_t m_nDrawnLines = 0;
    std::uint64_t m_nLastChange = 0;
    std::chrono::steady_clock::time_point m_lastDraw;
};

// How the state of a failed slot begins ("failed (4): ...").
inline constexpr const char* kFailedWord = "failed (";

// A slot's place as an operator sees it: the USB port path, else the device.
std::string SlotLabel(const ReaderDevice& device);
