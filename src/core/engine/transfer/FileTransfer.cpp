// SPDX-License-Identifier: MIT
#include "core/engine/transfer/FileTransfer.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/base/ConnectMode.h"
#include "core/engine/files/FileKinds.h"
#include "core/engine/files/RegularFile.h"
#include "core/engine/times/TransferTimes.h"

namespace {

struct Transfer {
    std::uint8_t nEndCommand = 0;
    bool bSendName = false;
    bool bFirmware = false;  // allowed in either reader mode
    bool bBatch = false;
};

Transfer TransferFor(std::string_view strExtension) {
    if (strExtension == ".adl" || strExtension == ".dl") {
        return {'3', false, true, false};
    }
    if (strExtension == ".bdl" || strExtension == ".mdl") {
        return {'6', false, true, false};
    }
    if (strExtension == ".vtb") {
        return {0, false, false, true};
    }
    if (strExtension == ".imf") {
        return {'5', false, false, false};
    }
    if (strExtension == ".kb") {
        return {'8', false, false, false};
    }
    if (strExtension == ".rdl") {
        return {'4', false, false, false};
    }
    return {'5', true, false, false};
}

}  // namespace

bool SendFile(CReaderLink& link, ReaderStatus& status, int nWriteTimeoutMs, int nReplyWaitMs,
              const std::string& strPath, const std::string& strName, void* pContext,
              ProgressCallback fnCallback, int nPhase, bool bAnyKind) {
    const Transfer transfer = TransferFor(FileExtension(strName));
    const bool bAllowed = transfer.bFirmware || link.m_readerInfo.m_bAppMode || bAnyKind;
    if (!bAllowed) {
        if (status.m_nCode == RS_OK) {
            status.m_nCode = RS_BOOTLOADER_FILE_ONLY;
        }
        return false;
    }
    if (transfer.bBatch) {
        return RunBatchFile(link, status, strPath, pContext, fnCallback, nPhase);
    }
    return SendDataFile(link, status, nWriteTimeoutMs, nReplyWaitMs, strPath, strName, pContext,
                        fnCallback, transfer.nEndCommand, transfer.bSendName, nPhase);
}

bool SendDataFile(CReaderLink& link, ReaderStatus& status, int nWriteTimeoutMs, int nReplyWaitMs,
                  const std::string& strPath, const std::string& strName, void* pContext,
                  ProgressCallback fnCallback, std::uint8_t nEndCommand, bool bSendName,
                  int nPhase) {
    RegularFile file;
    if (!file.Open(strPath)) {
        status.m_nCode = RS_FILE_OPEN_FAILED;
        return false;
    }
    const long long nSize = file.Size();
    if (nSize < 1) {
        status.m_nCode = RS_BAD_FILE_SIZE;
        return false;
    }
    // The end command carries the name and its zero byte: refuse a name that cannot go out
    // before any of the file does.
    const bool bEndWithName = nEndCommand == '5' && bSendName;
    if (bEndWithName && strName.size() + 1 > static_cast<std::size_t>(link.MaxPayloadLength())) {
        status.m_nCode = RS_BAD_BUFFER_SIZE;
        status.m_szText[0] = '\0';
        return false;
    }

    char szText[ReaderStatus::kTextSize] = {};
    int nTextLength = ReaderStatus::kTextSize;
    if (!link.SendCommand(status, nWriteTimeoutMs, '1', nullptr, 0) ||
        !link.ReceiveReply(status, nReplyWaitMs, 'd', szText, &nTextLength, true)) {
        return false;
    }

    // The file goes out as it was when opened: bytes written to it since are not sent.
    std::uint8_t block[transfer::kBlockSize];
    long long nSent = 0;
    // The block under way names the place of a transport failure; none once the blocks end.
    struct BlockPlace {
        CReaderLink& link;
        ~BlockPlace() { link.SetTransferBlock(0, 0); }
    } const place{link};
    const int nBlocks = static_cast<int>((nSize + transfer::kBlockSize - 1) / transfer::kBlockSize);
    for (int nBlock = 1; nSent < nSize; ++nBlock) {
        const auto nWant = static_cast<std::size_t>(
            std::min<long long>(static_cast<long long>(sizeof block), nSize - nSent));
        const long long nRead = file.Read(block, nWant);
        if (nRead < 0) {
            status.m_nCode = RS_FILE_READ_FAILED;
            return false;
        }
        if (nRead == 0) {
            break;
        }
        link.SetTransferBlock(nBlock, nBlocks);
        if (!link.SendCommand(status, nWriteTimeoutMs, '2', block, static_cast<int>(nRead))) {
            return false;
        }
        nSent += nRead;
        if (!fnCallback(pContext, static_cast<int>(nSent * 100 / nSize), nPhase)) {
            status.m_nCode = RS_CANCELLED;
            return false;
        }
        if (link.m_nMode == CONNECT_SERIAL) {
            // The pause is the reader's quiet time after the block, so it starts once the
            // block has left the line (one deadline for both).
            if (!link.DrainOutput(transfer::kSerialBlockPauseMs)) {
                status.m_nCode = RS_NOT_CONNECTED;
                return false;
            }
        }
    }
    link.SetTransferBlock(0, 0);

    // A file that changed while it was sent is not what the reader got: it is not stored.
    if (file.ChangedSinceOpen()) {
        status.m_nCode = RS_FILE_OPEN_FAILED;
        status.m_strDetail = strPath + ": the file changed while it was sent";
        return false;
    }
    bool bEnded = false;
    if (bEndWithName) {
        std::vector<std::uint8_t> payload(strName.begin(), strName.end());
        payload.push_back(0);
        bEnded = link.SendCommand(status, nWriteTimeoutMs, nEndCommand, payload.data(),
                                  static_cast<int>(payload.size()));
    } else {
        bEnded = link.SendCommand(status, nWriteTimeoutMs, nEndCommand, nullptr, 0);
    }
    if (bEnded && nEndCommand == '5') {
        status.m_nValue = static_cast<int>(std::max<long long>(nReplyWaitMs, nSize / 100));
    }
    return bEnded;
}
