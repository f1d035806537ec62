// SPDX-License-Identifier: MIT
// The download job's run and its progress display.
#include "core/engine/job/CDownloadJob.h"

#include <cstdlib>

#include "core/base/Catalogue.h"
#include "core/base/Messages.h"
#include "core/base/ShownText.h"
#include "core/engine/files/FileKinds.h"
#include "core/engine/files/PackageFolder.h"
#include "core/engine/times/TransferTimes.h"

namespace {

constexpr std::size_t kMessageSize = 200;
constexpr std::size_t kShownNameLength = 45;

enum TextId : int {
    kTextDownloading = 50,
    kTextInstalling = 51,
    kTextRebooting = 52,
    kTextReformatting = 53,
    kTextZipDone = 54,
    kTextZipFailed = 55,
    kTextFileDone = 56,
    kTextFileFailed = 57,
    kTextEllipsis = 61,
    kTextBadZipSubfolder = 73,
};

// The first nCount characters of a UTF-8 text (a character is never cut in half).
std::string FirstCharacters(const std::string& strText, std::size_t nCount) {
    std::size_t nBytes = 0;
    for (std::size_t nChars = 0; nBytes < strText.size() && nChars < nCount; ++nChars) {
        ++nBytes;
        while (nBytes < strText.size() &&
               (static_cast<unsigned char>(strText[nBytes]) & 0xC0) == 0x80) {
            ++nBytes;
        }
    }
    return strText.substr(0, nBytes);
}

}  // namespace

CDownloadJob::CDownloadJob(LoaderSettings& settings, IDownloadView& view, std::string strTempFolder)
    : m_settings(settings), m_view(view), m_strTempFolder(std::move(strTempFolder)) {}

void CDownloadJob::OnStartDownload() {
    ReaderStatus status;
    bool bOk = true;
    CReaderLink& link = m_settings.m_link;
    m_nCancelledPhase = PHASE_NONE;
    m_view.BeginRun();

    if (m_settings.m_bCommandLine && m_bCancel) {
        // Cancelled before it began (while the run waited for the reader): nothing is opened.
        status.m_nCode = RS_CANCELLED;
        bOk = false;
    } else if (m_settings.m_bCommandLine) {
        bOk = OpenCommandLineLink(m_settings, status);
        if (bOk) {
            char szLine[kMessageSize] = {};
            m_settings.FormatStatusLine(szLine, sizeof szLine);
            m_view.SetStatusLine(szLine);
        }
    }

    // Every reconnect of this run must find the reader it began with.
    link.ExpectReaderId(bOk && link.m_bOpen ? link.m_readerInfo.m_nSerialNumber : 0);
    m_versions = {};
    m_versions.bKnown = bOk && m_settings.m_readerInfo != ReaderInfo{};
    if (m_versions.bKnown) {
        m_versions.first = m_versions.last = m_settings.m_readerInfo;
    }
    m_nStepsDone = 0;
    const bool bZip = IsZipPackagePath(m_settings.m_strFilePath);
    if (bOk) {
        if (bZip) {
            bOk = DownloadZipPackage(status);
        } else {
            int nCount = 0;
            bOk = ClassifyFile(status, m_settings.m_strFilePath, m_settings.m_strFileName, &nCount,
                               nullptr);
            if (bOk) {
                m_nStepCount = nCount;
                m_strFilePath = m_settings.m_strFilePath;
                m_strFileName = m_settings.m_strFileName;
                bOk = DownloadOneFile(status, false);
            }
        }
    }

    link.ExpectReaderId(0);
    m_finalStatus = status;
    m_view.ShowResult(RunResultText(m_settings.m_strFilePath, bOk), bOk);

    if (m_settings.m_bCommandLine) {
        m_settings.m_nExitCode = status.m_nCode;
        m_view.EndCommandLineRun(status.m_nCode);
    } else if (bOk) {
        link.ReadReaderInfo(&m_settings.m_readerInfo);
        char szLine[kMessageSize] = {};
        m_settings.FormatStatusLine(szLine, sizeof szLine);
        m_view.SetStatusLine(szLine);
    } else {
        const std::string strMessage = FormatFinalMessage(status);
        if (!strMessage.empty()) {
            m_view.ShowFailureMessage(strMessage);
        }
    }
    m_view.EnableBackAndFinish();
}

void CDownloadJob::ShowProgress(int nPercent, int nPhase) {
    if (nPhase != m_nLastPhase) {
        m_nLastPhase = nPhase;
        m_view.SetPhase(nPhase);
        std::string strText;
        switch (nPhase) {
            case PHASE_SENDING:
                strText =
                    std::string(CatalogText(kTextDownloading)) + " " +
                    EscapeControlCharacters(FirstCharacters(m_strFileName, kShownNameLength)) +
                    std::string(CatalogText(kTextEllipsis));
                break;
            case PHASE_INSTALLING:
                strText = CatalogText(kTextInstalling);
                break;
            case PHASE_REBOOTING:
                strText = CatalogText(kTextRebooting);
                break;
            case PHASE_REFORMATTING:
                strText = CatalogText(kTextReformatting);
                break;
            default:
                break;
        }
        m_view.SetStepText(strText);
    }
    m_view.SetCurrentProgress(nPercent);
    if (m_nStepCount > 1) {
        const double dOverall = (nPercent * 0.01f * (1.0 / m_nStepCount) +
                                 static_cast<double>(m_nStepsDone) / m_nStepCount) *
                                100;
        m_view.SetOverallProgress(static_cast<int>(dOverall));
    } else {
        m_view.SetOverallProgress(nPercent);
    }
    m_view.PumpEvents();
}

bool OpenCommandLineLink(LoaderSettings& settings, ReaderStatus& status) {
    return settings.m_link.Open(status, settings.m_nConnectMode, settings.m_nSerialPortNum,
                                BitsPerSecondFromIndex(settings.m_nBitsPerSecondIndex), false) &&
           settings.m_link.QueryReaderInfo(status, transfer::kWriteTimeoutMs,
                                           transfer::kShortReplyWaitMs, settings.m_readerInfo);
}

bool CDownloadJob::CancelledWhileReaderBusy() const {
    const bool bBusyPhase = m_nCancelledPhase == PHASE_INSTALLING ||
                            m_nCancelledPhase == PHASE_REBOOTING ||
                            m_nCancelledPhase == PHASE_REFORMATTING;
    return m_finalStatus.m_nCode == RS_CANCELLED && bBusyPhase;
}

bool DownloadProgressCallback(void* pJob, int nPercent, int nPhase) {
    auto* pDownloadJob = static_cast<CDownloadJob*>(pJob);
    pDownloadJob->ShowProgress(nPercent, nPhase);
    if (pDownloadJob->m_bCancel && pDownloadJob->m_nCancelledPhase == PHASE_NONE) {
        pDownloadJob->m_nCancelledPhase = nPhase;
    }
    return !pDownloadJob->m_bCancel;
}

std::string FormatFinalMessage(const ReaderStatus& status) {
    if (status.m_nCode == RS_BAD_ZIP_SUBFOLDER) {
        // The user is asked to remove the folder by hand, so the message always names it: room
        // for the whole text and the whole response text.
        std::string strMessage(
            CatalogText(kTextBadZipSubfolder).size() + sizeof status.m_szText + 1, '\0');
        FormatEngineMessage(status, strMessage.data(), strMessage.size());
        return strMessage.c_str();
    }
    char szMessage[kMessageSize] = {};
    if (status.m_nCode >= RS_UNZIP_FAILED) {
        FormatEngineMessage(status, szMessage, sizeof szMessage);
    } else {
        FormatStatusMessage(status, szMessage, sizeof szMessage);
    }
    return szMessage;
}

std::string RunResultText(const std::string& strFilePath, bool bOk) {
    const bool bZip = IsZipPackagePath(strFilePath);
    const int nResultText =
        bZip ? (bOk ? kTextZipDone : kTextZipFailed) : (bOk ? kTextFileDone : kTextFileFailed);
    return std::string(CatalogText(nResultText));
}

std::string DefaultTempFolder() {
    const char* pszCache = std::getenv("XDG_CACHE_HOME");
    if (pszCache != nullptr && pszCache[0] == '/') {
        return WithSlash(pszCache) + "pellorin/";
    }
    const char* pszHome = std::getenv("HOME");
    if (pszHome != nullptr && pszHome[0] == '/') {
        return WithSlash(pszHome) + ".cache/pellorin/";
    }
    return {};
}
