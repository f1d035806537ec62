// SPDX-License-Identifier: MIT
#include "core/engine/plan/RunRecorder.h"

#include <sys/stat.h>

#include "core/base/ConnectMode.h"
#include "core/engine/job/CDownloadJob.h"

CRunRecorder::CRunRecorder(CStandInReader& reader, CReaderLink& link)
    : m_reader(reader), m_link(link) {}

void CRunRecorder::PumpEvents() {
    if (m_link.m_nMode == CONNECT_USB && m_link.m_bWaiting && m_link.m_bOpen &&
        !m_reader.IsPresent()) {
        ReaderStatus status;
        m_link.MarkClosed(status, false);
    }
}

void CRunRecorder::BeginFile(const std::string& strPath, const std::string& strName,
                             const DownloadPlan& plan) {
    RecordedFile file;
    file.strName = strName;
    file.strPath = strPath;
    file.plan = plan;
    file.bBegun = true;
    file.nStartMs = NowMs();
    m_run.files.push_back(std::move(file));
    m_bInFile = true;
}

void CRunRecorder::SkipFile(const std::string& strPath, const std::string& strName, int nVersion) {
    BeginFile(strPath, strName, DownloadPlan{});
    RecordedFile& file = m_run.files.back();
    file.bOk = true;
    file.bSkipped = true;
    file.nVersion = nVersion;
    struct stat info {};
    if (::stat(strPath.c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
        file.nSkippedBytes = static_cast<long long>(info.st_size);
    }
    m_bInFile = false;
}

void CRunRecorder::BeginStep(DownloadStep eStep) {
    EndStep();
    m_reader.StepBegins();
    RecordedStep step;
    step.eStep = eStep;
    step.nStartMs = NowMs();
    step.nFirstCommand = m_reader.Commands().size();
    m_nClosesAtStep = m_reader.CloseCount();
    m_run.files.back().steps.push_back(step);
    m_bInStep = true;
}

void CRunRecorder::BeginWait(int nSeconds) {
    m_reader.WaitBegins();
    if (m_bInStep) {
        m_run.files.back().steps.back().nWaitSeconds += nSeconds;
    }
}

void CRunRecorder::EndStep() {
    if (!m_bInStep) {
        return;
    }
    RecordedStep& step = m_run.files.back().steps.back();
    step.nEndMs = NowMs();
    step.nEndCommand = m_reader.Commands().size();
    step.bClosedLink = m_reader.CloseCount() > m_nClosesAtStep;
    m_bInStep = false;
}

void CRunRecorder::EndFile(const std::string& strName, bool bOk) {
    EndStep();
    m_reader.StepBegins();
    if (!m_bInFile) {
        // Refused by its checks: no plan began.
        RecordedFile file;
        file.strName = strName;
        file.strPath = m_pJob != nullptr ? m_pJob->m_strFilePath : std::string();
        file.nStartMs = NowMs();
        m_run.files.push_back(std::move(file));
    }
    m_run.files.back().bOk = bOk;
    m_bInFile = false;
}

void CRunRecorder::BeginPackage(const std::string& strModelFolder) {
    m_run.bPackage = true;
    m_run.strModelFolder = strModelFolder;
}

void CRunRecorder::ChoosePackageOrder(PackageOrder eOrder) {
    m_run.order = eOrder;
}

void CRunRecorder::ShowResult(const std::string&, bool) {
    m_run.nEndMs = NowMs();
}
