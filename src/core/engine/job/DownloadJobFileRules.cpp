// SPDX-License-Identifier: MIT
// The download job's file rules: the kind of a file, the firmware checks against the reader's
// identity, and the plan of steps that downloads it.
#include <initializer_list>

#include "core/engine/files/FileKinds.h"
#include "core/engine/job/CDownloadJob.h"
#include "core/engine/rules/FirmwareHeader.h"

namespace {

constexpr int kMinVersion = 2016;
constexpr int kMaxVersion = 9999;
constexpr int kOldAppFrom = 2016;
constexpr int kOldAppTo = 2362;
constexpr int kNewFileSystemFrom = 16;

DownloadPlan MakePlan(std::initializer_list<DownloadStep> steps) {
    DownloadPlan plan;
    for (const DownloadStep step : steps) {
        plan.m_steps[plan.m_nCount++] = step;
    }
    return plan;
}

const DownloadPlan kInstallPlan =
    MakePlan({STEP_SEND, STEP_AWAIT_INSTALL, STEP_REBOOT_WAIT, STEP_RECONNECT});
const DownloadPlan kBatchPlan =
    MakePlan({STEP_SEND, STEP_BATCH_REBOOT, STEP_REBOOT_WAIT, STEP_RECONNECT});
const DownloadPlan kRebootPlan =
    MakePlan({STEP_SEND, STEP_EXPECT_REBOOT, STEP_REBOOT_WAIT, STEP_RECONNECT});
const DownloadPlan kStorePlan = MakePlan({STEP_SEND, STEP_AWAIT_STORE});
const DownloadPlan kReformatBeforeRebootPlan =
    MakePlan({STEP_SEND, STEP_AWAIT_INSTALL, STEP_REFORMAT_WAIT, STEP_REBOOT_WAIT, STEP_RECONNECT});
const DownloadPlan kReformatAfterRebootPlan =
    MakePlan({STEP_SEND, STEP_AWAIT_INSTALL, STEP_REBOOT_WAIT, STEP_REFORMAT_WAIT, STEP_RECONNECT});
const DownloadPlan kFixedWaitsPlan =
    MakePlan({STEP_SEND, STEP_AWAIT_INSTALL, STEP_FIXED_REBOOT_WAIT, STEP_FIXED_INSTALL_WAIT,
              STEP_FIXED_REBOOT_WAIT, STEP_RECONNECT});

bool CheckVersionRange(ReaderStatus& status, const FirmwareHeader& header) {
    if (header.m_nVersion > kMaxVersion) {
        status.m_nCode = RS_VERSION_TOO_HIGH;
        return false;
    }
    if (header.m_nVersion < kMinVersion) {
        status.m_nCode = RS_VERSION_TOO_LOW;
        return false;
    }
    return true;
}

// A reader in its bootloader that knows no OEM ID takes any OEM's file.
bool OemMatches(const FirmwareHeader& header, const ReaderInfo& reader) {
    return header.m_nOemId == reader.m_nOemId || (!reader.m_bAppMode && reader.m_nOemId == 0);
}

DownloadPlan ApplicationPlan(const FirmwareHeader& header, const ReaderInfo& reader,
                             const std::string& strName) {
    if (reader.m_nAppVersion >= kOldAppFrom && reader.m_nAppVersion <= kOldAppTo &&
        header.m_nVersion <= kOldAppTo) {
        return kReformatBeforeRebootPlan;
    }
    if (StartsWithNoCase(strName, "M771040")) {
        return kFixedWaitsPlan;
    }
    if (reader.m_nAppVersion == 0 && header.m_nFileSystemVersion >= kNewFileSystemFrom) {
        return kReformatAfterRebootPlan;
    }
    if (header.m_nFileSystemVersion == reader.m_nFileSystemVersion) {
        return kInstallPlan;
    }
    return kReformatAfterRebootPlan;
}

}  // namespace

bool CDownloadJob::IsInstalled(const std::string& strName, const FirmwareHeader& header) const {
    const std::string_view strExtension = FileExtension(strName);
    const ReaderInfo& reader = m_settings.m_readerInfo;
    int nInstalled = 0;
    if (strExtension == ".dl" || strExtension == ".adl") {
        // A reader in its bootloader does not run its application, whatever version it names.
        nInstalled = reader.m_bAppMode ? reader.m_nAppVersion : 0;
    } else if (strExtension == ".bdl" || strExtension == ".mdl") {
        nInstalled = reader.m_nBootVersion;
    }
    // 0: the reader does not know the version, so nothing is taken as installed.
    return nInstalled != 0 && nInstalled == header.m_nVersion;
}

bool CDownloadJob::ClassifyFile(ReaderStatus& status, const std::string& strPath,
                                const std::string& strName, int* pnStepCount, DownloadPlan* pPlan) {
    std::optional<FirmwareHeader> header;
    return ClassifyFile(status, strPath, strName, pnStepCount, pPlan, header);
}

bool CDownloadJob::ClassifyFile(ReaderStatus& status, const std::string& strPath,
                                const std::string& strName, int* pnStepCount, DownloadPlan* pPlan,
                                std::optional<FirmwareHeader>& headerRead) {
    const std::string_view strExtension = FileExtension(strName);
    const ReaderInfo& reader = m_settings.m_readerInfo;
    FirmwareHeader header;
    DownloadPlan plan;
    headerRead.reset();

    if (strExtension == ".adl" || strExtension == ".mdl") {
        if (strExtension == ".adl") {
            m_settings.m_bFirmwareDownloaded = true;
        }
        if (!ReadFirmwareHeader(status, strPath, header) || !CheckVersionRange(status, header)) {
            return false;
        }
        plan = kInstallPlan;
    } else if (strExtension == ".bdl") {
        if (!ReadFirmwareHeader(status, strPath, header)) {
            return false;
        }
        if (!OemMatches(header, reader)) {
            status.m_nCode = RS_BDL_OEM_MISMATCH;
            return false;
        }
        plan = kInstallPlan;
    } else if (strExtension == ".vtb") {
        plan = kBatchPlan;
    } else if (strExtension == ".dl") {
        m_settings.m_bFirmwareDownloaded = true;
        if (!ReadFirmwareHeader(status, strPath, header) || !CheckVersionRange(status, header)) {
            return false;
        }
        if (header.m_nMinBootVersion > reader.m_nBootVersion) {
            status.m_nCode = RS_BOOTLOADER_TOO_OLD;
            return false;
        }
        if (!OemMatches(header, reader)) {
            status.m_nCode = RS_DL_OEM_MISMATCH;
            return false;
        }
        plan = ApplicationPlan(header, reader, strName);
    } else if (strExtension == ".imf" || strExtension == ".kb") {
        plan = kRebootPlan;
    } else if (strExtension == ".rdl") {
        plan = kInstallPlan;
    } else {
        plan = kStorePlan;
    }

    if (strExtension == ".adl" || strExtension == ".mdl" || strExtension == ".bdl" ||
        strExtension == ".dl") {
        headerRead = header;
    }
    if (pnStepCount != nullptr) {
        *pnStepCount = plan.m_nCount;
    }
    if (pPlan != nullptr) {
        *pPlan = plan;
    }
    return true;
}
