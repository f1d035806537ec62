// SPDX-License-Identifier: MIT
#include "cli/TerminalView.h"

#include "core/base/ShownText.h"

namespace {

// Shows a download's progress and messages on two C streams, as redrawn bars or as plain lines.
// The progress setters merely store clamped values; PumpEvents compares them with what was last
// shown and writes when they differ. Bars leave the cursor on an open line, so the other output
// goes through EndBarLine first.
constexpr int kBarWidth = 24;

std::string Bar(int nPercent) {
    // Whole-number division rounds down: 50 % fills 12 of 24 places and 99 % fills 23, so the bar
    // is full at 100 % alone. A value outside 0 to 100 would make one of the two lengths negative
    // and, after the cast, huge, hence Clamp.
    const int nFilled = nPercent * kBarWidth / 100;
    return "[" + std::string(static_cast<std::size_t>(nFilled), '#') +
           std::string(static_cast<std::size_t>(kBarWidth - nFilled), '.') + "]";
}

int Clamp(int nPercent) {
    return nPercent < 0 ? 0 : (nPercent > 100 ? 100 : nPercent);
}

}  // namespace

CTerminalView::CTerminalView(std::FILE* pOut, std::FILE* pErr, bool bBars)
    : m_pOut(pOut), m_pErr(pErr), m_bBars(bBars) {}

void CTerminalView::BeginRun() {
    // A clamped percentage is never -1, so the next pump counts as a change and writes even 0 %.
    m_nShownCurrent = m_nShownOverall = m_nShownTenth = -1;
}

void CTerminalView::SetStatusLine(const std::string& strLine) {
    // The line starts with a line feed (it stands below a header title on the page).
    const std::size_t nStart = strLine.find_first_not_of('\n');
    PrintLine(nStart == std::string::npos ? std::string() : strLine.substr(nStart));
}

void CTerminalView::SetStepText(const std::string& strText) {
    m_strStepText = strText;
    // Forgetting the last tenth gives a new step its own first progress line, even if it starts in
    // the tenth where the previous one stopped.
    m_nShownTenth = -1;
    if (!strText.empty()) {
        PrintLine(strText);
    }
}

void CTerminalView::SetCurrentProgress(int nPercent) {
    m_nCurrent = Clamp(nPercent);
}

void CTerminalView::SetOverallProgress(int nPercent) {
    m_nOverall = Clamp(nPercent);
}

void CTerminalView::PumpEvents() {
    // The hook runs before drawing, so a line it prints is followed by fresh bars in the same
    // pump.
    if (m_fnPumpHook) {
        m_fnPumpHook();
    }
    if (m_bBars) {
        if (m_nCurrent != m_nShownCurrent || m_nOverall != m_nShownOverall) {
            DrawBars();
        }
        return;
    }
    // Plain output: the progress of a step with a phase text, once per tenth.
    const int nTenth = m_nCurrent / 10;
    // 40 to 49 % share tenth 4 and give one line; 100 % is tenth 10. Without a step text nothing
    // is written.
    if (!m_strStepText.empty() && nTenth != m_nShownTenth) {
        m_nShownTenth = nTenth;
        std::fprintf(m_pOut, "  current %3d %%  overall %3d %%\n", m_nCurrent, m_nOverall);
        std::fflush(m_pOut);
    }
}

void CTerminalView::AddDownloadedFile(const std::string& strName) {
    // A file name may hold control characters that would act on the terminal, so they are escaped.
    PrintLine("Downloaded: " + EscapeControlCharacters(strName));
}

void CTerminalView::ShowResult(const std::string& strText, bool) {
    PrintLine(strText);
}

void CTerminalView::ShowFailureMessage(const std::string& strMessage) {
    // The bars stand on the other stream, yet both may be the same terminal.
    EndBarLine();
    std::fprintf(m_pErr, "%s\n", strMessage.c_str());
    std::fflush(m_pErr);
}

void CTerminalView::EndCommandLineRun(int) {
    EndBarLine();
}

void CTerminalView::EnableBackAndFinish() {
    EndBarLine();
}

void CTerminalView::DrawBars() {
    m_nShownCurrent = m_nCurrent;
    m_nShownOverall = m_nOverall;
    m_bBarLineOpen = true;
    // The carriage return goes back to the line's start and fixed widths let the new text cover
    // the old.
    std::fprintf(m_pOut, "\r  current %s %3d %%   overall %s %3d %%", Bar(m_nCurrent).c_str(),
                 m_nCurrent, Bar(m_nOverall).c_str(), m_nOverall);
    std::fflush(m_pOut);
}

void CTerminalView::EndBarLine() {
    if (m_bBarLineOpen) {
        std::fputc('\n', m_pOut);
        std::fflush(m_pOut);
        m_bBarLineOpen = false;
        // Marks the bars as not shown, so the next pump draws them again below the printed text.
        m_nShownCurrent = m_nShownOverall = -1;
    }
}

void CTerminalView::PrintLine(const std::string& strText) {
    EndBarLine();
    std::fprintf(m_pOut, "%s\n", strText.c_str());
    std::fflush(m_pOut);
}
