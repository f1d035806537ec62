// SPDX-License-Identifier: MIT
// The download job: one whole download (one file or one zip package) from its start to its
// outcome, shown through a view. One job lives as long as the download page (or the terminal
// run) and runs OnStartDownload once per activation; m_bLongRebootWait and m_bCancel carry over
// between runs. No terminal or Qt code lives here.
#pragma once

#include <optional>
#include <string>

#include "core/app/LoaderSettings.h"
#include "core/base/ReaderStatus.h"
#include "core/engine/files/RunFolder.h"
#include "core/engine/job/DownloadView.h"
#include "core/engine/job/RunVersions.h"
#include "core/engine/rules/DownloadPlan.h"
#include "core/engine/rules/FirmwareHeader.h"

class IReaderReturnWatch;

class CDownloadJob {
public:
    // strTempFolder: the private per-user folder (see DefaultTempFolder); it ends in '/'. Empty
    // means there is none. Packages are expanded into a folder of this job's own below its "plr/",
    // made at the first package and removed with the job.
    CDownloadJob(LoaderSettings& settings, IDownloadView& view, std::string strTempFolder);

    // The whole run: connect (command line), classify or expand, download, show the outcome.
    void OnStartDownload();

    // The user cancelled or closed the wizard; the next progress report stops the run.
    void Cancel() { m_bCancel = true; }

    // File rules: kind, firmware checks and the plan. Either output may be null.
    bool ClassifyFile(ReaderStatus& status, const std::string& strPath, const std::string& strName,
                      int* pnStepCount, DownloadPlan* pPlan);
    // Sends the file named by m_strFilePath / m_strFileName and carries out its plan.
    bool DownloadOneFile(ReaderStatus& status, bool bAnyKind);

    // Zip packages (folder paths end in '/').
    bool DownloadZipPackage(ReaderStatus& status);
    // What a package download does before anything is counted or sent: empties the job's
    // package folder, expands the package (m_settings.m_strFilePath) into it and lifts the
    // reader's model folder up. PackageFolder() names the folder.
    bool ExpandZipPackage(ReaderStatus& status);
    bool CountPlanSteps(ReaderStatus& status, const std::string& strFolder, int& nTotal);
    bool DownloadFolderFiles(ReaderStatus& status, const std::string& strFolder);
    bool DownloadByOrderFile(ReaderStatus& status, const std::string& strFolder);
    bool DownloadRadioFirmware(ReaderStatus& status, const std::string& strFolder);

    // Phase text on a phase change, both bars, then the view's event pump.
    void ShowProgress(int nPercent, int nPhase);

    // The folder that packages are expanded into ("…/plr/run-XXXXXX/package/"); empty before the
    // job's first package.
    std::string PackageFolder() const;

    // The status the last run ended with (its code is the exit code of a command-line run).
    const ReaderStatus& FinalStatus() const { return m_finalStatus; }
    // The reader's versions as the last run read them, and those its firmware files name.
    const RunVersions& Versions() const { return m_versions; }
    // The last run was cancelled while it waited for the reader to install, store or reformat,
    // or to reboot: the reader had taken a whole file and may still be busy with it.
    bool CancelledWhileReaderBusy() const;

    // Job state (read by the views and tests).
    int m_nStepsDone = 0;
    int m_nStepCount = 0;
    std::string m_strFilePath;
    std::string m_strFileName;
    bool m_bLongRebootWait = false;
    bool m_bCancel = false;
    int m_nLastPhase = PHASE_NONE;
    // The phase of the progress report that turned a cancel into the run's end.
    int m_nCancelledPhase = PHASE_NONE;
    // When set, reboot and reformat waits end as soon as the reader is back and answers.
    IReaderReturnWatch* m_pReturnWatch = nullptr;

private:
    // ClassifyFile that also hands out the header of a firmware file that passed its checks
    // (none for the other kinds and on failure).
    bool ClassifyFile(ReaderStatus& status, const std::string& strPath, const std::string& strName,
                      int* pnStepCount, DownloadPlan* pPlan,
                      std::optional<FirmwareHeader>& headerRead);
    // The reader already runs the firmware in the file of this name with this header: the
    // application's version for application firmware while the reader runs its application,
    // the bootloader's for bootloader firmware, compared with the identity the run began with.
    // Files of the other kinds have no version to compare.
    bool IsInstalled(const std::string& strName, const FirmwareHeader& header) const;
    // The link was opened again during the file's plan: its identity is the reader's now.
    void NoteReconnect();
    // The model folder of the reader's family, whose files a package download lifts up.
    const char* ModelFolderName() const;
    // A package whose name begins "M771051": its reboot waits last 30 s.
    bool IsLongRebootPackage() const;
    // A radio firmware package ("M771062..."): only the file for the reader's chip is sent.
    bool IsRadioPackage() const;
    // One file of a package: becomes the file being sent, then a 100 ms pause follows it.
    bool DownloadPackageFile(ReaderStatus& status, const std::string& strPath,
                             const std::string& strName);

    LoaderSettings& m_settings;
    IDownloadView& m_view;
    std::string m_strTempFolder;
    CRunFolder m_runFolder;
    ReaderStatus m_finalStatus;
    RunVersions m_versions;
};

// A command-line run's opening: the link opened as the settings name it (the handshake without
// its final 'W'), then the identity queried into the settings.
bool OpenCommandLineLink(LoaderSettings& settings, ReaderStatus& status);

// The progress callback handed to the transfer with the job as context: shows the report and
// answers false once the job was cancelled.
bool DownloadProgressCallback(void* pJob, int nPercent, int nPhase);

// The message of a failed run's status: the engine's messages for codes from 100, the reader's
// below. Composed in 200 characters like every message, but for the message of a package folder
// that could not be made, which always names the folder.
std::string FormatFinalMessage(const ReaderStatus& status);

// The outcome text of a run of this file or package that succeeded or failed (strings 54 to 57).
std::string RunResultText(const std::string& strFilePath, bool bOk);

// The private per-user temporary folder: $XDG_CACHE_HOME/pellorin/ (default ~/.cache/pellorin/);
// empty when neither variable is set. Not created here.
std::string DefaultTempFolder();
