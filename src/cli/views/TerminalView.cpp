// SPDX-License-Identifier: MIT
#include "cli/views/TerminalView.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <utility>
#include <vector>

#include "cli/views/FrontTexts.h"
#include "core/base/ShownText.h"

namespace {

// Shows one run's events as text, with helpers that measure, cut and wrap UTF-8 by terminal
// columns. Progress goes through DrawBars, which rewrites a single open line, or through
// PrintProgressLine, which appends lines. The m_nShown fields remember what was last shown, so
// unchanged progress writes nothing. Other lines for the output go through PrintLine, which first
// ends an open bar line.
constexpr int kClassicBarWidth = 24;
constexpr int kMinBarWidth = 8;
constexpr int kTwoBarColumns = 80;

std::string Bar(int nPercent, int nWidth) {
    // Rounds down, so 99 % of 8 columns fills 7 and the bar is full only at 100. nPercent must
    // stay within 0 to 100, or one of the two counts turns negative and becomes a huge size. Width
    // 0 gives just the brackets, which BarLine uses for measuring.
    const int nFilled = nPercent * nWidth / 100;
    return "[" + std::string(static_cast<std::size_t>(nFilled), '#') +
           std::string(static_cast<std::size_t>(nWidth - nFilled), '.') + "]";
}

std::string Percent(int nPercent) {
    char sz[16];
    // Padding to three digits keeps the text at five columns from 0 to 100, so the bar line does
    // not shift as numbers grow.
    std::snprintf(sz, sizeof sz, "%3d %%", nPercent);
    return sz;
}

// m:ss, or h:mm:ss from an hour on.
std::string Clock(double dElapsedS) {
    const long nSeconds = static_cast<long>(dElapsedS);
    char sz[32];
    // For example 3725 s gives 1:02:05, and 59.9 s gives 0:59 because fractions are cut off.
    if (nSeconds >= 3600) {
        std::snprintf(sz, sizeof sz, "%ld:%02ld:%02ld", nSeconds / 3600, nSeconds / 60 % 60,
                      nSeconds % 60);
    } else {
        std::snprintf(sz, sizeof sz, "%ld:%02ld", nSeconds / 60, nSeconds % 60);
    }
    return sz;
}

// Decodes one UTF-8 character at i (advancing i); invalid bytes count as one character each.
char32_t NextChar(const std::string& strText, std::size_t& i) {
    const auto c = static_cast<unsigned char>(strText[i++]);
    // The lead byte tells how many continuation bytes follow, and the mask below keeps its payload
    // bits. For C3 A9 that is one more byte: 3 shifted by six bits, plus 0x29, gives 0xE9.
    int nMore = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    char32_t code = nMore == 3 ? c & 0x07 : nMore == 2 ? c & 0x0F : nMore == 1 ? c & 0x1F : c;
    // Stops at the first byte that is no continuation, so a broken sequence does not swallow the
    // next character. At least one byte is always consumed, which lets the callers' loops end.
    while (nMore-- > 0 && i < strText.size() &&
           (static_cast<unsigned char>(strText[i]) & 0xC0) == 0x80) {
        code = (code << 6) | (static_cast<unsigned char>(strText[i++]) & 0x3F);
    }
    return code;
}

int CharWidth(char32_t code) {
    // The ranges hold wide blocks such as CJK, Hangul and full-width forms; everything outside
    // them counts as one column.
    const bool bWide = (code >= 0x1100 && code <= 0x115F) || (code >= 0x2E80 && code <= 0xA4CF) ||
                       (code >= 0xAC00 && code <= 0xD7A3) || (code >= 0xF900 && code <= 0xFAFF) ||
                       (code >= 0xFE30 && code <= 0xFE4F) || (code >= 0xFF00 && code <= 0xFF60) ||
                       (code >= 0xFFE0 && code <= 0xFFE6) || (code >= 0x20000 && code <= 0x3FFFD);
    return bWide ? 2 : 1;
}

}  // namespace

std::string CutToWidth(const std::string& strText, int nColumns) {
    int nUsed = 0;
    std::size_t i = 0;
    while (i < strText.size()) {
        std::size_t j = i;
        // j looks ahead, and i follows only once the character fits, so the cut never falls inside
        // a character. With 3 columns and two wide characters only the first stays.
        const int nWidth = CharWidth(NextChar(strText, j));
        if (nUsed + nWidth > nColumns) {
            break;
        }
        nUsed += nWidth;
        i = j;
    }
    return strText.substr(0, i);
}

std::string TailToWidth(const std::string& strText, int nColumns) {
    std::vector<std::pair<std::size_t, int>> chars;  // start and width of each character
    for (std::size_t i = 0; i < strText.size();) {
        // The start is saved first because NextChar advances i within the same call.
        const std::size_t nStart = i;
        chars.emplace_back(nStart, CharWidth(NextChar(strText, i)));
    }
    int nUsed = 0;
    std::size_t nFrom = strText.size();
    // UTF-8 is decoded forwards, so the recorded starts are walked backwards here. If not even the
    // last character fits, nFrom stays at the end and the result is empty.
    for (auto it = chars.rbegin(); it != chars.rend() && nUsed + it->second <= nColumns; ++it) {
        nUsed += it->second;
        nFrom = it->first;
    }
    return strText.substr(nFrom);
}

std::string WrapToWidth(const std::string& strText, int nColumns) {
    // One column is kept free, so a width of 1 would leave no room for text.
    if (nColumns <= 1) {
        return strText;
    }
    std::string strWrapped;
    int nUsed = 0;
    std::size_t i = 0;
    while (i < strText.size()) {
        const std::size_t nBlank = strText.find(' ', i);
        const std::size_t nEnd = nBlank == std::string::npos ? strText.size() : nBlank;
        const std::string strWord = strText.substr(i, nEnd - i);
        const int nWidth = DisplayWidth(strWord);
        // The 1 stands for the blank before the word. With nColumns 11, "reader may be busy"
        // breaks after "may": 6 + 1 + 3 is just 10, while "be" would make 13. Requiring nUsed > 0
        // keeps an overlong word from adding an empty line before it.
        if (nUsed > 0 && nUsed + 1 + nWidth > nColumns - 1) {
            strWrapped += '\n';
            nUsed = 0;
        } else if (i > 0) {
            strWrapped += ' ';
            ++nUsed;
        }
        strWrapped += strWord;
        nUsed += nWidth;
        // Steps over the blank found above; the next round writes it back or replaces it by the
        // line break.
        i = nEnd == strText.size() ? nEnd : nEnd + 1;
    }
    return strWrapped;
}

int DisplayWidth(const std::string& strText) {
    int nWidth = 0;
    for (std::size_t i = 0; i < strText.size();) {
        nWidth += CharWidth(NextChar(strText, i));
    }
    return nWidth;
}

namespace {

// One side of the window size: the terminal's own, else the variable's, else 0.
int WindowSize(int fd, unsigned short winsize::*pSide, const char* szVariable) {
    winsize size{};
    // The call can succeed and still report 0 for a terminal whose size was never set, so the
    // value is checked too.
    if (::ioctl(fd, TIOCGWINSZ, &size) == 0 && size.*pSide > 0) {
        return size.*pSide;
    }
    if (const char* szValue = std::getenv(szVariable)) {
        // atoi gives 0 for text that is no number, which then counts as unknown.
        const int nValue = std::atoi(szValue);
        if (nValue > 0) {
            return nValue;
        }
    }
    return 0;
}

}  // namespace

int TerminalColumns(int fd) {
    return WindowSize(fd, &winsize::ws_col, "COLUMNS");
}

int TerminalRows(int fd) {
    return WindowSize(fd, &winsize::ws_row, "LINES");
}

// Tries the layouts from the richest to the barest: two bars, one bar with the file name, one bar
// without it, and percentages alone. Each is measured with bars of width 0 to find the room left
// for the real ones.
std::string BarLine(int nCurrent, int nOverall, const std::string& strFile, double dElapsedS,
                    int nColumns) {
    const std::string strCurrent = std::string(FrontText(FrontTextId::Current)) + " ";
    const std::string strOverall = std::string(FrontText(FrontTextId::Overall)) + " ";
    const std::string strTime = Clock(dElapsedS);
    const std::string strNamed = "  " + EscapeControlCharacters(strFile) + "  " + strTime;
    auto TwoBars = [&](int nWidth, const std::string& strSuffix) {
        return "  " + strCurrent + Bar(nCurrent, nWidth) + " " + Percent(nCurrent) + "   " +
               strOverall + Bar(nOverall, nWidth) + " " + Percent(nOverall) + strSuffix;
    };
    // With an unknown width nothing is measured or cut.
    if (nColumns <= 0) {
        return TwoBars(kClassicBarWidth, strNamed);
    }
    const int nAvailable = nColumns - 1;
    const int nTwoFixed = DisplayWidth(TwoBars(0, strNamed)) - 4;  // without the four brackets
    // The four brackets come off again here, leaving only the room inside the bars. With 99
    // columns available and 60 fixed, each bar gets (99 - 60 - 4) / 2 = 17.
    const int nTwoBar = std::min(kClassicBarWidth, (nAvailable - nTwoFixed - 4) / 2);
    if (nColumns >= kTwoBarColumns && nTwoBar >= kMinBarWidth) {
        return TwoBars(nTwoBar, strNamed);
    }
    // One bar, for the whole run; the current step as a number.
    auto OneBar = [&](int nWidth, const std::string& strSuffix) {
        return "  " + strCurrent + Percent(nCurrent) + "  " + strOverall + Bar(nOverall, nWidth) +
               " " + Percent(nOverall) + strSuffix;
    };
    std::string strSuffix = strNamed;
    // The room inside the single bar: 59 columns available and a line of 45 with an empty bar
    // leave 59 - 43 - 2 = 14.
    int nOneBar = nAvailable - (DisplayWidth(OneBar(0, strSuffix)) - 2) - 2;
    if (nOneBar < kMinBarWidth) {
        // The file name is given up before the bar is; the time stays.
        strSuffix = "  " + strTime;
        nOneBar = nAvailable - (DisplayWidth(OneBar(0, strSuffix)) - 2) - 2;
    }
    std::string strLine = nOneBar >= kMinBarWidth
                              ? OneBar(std::min(kClassicBarWidth, nOneBar), strSuffix)
                              : "  " + strCurrent + Percent(nCurrent) + "  " + strOverall +
                                    Percent(nOverall) + strSuffix;
    // Even the line without bars can be too long for a very narrow terminal, so the cut comes
    // last.
    return CutToWidth(strLine, nAvailable);
}

CTerminalView::CTerminalView(COutputStream& out, COutputStream& err, TerminalViewOptions options)
    : m_out(out), m_err(err), m_options(options) {}

void CTerminalView::OnIdentity(const IdentityEvent& event) {
    if (!m_options.bQuiet) {
        PrintLine(event.strStatusLine);
    }
}

void CTerminalView::OnFile(const FileEvent& event) {
    // No percentage equals -1, so the new file's first progress counts as a change even if its
    // numbers match the last file's.
    m_nShownCurrent = m_nShownOverall = m_nShownTenth = -1;
    if (event.bSkipped && !m_options.bQuiet) {
        PrintLine(std::string(FrontText(FrontTextId::AlreadyInstalled)) + " " +
                  EscapeControlCharacters(event.strName) + " (" + std::to_string(event.nVersion) +
                  ")");
    }
}

void CTerminalView::OnPhase(const PhaseEvent& event) {
    m_bStepText = !event.strText.empty();
    // Each phase counts its tenths afresh.
    m_nShownTenth = -1;
    if (m_bStepText && !m_options.bQuiet) {
        PrintLine(event.strText);
    }
}

void CTerminalView::OnProgress(const ProgressEvent& event) {
    if (m_options.bQuiet) {
        return;
    }
    if (m_options.bBars) {
        // Whole seconds are compared as well, so the clock moves on while the percentages stand
        // still.
        const long nSecond = static_cast<long>(event.dElapsedS);
        if (event.nCurrent != m_nShownCurrent || event.nOverall != m_nShownOverall ||
            nSecond != m_nShownSecond) {
            DrawBars(event.nCurrent, event.nOverall, event.strFile, event.dElapsedS);
        }
        return;
    }
    // Plain output: the progress of a step with a phase text, once per tenth.
    const int nTenth = event.nCurrent / 10;
    // Progress of 12, 15 and 21 writes lines for 12 and 21 only.
    if (m_bStepText && nTenth != m_nShownTenth) {
        m_nShownTenth = nTenth;
        PrintProgressLine(event.nCurrent, event.nOverall, event.strFile, event.dElapsedS);
    }
}

void CTerminalView::OnFileDone(const FileDoneEvent& event) {
    // Cleared before the early return, so that plain progress stays silent until the next phase
    // text.
    m_bStepText = false;
    if (m_options.bQuiet || event.bSkipped) {
        return;
    }
    // The file's final state, which the last step (often one without a text) leaves unshown.
    if (m_options.bBars) {
        if (event.nCurrent != m_nShownCurrent || event.nOverall != m_nShownOverall) {
            DrawBars(event.nCurrent, event.nOverall, event.strName, event.dElapsedS);
        }
    } else if (event.nCurrent != m_nShownCurrent || event.nOverall != m_nShownOverall) {
        PrintProgressLine(event.nCurrent, event.nOverall, event.strName, event.dElapsedS);
    }
    // Needed for a failed file too, which prints no line here but must not leave the bar line open
    // for the error output.
    EndBarLine();
    if (event.bOk) {
        PrintLine(std::string(FrontText(FrontTextId::Downloaded)) + " " +
                  EscapeControlCharacters(event.strName));
    }
}

void CTerminalView::OnDone(const DoneEvent& event) {
    // Written even in quiet mode, unlike the version line below.
    PrintLine(event.strResult);
    if (event.versions.NothingToDo() && event.bOk) {
        PrintLine(NothingToDoText());
    }
    const std::string strVersions = VersionChangeText(event.versions);
    if (!strVersions.empty() && m_options.bVersions && !m_options.bQuiet) {
        PrintLine(strVersions);
    }
    for (const std::string* pLine : {&event.strMessage, &event.strDetail}) {
        if (!pLine->empty()) {
            m_err.Write(*pLine + "\n");
        }
    }
    // The hint is prose: on a narrow terminal it breaks between words.
    if (!event.strHint.empty()) {
        m_err.Write(WrapToWidth(event.strHint, m_options.nErrorColumns) + "\n");
    }
    if (!event.strLogError.empty()) {
        m_err.Write(event.strLogError + "\n");
    }
}

void CTerminalView::DrawBars(int nCurrent, int nOverall, const std::string& strFile,
                             double dElapsedS) {
    m_nShownCurrent = nCurrent;
    m_nShownOverall = nOverall;
    m_nShownSecond = static_cast<long>(dElapsedS);
    m_bBarLineOpen = true;
    // \r and clearing to the line's end: a shorter line leaves nothing of the one before.
    m_out.Write("\r" + BarLine(nCurrent, nOverall, strFile, dElapsedS, m_options.nColumns) +
                (m_options.nColumns > 0 ? "\x1b[K" : ""));
}

void CTerminalView::PrintProgressLine(int nCurrent, int nOverall, const std::string& strFile,
                                      double dElapsedS) {
    // Lets OnFileDone see that the final state is already written. PrintLine resets these values
    // only when a bar line is open.
    m_nShownCurrent = nCurrent;
    m_nShownOverall = nOverall;
    char szTime[32];
    std::snprintf(szTime, sizeof szTime, "%.1f s", dElapsedS);
    PrintLine("  " + std::string(FrontText(FrontTextId::Current)) + " " + Percent(nCurrent) + "  " +
              std::string(FrontText(FrontTextId::Overall)) + " " + Percent(nOverall) + "  " +
              EscapeControlCharacters(strFile) + "  " + szTime);
}

void CTerminalView::EndBarLine() {
    // The flag makes repeated calls write a single newline. Resetting the shown values makes the
    // next progress draw the bars again, even with the same numbers.
    if (m_bBarLineOpen) {
        m_out.Write("\n");
        m_bBarLineOpen = false;
        m_nShownCurrent = m_nShownOverall = -1;
    }
}

void CTerminalView::PrintLine(const std::string& strText) {
    EndBarLine();
    m_out.Write(strText + "\n");
}
