// SPDX-License-Identifier: MIT
// The terminal face of a download job. On a terminal it draws the current and the overall
// progress as bars on one line, redrawn when a percentage changes; into a pipe or a file it
// writes plain lines: the phase text when it changes and a progress line every 10 %.
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <utility>

#include "core/engine/DownloadView.h"

class CTerminalView final : public IDownloadView {
public:
    // pOut: progress, files and outcome; pErr: failure messages. bBars: draw bars (a terminal).
    CTerminalView(std::FILE* pOut, std::FILE* pErr, bool bBars);

    // Called at every event pump, for what the run watches while the job runs.
    void SetPumpHook(std::function<void()> fnHook) { m_fnPumpHook = std::move(fnHook); }

    void BeginRun() override;
    void SetStatusLine(const std::string& strLine) override;
    void SetStepText(const std::string& strText) override;
    void SetCurrentProgress(int nPercent) override;
    void SetOverallProgress(int nPercent) override;
    void PumpEvents() override;
    void AddDownloadedFile(const std::string& strName) override;
    void ShowResult(const std::string& strText, bool bSuccess) override;
    void ShowFailureMessage(const std::string& strMessage) override;
    void EndCommandLineRun(int nExitCode) override;
    void EnableBackAndFinish() override;

private:
    void DrawBars();
    void EndBarLine();
    void PrintLine(const std::string& strText);

    std::FILE* m_pOut;
    std::FILE* m_pErr;
    bool m_bBars;
    std::string m_strStepText;
    int m_nCurrent = 0;
    int m_nOverall = 0;
    // What the output shows now: bars drawn (terminal) or the last tenth written (plain).
    int m_nShownCurrent = -1;
    int m_nShownOverall = -1;
    int m_nShownTenth = -1;
    bool m_bBarLineOpen = false;
    std::function<void()> m_fnPumpHook;
};
