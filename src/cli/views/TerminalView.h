// SPDX-License-Identifier: MIT
// The human face of a terminal run, a sink of its events. On a terminal it draws the current
// and the overall progress as bars on one line that fits the terminal's width, with the file's
// name and the elapsed time; into a pipe or a file it writes plain lines: the phase texts, a
// progress line every 10 % and the final state of each file, each with the file's name and the
// elapsed seconds. The outcome goes to the output, a failure's message, detail and hint to the
// error stream. Quiet: only the outcome and the failure lines.
#pragma once

#include <string>

#include "cli/output/OutputStream.h"
#include "cli/output/RunEvents.h"

struct TerminalViewOptions {
    bool bBars = false;     // the output is a terminal
    int nColumns = 0;       // its width; 0 when unknown
    int nErrorColumns = 0;  // the error stream's width when it is a terminal, else 0
    bool bQuiet = false;
    // After the outcome, the reader's versions before and after (--skip-current asks for them;
    // without it a run ends with its outcome line as it always has).
    bool bVersions = false;
};

class CTerminalView final : public IRunEventSink {
public:
    CTerminalView(COutputStream& out, COutputStream& err, TerminalViewOptions options);

    void OnIdentity(const IdentityEvent& event) override;
    void OnFile(const FileEvent& event) override;
    void OnPhase(const PhaseEvent& event) override;
    void OnProgress(const ProgressEvent& event) override;
    void OnFileDone(const FileDoneEvent& event) override;
    void OnDone(const DoneEvent& event) override;

    // Ends an open bar line (before other output reaches the terminal, e.g. on a signal).
    void EndBarLine();

private:
    void DrawBars(int nCurrent, int nOverall, const std::string& strFile, double dElapsedS);
    void PrintProgressLine(int nCurrent, int nOverall, const std::string& strFile,
                           double dElapsedS);
    void PrintLine(const std::string& strText);

    COutputStream& m_out;
    COutputStream& m_err;
    TerminalViewOptions m_options;
    bool m_bStepText = false;  // a phase text stands above the progress
    // What the output shows now: bars drawn (terminal) or the last line written (plain).
    int m_nShownCurrent = -1;
    int m_nShownOverall = -1;
    long m_nShownSecond = -1;
    int m_nShownTenth = -1;
    bool m_bBarLineOpen = false;
};

// The bar line for a width (0: unknown, the classic layout of two 24-character bars). The line
// never takes more than nColumns - 1 columns, so the terminal never wraps it; below 80 columns
// the current bar gives way first.
std::string BarLine(int nCurrent, int nOverall, const std::string& strFile, double dElapsedS,
                    int nColumns);

// The text broken at blanks into lines of at most nColumns - 1 columns, so that the terminal
// never splits a word; a longer word stays whole. nColumns 0 leaves the text as it is.
std::string WrapToWidth(const std::string& strText, int nColumns);

// Columns a UTF-8 text takes on a terminal (East Asian wide characters take two).
int DisplayWidth(const std::string& strText);
// The longest start of the text that takes at most nColumns columns.
std::string CutToWidth(const std::string& strText, int nColumns);
// The longest end of the text that takes at most nColumns columns.
std::string TailToWidth(const std::string& strText, int nColumns);

// The terminal's width: TIOCGWINSZ on the descriptor, else $COLUMNS, else 0.
int TerminalColumns(int fd);
// The terminal's height: TIOCGWINSZ on the descriptor, else $LINES, else 0.
int TerminalRows(int fd);
