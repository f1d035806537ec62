// SPDX-License-Identifier: MIT
// The batch-file executor: every command line goes to the reader and must be acknowledged; a
// 'Z' line asks for a reboot after the batch.
#include <unistd.h>

#include <cstdio>
#include <memory>

#include "core/engine/files/RegularFile.h"
#include "core/engine/rules/BatchDecoder.h"
#include "core/engine/times/TransferTimes.h"
#include "core/engine/transfer/FileTransfer.h"

namespace {

struct FileCloser {
    void operator()(std::FILE* p) const { std::fclose(p); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

constexpr std::uint8_t kDefaultRebootArgument = '0';

int CountLines(std::FILE* pFile) {
    char szLine[kBatchLineBufferSize];
    int nLines = 0;
    while (ReadBatchLine(pFile, szLine) > 0) {
        ++nLines;
    }
    return nLines;
}

bool QualifiesAsRebootArgument(std::uint8_t nByte) {
    return static_cast<signed char>(nByte) >= '0';
}

}  // namespace

bool RunBatchFile(CReaderLink& link, ReaderStatus& status, const std::string& strPath,
                  void* pContext, ProgressCallback fnCallback, int nPhase) {
    // Only a regular file: a pipe or a device such as /dev/zero would never end.
    const int fd = OpenRegularFile(strPath);
    FilePtr file(fd >= 0 ? ::fdopen(fd, "rb") : nullptr);
    if (fd >= 0 && !file) {
        ::close(fd);
    }
    if (!file) {
        status.m_nCode = RS_FILE_OPEN_FAILED;
        return false;
    }
    const int nLineCount = CountLines(file.get());
    std::rewind(file.get());

    int nLine = 0;
    bool bRebootRequested = false;
    std::uint8_t nRebootArgument = kDefaultRebootArgument;
    bool bLastOk = false;
    char szLine[kBatchLineBufferSize];
    std::size_t nLength = 0;
    while ((nLength = ReadBatchLine(file.get(), szLine)) > 0) {
        ++nLine;
        // A cancel does not stop a batch; the plan's next wait sees it.
        fnCallback(pContext, nLineCount > 0 ? nLine * 100 / nLineCount : 100, nPhase);

        const BatchCommand command = DecodeBatchLine(szLine, nLength);
        if (command.nLength == 0) {
            continue;
        }
        const std::uint8_t cLetter = command.bytes[0];
        if (IsBatchSendLetter(cLetter)) {
            link.Pause(transfer::kBatchCommandPauseMs);
            char szReply[ReaderStatus::kTextSize] = {};
            int nReplyLength = ReaderStatus::kTextSize;
            bLastOk = link.SendCommand(status, transfer::kWriteTimeoutMs, cLetter,
                                       command.bytes + 1, static_cast<int>(command.nLength - 1)) &&
                      link.ReceiveReply(status, transfer::kBatchReplyWaitMs, 'd', szReply,
                                        &nReplyLength, true);
            if (!bLastOk) {
                std::snprintf(status.m_szText, sizeof status.m_szText,
                              "\nThe following line in the .vtb file is invalid: %d", nLine);
                break;
            }
        } else if (cLetter == 'Z') {
            bRebootRequested = true;
            if (command.nLength > 1 && QualifiesAsRebootArgument(command.bytes[1])) {
                nRebootArgument = command.bytes[1];
            }
            bLastOk = true;
        } else {
            status.m_nCode = RS_UNSUPPORTED_COMMAND;
            status.m_nValue = cLetter;
            bLastOk = false;
            break;
        }
    }

    if (bLastOk) {
        if (bRebootRequested) {
            status.m_nCode = RS_REBOOT_REQUESTED;
            status.m_nValue = nRebootArgument;
        }
        return true;
    }
    if (status.m_nCode == RS_OK) {
        status.m_nCode = RS_DOWNLOAD_FAILED;
    }
    return false;
}
