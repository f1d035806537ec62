// SPDX-License-Identifier: MIT
// The download job's plan: everything a run does short of sending. It connects as the run does
// (without the final 'W'), classifies the file or expands the package, chooses the model folder,
// the order and the radio file as the run would, runs every check, and times each step.
#include "core/engine/plan/PlanRun.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "core/engine/files/FileKinds.h"
#include "core/engine/files/PackageFolder.h"
#include "core/engine/job/CDownloadJob.h"
#include "core/engine/plan/PlanReport.h"
#include "core/engine/rules/BatchDecoder.h"
#include "core/engine/rules/PackageChoices.h"
#include "core/engine/times/TransferTimes.h"

namespace {

bool IsFirmware(std::string_view strExtension) {
    return strExtension == ".adl" || strExtension == ".dl" || strExtension == ".bdl" ||
           strExtension == ".mdl";
}

void Refuse(PlannedFile& file, const ReaderStatus& status) {
    file.nCode = status.m_nCode;
    file.strMessage = FormatFinalMessage(status);
}

void Refuse(PlannedFile& file, int nCode) {
    ReaderStatus status;
    status.m_nCode = nCode;
    Refuse(file, status);
}

void AddUnique(std::vector<std::string>& actions, const char* pszAction) {
    if (std::find(actions.begin(), actions.end(), pszAction) == actions.end()) {
        actions.emplace_back(pszAction);
    }
}

}  // namespace

// Builds one plan with the job's own file rules and package steps.
class CPlanBuilder {
public:
    CPlanBuilder(CDownloadJob& job, PlanReport& report, const ReaderTimes& readerTimes)
        : m_job(job),
          m_settings(job.Settings()),
          m_report(report),
          m_readerTimes(readerTimes),
          m_linkTimes{m_settings.m_nConnectMode,
                      m_settings.m_nConnectMode == CONNECT_SERIAL
                          ? BitsPerSecondFromIndex(m_settings.m_nBitsPerSecondIndex)
                          : 0} {}

    void Run(bool bConnect) {
        m_report = {};
        ReaderStatus status;
        // The run's own opening counts also when the plan had no reader to open.
        m_report.nConnectMs = ConnectMs(m_linkTimes);
        if (bConnect && !Connect(status)) {
            Finish(status);
            return;
        }
        m_report.identity = m_settings.m_readerInfo;
        if (IsZipPackagePath(m_settings.m_strFilePath)) {
            PlanPackage(status);
        } else {
            PlanSingleFile();
        }
        Finish(status);
    }

private:
    // The command-line run's opening: the handshake without the final 'W', then the identity.
    bool Connect(ReaderStatus& status) {
        CReaderLink& link = m_settings.m_link;
        m_bConnected = link.Open(status, m_settings.m_nConnectMode, m_settings.m_nSerialPortNum,
                                 BitsPerSecondFromIndex(m_settings.m_nBitsPerSecondIndex), false) &&
                       link.QueryReaderInfo(status, transfer::kWriteTimeoutMs,
                                            transfer::kShortReplyWaitMs, m_settings.m_readerInfo);
        return m_bConnected;
    }

    void Finish(const ReaderStatus& status) {
        if (m_report.nCode == RS_OK && status.m_nCode != RS_OK) {
            m_report.nCode = status.m_nCode;
            m_report.strMessage = FormatFinalMessage(status);
        }
        m_report.total.nExpectedMs += m_report.nConnectMs;
        m_report.total.nLongestMs += m_report.nConnectMs;
    }

    // The run's code at its first refusal.
    void NoteRefusal(const PlannedFile& file) {
        if (m_report.nCode == RS_OK && file.nCode != RS_OK) {
            m_report.nCode = file.nCode;
            m_report.strMessage = file.strMessage;
        }
    }

    void AddToTotal(const PlannedFile& file, int nPauseMs) {
        m_report.total.nExpectedMs += file.time.nExpectedMs + nPauseMs;
        m_report.total.nLongestMs += file.time.nLongestMs + nPauseMs;
        m_report.total.nWaitSeconds += file.time.nWaitSeconds;
    }

    // The checks and steps of one file as DownloadOneFile carries them out.
    PlannedFile PlanFile(const std::string& strPath, const std::string& strName, bool bAnyKind) {
        PlannedFile file;
        file.strName = strName;
        const std::string_view strExtension = FileExtension(strName);

        struct stat info {};
        const bool bReadable = ::stat(strPath.c_str(), &info) == 0 && S_ISREG(info.st_mode);
        file.nBytes = bReadable ? static_cast<long long>(info.st_size) : 0;
        file.nBlocks = BlockCount(file.nBytes);

        ReaderStatus status;
        DownloadPlan plan;
        if (!m_job.ClassifyFile(status, strPath, strName, nullptr, &plan)) {
            Refuse(file, status);
            file.bFailsChecks = true;
            return file;
        }

        FileTimes times;
        times.nBytes = file.nBytes;
        times.bLongRebootWait = m_job.m_bLongRebootWait;
        times.bFactoryDefaults = m_settings.m_bSetFactoryDefs && m_settings.m_bFirmwareDownloaded;

        const bool bAllowed =
            IsFirmware(strExtension) || bAnyKind || m_settings.m_readerInfo.m_bAppMode;
        if (!bAllowed) {
            Refuse(file, RS_BOOTLOADER_FILE_ONLY);
            return file;
        }
        if (strExtension == ".vtb") {
            BatchSummary batch;
            if (!SummarizeBatchFile(strPath.c_str(), batch)) {
                Refuse(file, RS_FILE_OPEN_FAILED);
                return file;
            }
            if (batch.nUnsupportedLetter >= 0) {
                ReaderStatus refused;
                refused.m_nCode = RS_UNSUPPORTED_COMMAND;
                refused.m_nValue = batch.nUnsupportedLetter;
                Refuse(file, refused);
                return file;
            }
            if (batch.nCommands == 0 && !batch.bReboot) {
                Refuse(file, RS_DOWNLOAD_FAILED);
                return file;
            }
            file.nBatchCommands = batch.nCommands;
            file.nBlocks = 0;
            times.nBatchCommands = batch.nCommands;
            times.bBatchReboot = batch.bReboot;
        } else if (!bReadable) {
            Refuse(file, RS_FILE_OPEN_FAILED);
            return file;
        } else if (file.nBytes < 1) {
            Refuse(file, RS_BAD_FILE_SIZE);
            return file;
        }

        StepState state;
        for (int i = 0; i < plan.m_nCount; ++i) {
            const DownloadStep step = plan.m_steps[i];
            const bool bRebootBefore = state.bRebootExpected;
            PlannedStep planned{step,
                                ExpectedStepTime(step, times, m_linkTimes, m_readerTimes, state)};
            file.time.nExpectedMs += planned.time.nExpectedMs;
            file.time.nLongestMs += planned.time.nLongestMs;
            file.time.nWaitSeconds += planned.time.nWaitSeconds;
            file.steps.push_back(planned);
            switch (step) {
                case STEP_AWAIT_INSTALL:
                case STEP_FIXED_INSTALL_WAIT:
                    AddUnique(file.actions, "install");
                    break;
                case STEP_REBOOT_WAIT:
                    if (bRebootBefore) {
                        AddUnique(file.actions, "reboot");
                    }
                    break;
                case STEP_FIXED_REBOOT_WAIT:
                    AddUnique(file.actions, "reboot");
                    break;
                case STEP_REFORMAT_WAIT:
                    AddUnique(file.actions, "reformat");
                    break;
                case STEP_RECONNECT:
                    if (times.bFactoryDefaults) {
                        AddUnique(file.actions, "factory defaults");
                    }
                    break;
                default:
                    break;
            }
        }
        return file;
    }

    void PlanSingleFile() {
        PlannedFile file = PlanFile(m_settings.m_strFilePath, m_settings.m_strFileName, false);
        NoteRefusal(file);
        if (file.nCode == RS_OK) {
            AddToTotal(file, 0);
        } else {
            file.bSent = false;
        }
        m_report.files.push_back(std::move(file));
    }

    // A plan leaves nothing behind: the expanded package goes again, subfolders and all.
    void PlanPackage(ReaderStatus& status) {
        m_report.bPackage = true;
        m_job.m_bLongRebootWait = m_job.IsLongRebootPackage();
        if (!m_job.ExpandZipPackage(status)) {
            return;
        }
        const std::string strFolder = m_job.PackageFolder();
        PlanExpandedPackage(status, strFolder);
        std::error_code error;
        std::filesystem::remove_all(WithoutSlash(strFolder), error);
    }

    void PlanExpandedPackage(ReaderStatus& status, const std::string& strFolder) {
        m_report.strModelFolder = m_settings.m_readerInfo.m_bSecondFamily ? "vt3" : "vt2";

        // The counting pass: every top-level file is checked before anything is sent.
        std::vector<PlannedFile> counted;
        for (const std::string& strName : ListFolderFiles(strFolder)) {
            counted.push_back(PlanFile(strFolder + strName, strName, true));
        }
        const auto firstFailing = std::find_if(counted.begin(), counted.end(),
                                               [](const PlannedFile& f) { return f.bFailsChecks; });
        if (firstFailing != counted.end()) {
            NoteRefusal(*firstFailing);
        }
        if (m_report.nCode != RS_OK) {
            for (PlannedFile& file : counted) {
                file.bSent = false;
                file.strNote = "not sent: the package fails its checks";
            }
            m_report.files = std::move(counted);
            return;
        }

        std::vector<PackageEntry> entries;
        const bool bOrderFile = !FindFileNamed(strFolder, kOrderFileName).empty();
        const bool bRadio = !bOrderFile && m_job.IsRadioPackage();
        if (bOrderFile) {
            m_report.bOrderFile = true;
            if (!ReadOrderFile(status, strFolder, entries)) {
                return;
            }
        } else if (m_job.IsRadioPackage()) {
            if (!ChooseRadioFile(status, strFolder, entries)) {
                return;
            }
        } else {
            for (const PlannedFile& file : counted) {
                entries.push_back({strFolder + file.strName, file.strName});
            }
        }

        bool bStopped = false;
        std::vector<std::string> sentNames;
        for (const PackageEntry& entry : entries) {
            PlannedFile file = PlanFile(entry.strPath, entry.strName, true);
            if (bStopped) {
                file.bSent = false;
                file.strNote = "not sent: the run stops at the refusal before it";
            } else if (file.nCode != RS_OK) {
                NoteRefusal(file);
                file.bSent = false;
                bStopped = true;
            } else {
                // The radio file goes alone, without the pause after each package file.
                AddToTotal(file, bRadio ? 0 : transfer::kPackageFilePauseMs);
            }
            sentNames.push_back(entry.strName);
            m_report.files.push_back(std::move(file));
        }
        // The package's other files are counted but not sent.
        for (PlannedFile& file : counted) {
            if (std::find(sentNames.begin(), sentNames.end(), file.strName) == sentNames.end()) {
                file.bSent = false;
                file.strNote = m_report.bOrderFile ? "not listed in order.txt"
                                                   : "not for this reader's radio chip";
                m_report.files.push_back(std::move(file));
            }
        }
    }

    // The radio chip query (read-only) when a reader is there; without one, the file of each
    // chip is shown and the longer counts.
    bool ChooseRadioFile(ReaderStatus& status, const std::string& strFolder,
                         std::vector<PackageEntry>& entries) {
        if (!m_bConnected) {
            m_report.strRadioChip = "unknown without a reader";
            return ChooseLongerRadioFile(strFolder, entries);
        }
        const std::uint8_t nQuery = kRadioQueryPayload;
        char szText[ReaderStatus::kTextSize] = {};
        int nLength = ReaderStatus::kTextSize;
        const char* pszPrefix = nullptr;
        if (m_settings.m_link.Transact(status, transfer::kWriteTimeoutMs, kRadioQueryCommand,
                                       &nQuery, 1, transfer::kRadioQueryWaitMs, 'd', szText,
                                       &nLength)) {
            m_report.strRadioChip = szText;
            pszPrefix = RadioFilePrefix(szText);
        }
        m_report.nConnectMs += ReceiveMs(m_linkTimes, transfer::kRadioQueryWaitMs, true);
        const std::string strName =
            pszPrefix != nullptr ? FindRadioFile(strFolder, pszPrefix) : std::string();
        if (strName.empty()) {
            if (status.m_nCode == RS_OK) {
                status.m_nCode = RS_UNSUPPORTED_FILE_TYPE;
            }
            return false;
        }
        entries.push_back({strFolder + strName, strName});
        return true;
    }

    bool ChooseLongerRadioFile(const std::string& strFolder, std::vector<PackageEntry>& entries) {
        PackageEntry longest;
        int nLongestMs = -1;
        for (const char* pszReply : {"BC2", "BC4"}) {
            const std::string strName = FindRadioFile(strFolder, RadioFilePrefix(pszReply));
            if (strName.empty()) {
                continue;
            }
            const PlannedFile file = PlanFile(strFolder + strName, strName, true);
            if (file.time.nExpectedMs > nLongestMs) {
                nLongestMs = file.time.nExpectedMs;
                longest = {strFolder + strName, strName};
            }
        }
        if (nLongestMs < 0) {
            ReaderStatus none;
            none.m_nCode = RS_UNSUPPORTED_FILE_TYPE;
            m_report.nCode = none.m_nCode;
            m_report.strMessage = FormatFinalMessage(none);
            return false;
        }
        entries.push_back(longest);
        return true;
    }

    CDownloadJob& m_job;
    LoaderSettings& m_settings;
    PlanReport& m_report;
    const ReaderTimes& m_readerTimes;
    LinkTimes m_linkTimes;
    bool m_bConnected = false;
};

void PlanDownload(CDownloadJob& job, PlanReport& report, const ReaderTimes& readerTimes,
                  bool bConnect) {
    CPlanBuilder(job, report, readerTimes).Run(bConnect);
}
