// SPDX-License-Identifier: MIT
// The download job's zip packages: expand into the private package folder, lift the reader's
// model folder up, check and count every file, then send them in the package's order.
#include <sys/stat.h>

#include <cstdio>
#include <vector>

#include "core/base/ShownText.h"
#include "core/engine/files/FileKinds.h"
#include "core/engine/files/PackageFolder.h"
#include "core/engine/files/ZipExtract.h"
#include "core/engine/job/CDownloadJob.h"
#include "core/engine/rules/PackageChoices.h"
#include "core/engine/times/TransferTimes.h"

namespace {

constexpr char kRunFoldersName[] = "plr/";
constexpr char kPackageFolderName[] = "package";
// Folder and file names of a package match without regard to ASCII case.
constexpr char kFirstFamilyFolder[] = "vt2";
constexpr char kSecondFamilyFolder[] = "vt3";

// The response text is shown in messages, so a name goes in with its control characters
// written out.
void SetText(ReaderStatus& status, const std::string& strText) {
    std::snprintf(status.m_szText, sizeof status.m_szText, "%s",
                  EscapeControlCharacters(strText).c_str());
}

}  // namespace

std::string CDownloadJob::PackageFolder() const {
    return m_runFolder.IsHeld() ? m_runFolder.Path() + kPackageFolderName + "/" : std::string();
}

bool CDownloadJob::ExpandZipPackage(ReaderStatus& status) {
    if (m_strTempFolder.empty() || !PrepareTempFolder(m_strTempFolder)) {
        status.m_nCode = RS_TEMP_DIR_UNAVAILABLE;
        return false;
    }
    if (!m_runFolder.IsHeld()) {
        const int nCode = m_runFolder.Create(WithSlash(m_strTempFolder) + kRunFoldersName);
        if (nCode != RS_OK) {
            status.m_nCode = nCode;
            return false;
        }
    }
    // The package folder lives in the job's own folder, so runs at the same time never share it.
    const std::string strPackage = PackageFolder();
    if (!FitsPathLimit(strPackage + kFirstFamilyFolder + "/")) {
        status.m_nCode = RS_TEMP_DIR_UNAVAILABLE;
        return false;
    }
    // The folder is the job's own: what the last package left goes, subfolders and all, so only
    // a folder that cannot be removed stands in the way.
    m_runFolder.RemoveEntry(kPackageFolderName);
    if (::mkdir(strPackage.c_str(), 0700) != 0) {
        status.m_nCode = RS_BAD_ZIP_SUBFOLDER;
        SetText(status, strPackage);
        return false;
    }
    if (!ExtractZipPackage(m_settings.m_strFilePath, strPackage)) {
        status.m_nCode = RS_UNZIP_FAILED;
        return false;
    }
    for (const std::string& strName : ListSubfoldersNamed(strPackage, ModelFolderName())) {
        CopyFolderFiles(strPackage, strPackage + strName + "/");
    }
    return true;
}

const char* CDownloadJob::ModelFolderName() const {
    return m_settings.m_readerInfo.m_bSecondFamily ? kSecondFamilyFolder : kFirstFamilyFolder;
}

bool CDownloadJob::IsLongRebootPackage() const {
    return StartsWithNoCase(m_settings.m_strFileName, "M771051");
}

bool CDownloadJob::IsRadioPackage() const {
    return StartsWithNoCase(m_settings.m_strFileName, "M771062");
}

bool CDownloadJob::DownloadZipPackage(ReaderStatus& status) {
    m_view.BeginPackage(ModelFolderName());
    m_bLongRebootWait = IsLongRebootPackage();
    if (!ExpandZipPackage(status)) {
        return false;
    }
    const std::string strPackage = PackageFolder();

    int nTotal = 0;
    if (!CountPlanSteps(status, strPackage, nTotal)) {
        return false;
    }
    m_nStepCount = nTotal;

    const std::string strOrderFile = FindFileNamed(strPackage, kOrderFileName);
    if (!strOrderFile.empty()) {
        // The order file was counted like any file but is never sent: take its steps off again.
        int nOrderSteps = 0;
        ClassifyFile(status, strPackage + strOrderFile, strOrderFile, &nOrderSteps, nullptr);
        m_nStepCount -= nOrderSteps;
        m_view.ChoosePackageOrder(PackageOrder::kOrderFile);
        return DownloadByOrderFile(status, strPackage);
    }
    if (IsRadioPackage()) {
        m_nStepCount /= 2;
        m_view.ChoosePackageOrder(PackageOrder::kRadioChip);
        return DownloadRadioFirmware(status, strPackage);
    }
    m_view.ChoosePackageOrder(PackageOrder::kNames);
    return DownloadFolderFiles(status, strPackage);
}

bool CDownloadJob::CountPlanSteps(ReaderStatus& status, const std::string& strFolder, int& nTotal) {
    nTotal = 0;
    for (const std::string& strName : ListFolderFiles(strFolder)) {
        int nCount = 0;
        if (!ClassifyFile(status, strFolder + strName, strName, &nCount, nullptr)) {
            return false;
        }
        nTotal += nCount;
    }
    return true;
}

bool CDownloadJob::DownloadFolderFiles(ReaderStatus& status, const std::string& strFolder) {
    for (const std::string& strName : ListFolderFiles(strFolder)) {
        if (!DownloadPackageFile(status, strFolder + strName, strName)) {
            return false;
        }
    }
    return true;
}

bool CDownloadJob::DownloadByOrderFile(ReaderStatus& status, const std::string& strFolder) {
    std::vector<PackageEntry> entries;
    if (!ReadOrderFile(status, strFolder, entries)) {
        return false;
    }
    for (const PackageEntry& entry : entries) {
        if (!DownloadPackageFile(status, entry.strPath, entry.strName)) {
            return false;
        }
    }
    return true;
}

bool CDownloadJob::DownloadPackageFile(ReaderStatus& status, const std::string& strPath,
                                       const std::string& strName) {
    m_strFilePath = strPath;
    m_strFileName = strName;
    const bool bOk = DownloadOneFile(status, true);
    m_settings.m_link.Clock().Sleep(transfer::kPackageFilePauseMs);
    return bOk;
}

bool CDownloadJob::DownloadRadioFirmware(ReaderStatus& status, const std::string& strFolder) {
    const std::uint8_t nQuery = kRadioQueryPayload;
    char szText[ReaderStatus::kTextSize] = {};
    int nLength = ReaderStatus::kTextSize;
    const char* pszPrefix = nullptr;
    if (m_settings.m_link.Transact(status, transfer::kWriteTimeoutMs, kRadioQueryCommand, &nQuery,
                                   1, transfer::kRadioQueryWaitMs, 'd', szText, &nLength)) {
        pszPrefix = RadioFilePrefix(szText);
    }

    bool bOk = false;
    const std::string strName =
        pszPrefix != nullptr ? FindRadioFile(strFolder, pszPrefix) : std::string();
    if (!strName.empty()) {
        m_strFilePath = strFolder + strName;
        m_strFileName = strName;
        bOk = DownloadOneFile(status, true);
    }
    if (!bOk && status.m_nCode == RS_OK) {
        status.m_nCode = RS_UNSUPPORTED_FILE_TYPE;
    }
    return bOk;
}
