// SPDX-License-Identifier: MIT
// The face of one reader's download job in a run with several readers: it keeps the reader's
// row up to date, hands each change to the run's sink, passes every call on to a second view
// (the front end's events, JSON lines), and turns the run's cancel flag into the job's Cancel
// at every event pump.
#pragma once

#include <atomic>
#include <cstddef>

#include "cli/multi/ReaderRow.h"
#include "core/app/LoaderSettings.h"
#include "core/engine/job/CDownloadJob.h"
#include "core/engine/job/DownloadView.h"

class CReaderRowView final : public IDownloadView {
public:
    CReaderRowView(std::size_t nIndex, const ReaderDevice& device, const LoaderSettings& settings,
                   IReaderEvents& events, const std::atomic<bool>& bCancel);

    // The job this view shows; set before the job runs.
    void Attach(CDownloadJob& job) { m_pJob = &job; }
    // The view that sees every call as well; none when null.
    void PassOnTo(IDownloadView* pView) { m_pNext = pView; }
    // The row's end: the code and the message, then the Finished event.
    void Finish(int nCode, const std::string& strMessage);
    const ReaderRow& Row() const { return m_row; }
    // The outcome text the job showed (strings 54 to 57).
    const std::string& ResultText() const { return m_strResultText; }

    void BeginRun() override;
    void SetStatusLine(const std::string& strLine) override;
    void SetStepText(const std::string& strText) override;
    void SetCurrentProgress(int nPercent) override;
    void SetOverallProgress(int nPercent) override;
    void PumpEvents() override;
    void AddDownloadedFile(const std::string& strName) override;
    void BeginFile(const std::string& strPath, const std::string& strName,
                   const DownloadPlan& plan) override;
    void BeginStep(DownloadStep eStep) override;
    void SetPhase(int nPhase) override;
    void ReaderReconnected(const ReaderInfo& info) override;
    void SkipFile(const std::string& strPath, const std::string& strName, int nVersion) override;
    void EndFile(const std::string& strName, bool bOk) override;
    void ShowResult(const std::string& strText, bool bSuccess) override;
    void ShowFailureMessage(const std::string& strMessage) override;
    void EndCommandLineRun(int nExitCode) override;
    void EnableBackAndFinish() override;

private:
    void SetStage(const std::string& strStage);
    void Emit(ReaderEvent event);

    std::size_t m_nIndex;
    const LoaderSettings& m_settings;
    IReaderEvents& m_events;
    const std::atomic<bool>& m_bCancel;
    CDownloadJob* m_pJob = nullptr;
    IDownloadView* m_pNext = nullptr;
    ReaderRow m_row;
    int m_nShownCurrent = -1;
    int m_nShownOverall = -1;
    std::string m_strResultText;
};
