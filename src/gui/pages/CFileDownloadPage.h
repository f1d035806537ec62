// SPDX-License-Identifier: MIT
// Page 206: runs the download job as soon as it becomes current and is the job's view: the
// step text, the current and overall bars, the downloaded files, the result text and icon.
// While the job runs, only Cancel acts; it asks the job to stop at its next progress report.
#pragma once

#include <QIcon>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>

#include <memory>

#include "core/engine/job/CDownloadJob.h"
#include "core/engine/job/DownloadView.h"
#include "core/engine/presence/ReaderPresence.h"
#include "gui/DesktopSignals.h"
#include "gui/pages/CWizardPage.h"

class CFileDownloadPage final : public CWizardPage, public IDownloadView {
    Q_OBJECT

public:
    explicit CFileDownloadPage(LoaderSettings* pSettings, QWidget* pParent = nullptr);

    void OnInitDialog() override;
    void OnSetActive() override;
    void OnCancel() override;

    bool IsRunning() const { return m_bRunning; }
    // From now on every run ends its reboot and reformat waits once the reader is back and
    // answers (the setting FastReconnect): the reader that the link opens.
    void EndRebootWaitsWhenBack();
    CDownloadJob& Job() { return m_job; }

    // IDownloadView.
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

signals:
    // The job of this activation has returned.
    void DownloadFinished();
    // A command-line run is over: the wizard ends with result 0.
    void EndWizardRequested();

private:
    void OnStartDownload();

    CDownloadJob m_job;
    bool m_bEndWaitsWhenBack = false;
    std::unique_ptr<IReaderReturnWatch> m_pReturnWatch;
    bool m_bRunning = false;
    CDesktopSignals m_desktop;
    QIcon m_hIconSuccess;
    QIcon m_hIconFailure;
    QLabel* m_stcResult;
    QLabel* m_stcStepText;
    QProgressBar* m_prgOverall;
    QProgressBar* m_prgCurrent;
    QListWidget* m_lstDownloaded;
    QLabel* m_stcResultIcon;
};
