// SPDX-License-Identifier: MIT
#include "cli/views/BoardLayout.h"

#include <algorithm>
#include <cstdio>
#include <limits>

#include "cli/views/TerminalView.h"
#include "core/base/ShownText.h"

namespace {

constexpr const char* kEllipsis = "\xe2\x80\xa6";
// The two percentages, "100 % 100 %", always shown.
constexpr int kPercentWidth = 11;
constexpr int kReaderIdWidth = 10;
// A phase's short name fits in kPhaseMinWidth; its full text in kPhaseWidth, when there is room.
constexpr int kPhaseMinWidth = 12;
constexpr int kPhaseWidth = 24;
constexpr int kLabelMinWidth = 12;
constexpr int kFileMinWidth = 8;
constexpr int kFileWidth = 20;
// The summary's label column is kSummaryLabelWidth wide when there is room, no narrower than
// kSummaryLabelFloor to make room for the messages, and leaves the messages at least
// kSummaryMessageMinWidth.
constexpr int kSummaryLabelWidth = 28;
constexpr int kSummaryLabelFloor = 24;
constexpr int kSummaryMessageMinWidth = 20;
// " " reader ID " " code "  " between the summary's label and its message.
constexpr int kSummaryMiddleWidth = 1 + kReaderIdWidth + 1 + 4 + 2;

// Widths of a row's columns; 0 leaves a column out.
struct RowColumns {
    int nLabel = 0;
    int nReaderId = 0;
    int nFile = 0;
    int nPhase = 0;
};

// Columns within nAvailable columns (negative: no limit). The percentages come first, then the
// phase, the label, the reader ID and the file at their smallest; what is left widens the
// label, the file and the phase in that order.
RowColumns FitColumns(int nAvailable, int nLongestLabel) {
    if (nAvailable < 0) {
        return {nLongestLabel, kReaderIdWidth, kFileWidth, kPhaseWidth};
    }
    RowColumns columns;
    int nLeft = nAvailable - kPercentWidth;
    auto Take = [&nLeft](int& nColumn, int nWidth) {
        if (nLeft >= nWidth + 1) {
            nColumn = nWidth;
            nLeft -= nWidth + 1;
        }
    };
    Take(columns.nPhase, kPhaseMinWidth);
    Take(columns.nLabel, std::min(kLabelMinWidth, nLongestLabel));
    Take(columns.nReaderId, kReaderIdWidth);
    Take(columns.nFile, kFileMinWidth);
    auto Grow = [&nLeft](int& nColumn, int nWidth) {
        if (nColumn > 0 && nWidth > nColumn) {
            const int nMore = std::min(nLeft, nWidth - nColumn);
            nColumn += nMore;
            nLeft -= nMore;
        }
    };
    Grow(columns.nLabel, nLongestLabel);
    Grow(columns.nFile, kFileWidth);
    Grow(columns.nPhase, kPhaseWidth);
    return columns;
}

// The text cut to nWidth columns and filled up with blanks to them.
std::string Cell(const std::string& strText, int nWidth) {
    const std::string strCut = CutToWidth(strText, nWidth);
    return strCut + std::string(static_cast<std::size_t>(nWidth - DisplayWidth(strCut)), ' ');
}

std::string StateText(const ReaderRow& row, int nWidth) {
    if (row.bDone) {
        // A caller's own word for a finished row (a station's "done — unplug") takes its place.
        if (!row.strEndState.empty()) {
            return row.strEndState;
        }
        return row.nCode == 0 ? "done" : "failed (" + std::to_string(row.nCode) + ")";
    }
    if (!row.strPhase.empty() && DisplayWidth(row.strPhase) <= nWidth) {
        return row.strPhase;
    }
    return row.strStage.empty() ? "waiting" : row.strStage;
}

std::string RowLine(const RowColumns& columns, const std::string& strLabel,
                    const std::string& strReaderId, const std::string& strFile,
                    const std::string& strPhase, const std::string& strPercents) {
    std::string strLine;
    auto Add = [&strLine](const std::string& strText, int nWidth) {
        if (nWidth > 0) {
            strLine += Cell(strText, nWidth) + " ";
        }
    };
    Add(strLabel, columns.nLabel);
    Add(strReaderId, columns.nReaderId);
    Add(strFile, columns.nFile);
    Add(strPhase, columns.nPhase);
    return strLine + strPercents;
}

std::string Percents(int nCurrent, int nOverall) {
    char sz[32];
    std::snprintf(sz, sizeof sz, "%3d %% %3d %%", nCurrent, nOverall);
    return sz;
}

enum class Stage { Waiting, Sending, Installing, Done, Failed };

Stage StageOf(const ReaderRow& row) {
    if (row.bDone) {
        return row.nCode == 0 ? Stage::Done : Stage::Failed;
    }
    if (row.strStage == "sending") {
        return Stage::Sending;
    }
    return row.strStage.empty() ? Stage::Waiting : Stage::Installing;
}

// The compact board's first line: how many readers are in each stage, and the whole run's
// percent (a finished reader counts as complete). The shorter form serves narrow terminals.
std::string CountsLine(const std::vector<ReaderRow>& rows, int nAvailable) {
    int nCounts[5] = {};
    int nPercentSum = 0;
    for (const ReaderRow& row : rows) {
        ++nCounts[static_cast<int>(StageOf(row))];
        nPercentSum += row.bDone ? 100 : row.nOverall;
    }
    const int nOverall = rows.empty() ? 0 : nPercentSum / static_cast<int>(rows.size());
    char szLong[160];
    std::snprintf(szLong, sizeof szLong,
                  "Waiting %d  Sending %d  Installing/rebooting %d  Done %d  Failed %d  "
                  "Overall %d %%",
                  nCounts[0], nCounts[1], nCounts[2], nCounts[3], nCounts[4], nOverall);
    if (nAvailable < 0 || DisplayWidth(szLong) <= nAvailable) {
        return szLong;
    }
    char szShort[120];
    std::snprintf(szShort, sizeof szShort, "wait %d send %d inst/boot %d done %d fail %d  %d %%",
                  nCounts[0], nCounts[1], nCounts[2], nCounts[3], nCounts[4], nOverall);
    return szShort;
}

int LongestWidth(const std::vector<std::string>& texts) {
    int nLongest = 0;
    for (const std::string& strText : texts) {
        nLongest = std::max(nLongest, DisplayWidth(strText));
    }
    return nLongest;
}

std::size_t CommonPrefix(const std::string& a, const std::string& b) {
    const auto [itA, itB] = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
    return static_cast<std::size_t>(itA - a.begin());
}

// The text broken at blanks into lines of at most nWidth columns, the lines after the first
// led by strIndent.
std::string WrapIndented(const std::string& strText, int nWidth, const std::string& strIndent) {
    std::string strWrapped = WrapToWidth(strText, nWidth + 1);
    for (std::size_t nAt = 0; (nAt = strWrapped.find('\n', nAt)) != std::string::npos;) {
        strWrapped.insert(nAt + 1, strIndent);
        nAt += 1 + strIndent.size();
    }
    return strWrapped;
}

}  // namespace

std::string ReaderLabel(const ReaderDevice& device) {
    return device.strPortPath.empty() ? device.strNode
                                      : device.strNode + " (" + device.strPortPath + ")";
}

std::string ReaderIdText(std::int64_t nId) {
    return nId != 0 ? std::to_string(nId) : std::string("-");
}

std::vector<std::string> FitLabels(const std::vector<std::string>& labels, int nWidth) {
    std::vector<std::string> fitted;
    fitted.reserve(labels.size());
    for (std::size_t i = 0; i < labels.size(); ++i) {
        const std::string& strLabel = labels[i];
        if (DisplayWidth(strLabel) <= nWidth) {
            fitted.push_back(strLabel);
            continue;
        }
        // Where this label first differs from the one most like it.
        std::size_t nDiffers = 0;
        for (std::size_t j = 0; j < labels.size(); ++j) {
            if (j != i) {
                nDiffers = std::max(nDiffers, CommonPrefix(strLabel, labels[j]));
            }
        }
        while (nDiffers > 0 && nDiffers < strLabel.size() &&
               (static_cast<unsigned char>(strLabel[nDiffers]) & 0xC0) == 0x80) {
            --nDiffers;
        }
        const std::string strTail = TailToWidth(strLabel, nWidth - 1);
        if (strLabel.size() - strTail.size() <= nDiffers || nWidth < 3) {
            fitted.push_back(kEllipsis + strTail);
        } else {
            fitted.push_back(kEllipsis + CutToWidth(strLabel.substr(nDiffers), nWidth - 2) +
                             kEllipsis);
        }
    }
    return fitted;
}

std::vector<std::string> BoardLines(const std::vector<ReaderRow>& rows,
                                    const std::vector<std::uint64_t>& nChanges,
                                    const BoardFrame& frame) {
    const int nAvailable = frame.nColumns > 1 ? frame.nColumns - 1 : -1;
    std::vector<std::string> labels;
    labels.reserve(rows.size());
    for (const ReaderRow& row : rows) {
        labels.push_back(ReaderLabel(row.device));
    }
    const std::string strDeviceTitle = "Device";
    const RowColumns columns =
        FitColumns(nAvailable, std::max(LongestWidth(labels), DisplayWidth(strDeviceTitle)));
    const std::vector<std::string> fitted = FitLabels(labels, columns.nLabel);

    // Drawing the last line's line feed on the screen's last line would scroll the screen.
    const std::size_t nLimit = frame.nRows > 0
                                   ? static_cast<std::size_t>(std::max(frame.nRows - 1, 1))
                                   : std::numeric_limits<std::size_t>::max();
    const bool bEveryRow = frame.nRows <= 0 || frame.headerLines.size() + 1 + rows.size() <= nLimit;
    std::vector<std::string> lines = frame.headerLines;
    if (!bEveryRow) {
        lines.push_back(CountsLine(rows, nAvailable));
    }
    lines.push_back(RowLine(columns, strDeviceTitle, "Reader ID", "File", "Phase", " Step Total"));

    std::vector<std::size_t> shown;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (bEveryRow || !rows[i].bDone || rows[i].nCode != 0) {
            shown.push_back(i);
        }
    }
    if (!bEveryRow) {
        std::stable_sort(shown.begin(), shown.end(), [&nChanges](std::size_t a, std::size_t b) {
            return nChanges.at(a) > nChanges.at(b);
        });
    }
    for (const std::size_t i : shown) {
        if (lines.size() >= nLimit) {
            break;
        }
        const ReaderRow& row = rows[i];
        lines.push_back(RowLine(
            columns, fitted[i], ReaderIdText(row.nReaderId), EscapeControlCharacters(row.strFile),
            StateText(row, columns.nPhase), Percents(row.nCurrent, row.nOverall)));
    }
    // The compact board keeps its height, so that it never grows into a scroll.
    while (!bEveryRow && lines.size() < nLimit) {
        lines.emplace_back();
    }
    if (lines.size() > nLimit) {
        lines.resize(nLimit);
    }
    if (nAvailable >= 0) {
        for (std::string& strLine : lines) {
            strLine = CutToWidth(strLine, nAvailable);
        }
    }
    return lines;
}

std::string SummaryTable(const std::vector<SummaryRow>& rows, const std::string& strTotals,
                         int nColumns) {
    std::string strTable;
    char szLine[512];
    if (nColumns <= 1) {
        std::snprintf(szLine, sizeof szLine, "%-28s %-10s %4s  %s\n", "Device", "Reader ID", "Code",
                      "Result");
        strTable += szLine;
        for (const SummaryRow& row : rows) {
            const std::size_t nPad =
                kSummaryLabelWidth - std::min<std::size_t>(kSummaryLabelWidth, row.strLabel.size());
            std::snprintf(szLine, sizeof szLine, " %-10s %4d  ", row.strReaderId.c_str(),
                          row.nCode);
            strTable += row.strLabel + std::string(nPad, ' ') + szLine + row.strMessage + "\n";
            if (!row.strDetail.empty()) {
                strTable += "  " + row.strDetail + "\n";
            }
            if (!row.strVersions.empty()) {
                strTable += "  " + row.strVersions + "\n";
            }
        }
        return strTable + strTotals + "\n";
    }
    const int nAvailable = nColumns - 1;
    std::vector<std::string> labels;
    for (const SummaryRow& row : rows) {
        labels.push_back(row.strLabel);
    }
    // The label column as wide as the longest label (at least the classic width) while every
    // message fits beside it; else the labels give way (to their distinguishing part) before a
    // message is broken, down to a floor.
    int nLongestMessage = 0;
    for (const SummaryRow& row : rows) {
        nLongestMessage = std::max(nLongestMessage, DisplayWidth(row.strMessage));
    }
    const int nLongestLabel = std::max(LongestWidth(labels), DisplayWidth("Device"));
    const int nRoom = nAvailable - kSummaryMiddleWidth - nLongestMessage;
    int nLabelWidth = std::max(kSummaryLabelWidth, nLongestLabel);
    if (nLabelWidth > nRoom) {
        nLabelWidth = std::min(nLongestLabel, std::max(kSummaryLabelFloor, nRoom));
    }
    nLabelWidth = std::min(nLabelWidth, std::max(kLabelMinWidth, nAvailable - kSummaryMiddleWidth -
                                                                     kSummaryMessageMinWidth));
    const std::vector<std::string> fitted = FitLabels(labels, nLabelWidth);
    const int nIndent = nLabelWidth + kSummaryMiddleWidth;
    // Too narrow for a message beside its row: it goes below, as a detail does.
    const bool bBeside = nAvailable - nIndent >= kSummaryMessageMinWidth / 2;
    const std::string strIndent(static_cast<std::size_t>(bBeside ? nIndent : 2), ' ');
    const int nMessageWidth = bBeside ? nAvailable - nIndent : nAvailable - 2;

    std::snprintf(szLine, sizeof szLine, " %-10s %4s  ", "Reader ID", "Code");
    strTable += CutToWidth(Cell("Device", nLabelWidth) + szLine + "Result", nAvailable) + "\n";
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const SummaryRow& row = rows[i];
        std::snprintf(szLine, sizeof szLine, " %-10s %4d  ", row.strReaderId.c_str(), row.nCode);
        strTable += Cell(fitted[i], nLabelWidth) + szLine + (bBeside ? "" : "\n" + strIndent) +
                    WrapIndented(row.strMessage, nMessageWidth, strIndent) + "\n";
        if (!row.strDetail.empty()) {
            strTable += "  " + WrapIndented(row.strDetail, nAvailable - 2, "  ") + "\n";
        }
        if (!row.strVersions.empty()) {
            strTable += "  " + WrapIndented(row.strVersions, nAvailable - 2, "  ") + "\n";
        }
    }
    return strTable + WrapToWidth(strTotals, nColumns) + "\n";
}
