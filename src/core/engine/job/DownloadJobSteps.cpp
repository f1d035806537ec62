// SPDX-License-Identifier: MIT
// The download job's transfer of one file: the file's plan carried out step by step.
#include <algorithm>

#include "core/engine/job/CDownloadJob.h"
#include "core/engine/presence/ReaderWaits.h"
#include "core/engine/times/TransferTimes.h"
#include "core/engine/transfer/FileTransfer.h"

namespace {

struct StepContext {
    CDownloadJob& job;
    IDownloadView& view;
    CReaderLink& link;
    ReaderStatus& status;
    bool bRebootExpected = false;

    bool Wait(int nSeconds, int nPhase, char cExpectedType) {
        if (nSeconds > 0) {
            view.BeginWait(nSeconds);
        }
        return link.WaitWithProgress(status, nSeconds, &job, nPhase, DownloadProgressCallback,
                                     cExpectedType);
    }
    // Runs the current bar through to 100 at once; closes a step whose wait was skipped.
    bool Settle() { return Wait(0, PHASE_NONE, 0); }
    // A reboot or reformat wait: the fixed wait, or until the reader is back when asked for.
    bool ReturnWait(int nSeconds, int nPhase) {
        if (job.m_pReturnWatch == nullptr) {
            return Wait(nSeconds, nPhase, 0);
        }
        view.BeginWait(nSeconds);
        return WaitUntilReaderBack(link, status, nSeconds, &job, nPhase, DownloadProgressCallback,
                                   *job.m_pReturnWatch) &&
               Settle();
    }
    bool ShortTransact(std::uint8_t nCommand, const std::uint8_t* pPayload, int nLength) {
        return link.Transact(status, transfer::kWriteTimeoutMs, nCommand, pPayload, nLength,
                             transfer::kShortReplyWaitMs, 'd', nullptr, nullptr);
    }
};

}  // namespace

bool CDownloadJob::DownloadOneFile(ReaderStatus& status, bool bAnyKind) {
    DownloadPlan plan;
    std::optional<FirmwareHeader> header;
    bool bOk = ClassifyFile(status, m_strFilePath, m_strFileName, nullptr, &plan, header);
    StepContext step{*this, m_view, m_settings.m_link, status};
    if (header) {
        m_versions.firmware.push_back({m_strFileName, header->m_nVersion});
    }
    if (bOk && header && m_settings.m_bSkipCurrent && IsInstalled(m_strFileName, *header)) {
        m_versions.firmware.back().bSkipped = true;
        ++m_versions.nFilesSkipped;
        m_nStepsDone += plan.m_nCount;
        m_view.SkipFile(m_strFilePath, m_strFileName, header->m_nVersion);
        return true;
    }
    if (bOk) {
        ++m_versions.nFilesSent;
        m_view.BeginFile(m_strFilePath, m_strFileName, plan);
    }

    for (int i = 0; bOk && i < plan.m_nCount; ++i) {
        const int nOpenings = step.link.Openings();
        m_view.BeginStep(plan.m_steps[i]);
        switch (plan.m_steps[i]) {
            case STEP_SEND:
                m_nLastPhase = PHASE_NONE;
                bOk = SendFile(step.link, status, transfer::kWriteTimeoutMs,
                               transfer::kBeginReplyWaitMs, m_strFilePath, m_strFileName, this,
                               DownloadProgressCallback, PHASE_SENDING, bAnyKind);
                break;
            case STEP_BATCH_REBOOT:
                if (status.m_nCode == RS_REBOOT_REQUESTED) {
                    const auto nArgument = static_cast<std::uint8_t>(status.m_nValue & 0xFF);
                    status.m_nValue = 0;
                    status.m_nCode = RS_OK;
                    step.link.Clock().Sleep(transfer::kBatchCommandPauseMs);
                    bOk = step.ShortTransact('Z', &nArgument, 1);
                    step.bRebootExpected = bOk;
                } else {
                    bOk = step.Settle();
                }
                break;
            case STEP_EXPECT_REBOOT:
                step.bRebootExpected = true;
                break;
            case STEP_AWAIT_INSTALL:
                bOk = step.Wait(transfer::kInstallWaitS, PHASE_INSTALLING, 'd');
                if (bOk && status.m_nCode == RS_REPLY_BEFORE_TIMEOUT) {
                    status.m_nCode = RS_OK;
                    step.bRebootExpected = true;
                } else if (bOk && !step.link.m_bOpen) {
                    // A device event marked the link closed while the reader installed: no
                    // confirmation can come on it, and the reconnect step opens the reader anew.
                    status.m_nCode = RS_OK;
                    step.bRebootExpected = false;
                } else if (bOk && status.m_nCode == RS_OK) {
                    // The confirmation may still come with the last receive.
                    bOk = step.link.ReceiveReply(status, transfer::kShortReplyWaitMs, 'd', nullptr,
                                                 nullptr, true);
                    step.bRebootExpected = false;
                }
                break;
            case STEP_AWAIT_STORE: {
                const int nSeconds = std::max(1, status.m_nValue / 1000);
                status.m_nValue = 0;
                bOk = step.Wait(nSeconds, PHASE_INSTALLING, 'd');
                if (bOk && status.m_nCode == RS_REPLY_BEFORE_TIMEOUT) {
                    status.m_nCode = RS_OK;
                    bOk = step.Settle();
                } else if (bOk && !step.link.m_bOpen) {
                    // Marked closed by a device event during the storing time: the plan has no
                    // reconnect step, so the link is opened again here for what follows.
                    bOk = step.link.Reopen(status, true) && step.Settle();
                }
                break;
            }
            case STEP_REBOOT_WAIT:
                if (step.bRebootExpected) {
                    step.bRebootExpected = false;
                    step.link.Close(false);
                    step.link.MarkClosed(status, false);
                    bOk = step.ReturnWait(
                        m_bLongRebootWait ? transfer::kLongRebootWaitS : transfer::kRebootWaitS,
                        PHASE_REBOOTING);
                } else {
                    bOk = step.Settle();
                }
                break;
            case STEP_FIXED_REBOOT_WAIT:
                bOk = step.ReturnWait(transfer::kFixedRebootWaitS, PHASE_REBOOTING);
                break;
            case STEP_FIXED_INSTALL_WAIT:
                bOk = step.Wait(transfer::kFixedInstallWaitS, PHASE_INSTALLING, 0);
                break;
            case STEP_REFORMAT_WAIT:
                bOk = step.ReturnWait(transfer::kReformatWaitS, PHASE_REFORMATTING);
                break;
            case STEP_RECONNECT:
                if (!step.link.m_bOpen) {
                    bOk = step.link.Reopen(status, true);
                }
                if (bOk && m_settings.m_bSetFactoryDefs && m_settings.m_bFirmwareDownloaded) {
                    bOk =
                        step.ShortTransact('J', nullptr, 0) && step.ShortTransact('W', nullptr, 0);
                }
                if (bOk) {
                    bOk = step.Settle();
                }
                break;
            case STEP_NONE:
                break;
        }
        if (step.link.Openings() != nOpenings && step.link.m_bOpen) {
            NoteReconnect();
        }
        ++m_nStepsDone;
    }

    m_view.SetStepText({});
    if (bOk) {
        m_view.AddDownloadedFile(m_strFileName);
    }
    m_view.EndFile(m_strFileName, bOk);
    return bOk;
}

void CDownloadJob::NoteReconnect() {
    const ReaderInfo& info = m_settings.m_link.m_readerInfo;
    m_versions.last = info;
    m_view.ReaderReconnected(info);
}
