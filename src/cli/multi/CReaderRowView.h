// SPDX-License-Identifier: MIT
// The face of one reader's download job in a run with several readers: it keeps the reader's
// row up to date, hands each change to the run's sink, and turns the run's cancel flag into
// the job's Cancel at every event pump.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <utility>

#include "cli/multi/ReaderRow.h"
#include "core/app/LoaderSettings.h"
#include "core/engine/CDownloadJob.h"
#include "core/engine/DownloadView.h"

class CReaderRowView final : public IDownloadView {
public:
    CReaderRowView(std::size_t nIndex, const ReaderDevice& device, const LoaderSettings& settings,
                   IReaderEvents& events, const std::atomic<bool>& bCancel);

    // The job this view shows; set before the job runs.
    void Attach(CDownloadJob& job) { m_pJob = &job; }
    // Called at every event pump.
    void SetPumpHook(std::function<void()> fnHook) { m_fnPumpHook = std::move(fnHook); }
    // The row's end: the code and the message, then the Finished event.
    void Finish(int nCode, const std::string& strMessage);
    const ReaderRow& Row() const { return m_row; }

    void BeginRun() override {}
    void SetStatusLine(const std::string& strLine) override;
    void SetStepText(const std::string& strText) override;
    void SetCurrentProgress(int nPercent) override;
    void SetOverallProgress(int nPercent) override;
    void PumpEvents() override;
    void AddDownloadedFile(const std::string& strName) override;
    void ShowResult(const std::string& strText, bool bSuccess) override;
    void ShowFailureMessage(const std::string&) override {}
    void EndCommandLineRun(int) override {}
    void EnableBackAndFinish() override {}

    // The outcome text the job showed (strings 54 to 57).
    const std::string& ResultText() const { return m_strResultText; }

private:
    void Emit(ReaderEvent event);

    std::size_t m_nIndex;
    const LoaderSettings& m_settings;
    IReaderEvents& m_events;
    const std::atomic<bool>& m_bCancel;
    CDownloadJob* m_pJob = nullptr;
    std::function<void()> m_fnPumpHook;
    ReaderRow m_row;
    int m_nShownCurrent = -1;
    int m_nShownOverall = -1;
    std::string m_strResultText;
};
