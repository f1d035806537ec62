// SPDX-License-Identifier: MIT
// The view of a download job that runs against the stand-in reader: it notes what the job did,
// file by file and step by step, with the time on the run's clock and the commands the stand-in
// received meanwhile. It also plays the terminal run's removal watch: a USB reader that reboots
// during a timed wait leaves the bus, and the link is then marked closed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/engine/job/DownloadView.h"
#include "core/engine/plan/StandInReader.h"
#include "core/link/CReaderLink.h"

class CDownloadJob;

// One step as it ran: its time span on the run's clock and the commands it sent ([first, end)
// of the stand-in's commands).
struct RecordedStep {
    DownloadStep eStep = STEP_NONE;
    std::int64_t nStartMs = 0;
    std::int64_t nEndMs = 0;
    int nWaitSeconds = 0;
    std::size_t nFirstCommand = 0;
    std::size_t nEndCommand = 0;
    bool bClosedLink = false;  // the link was closed during the step
};

struct RecordedFile {
    std::string strName;
    std::string strPath;
    DownloadPlan plan;
    bool bBegun = false;  // it passed its checks and its plan started
    bool bOk = false;
    bool bSkipped = false;        // the reader already ran its version: none of its steps ran
    int nVersion = 0;             // a skipped file's version
    long long nSkippedBytes = 0;  // a skipped file's size (its folder is gone by the report)
    std::int64_t nStartMs = 0;
    std::vector<RecordedStep> steps;
};

struct RecordedRun {
    std::vector<RecordedFile> files;
    bool bPackage = false;
    std::string strModelFolder;
    std::optional<PackageOrder> order;
    std::int64_t nEndMs = 0;
};

class CRunRecorder final : public IDownloadView {
public:
    CRunRecorder(CStandInReader& reader, CReaderLink& link);

    // The job whose current file the recorder names (it must outlive the recording).
    void Follow(const CDownloadJob& job) { m_pJob = &job; }
    const RecordedRun& Run() const { return m_run; }

    void BeginRun() override {}
    void SetStatusLine(const std::string&) override {}
    void SetStepText(const std::string&) override {}
    void SetCurrentProgress(int) override {}
    void SetOverallProgress(int) override {}
    void PumpEvents() override;
    void AddDownloadedFile(const std::string&) override {}
    void BeginFile(const std::string& strPath, const std::string& strName,
                   const DownloadPlan& plan) override;
    void SkipFile(const std::string& strPath, const std::string& strName, int nVersion) override;
    void BeginStep(DownloadStep eStep) override;
    void BeginWait(int nSeconds) override;
    void EndFile(const std::string& strName, bool bOk) override;
    void BeginPackage(const std::string& strModelFolder) override;
    void ChoosePackageOrder(PackageOrder eOrder) override;
    void ShowResult(const std::string&, bool) override;
    void ShowFailureMessage(const std::string&) override {}
    void EndCommandLineRun(int) override {}
    void EnableBackAndFinish() override {}

private:
    void EndStep();
    std::int64_t NowMs() const { return m_link.Clock().NowMs(); }

    CStandInReader& m_reader;
    CReaderLink& m_link;
    const CDownloadJob* m_pJob = nullptr;
    RecordedRun m_run;
    bool m_bInFile = false;
    bool m_bInStep = false;
    int m_nClosesAtStep = 0;
};
