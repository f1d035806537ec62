// SPDX-License-Identifier: MIT
// Moving one file into the reader over the link: the transfer for the file's kind, the data
// blocks, and the batch-file executor.
#pragma once

#include <cstdint>
#include <string>

#include "core/base/ReaderStatus.h"
#include "core/link/CReaderLink.h"
#include "core/link/Progress.h"

// Picks the transfer for the file's kind (by its name). Kinds other than firmware go only to a
// reader in application mode unless bAnyKind is set (RS_BOOTLOADER_FILE_ONLY, nothing sent).
bool SendFile(CReaderLink& link, ReaderStatus& status, int nWriteTimeoutMs, int nReplyWaitMs,
              const std::string& strPath, const std::string& strName, void* pContext,
              ProgressCallback fnCallback, int nPhase, bool bAnyKind);

// '1', the file in '2' blocks of 240 bytes, then the end command ('5' may carry the name and a
// zero byte). After '5' the status value holds the storing time in milliseconds.
bool SendDataFile(CReaderLink& link, ReaderStatus& status, int nWriteTimeoutMs, int nReplyWaitMs,
                  const std::string& strPath, const std::string& strName, void* pContext,
                  ProgressCallback fnCallback, std::uint8_t nEndCommand, bool bSendName,
                  int nPhase);

// Executes a batch command file line by line. A reboot request leaves RS_REBOOT_REQUESTED and
// the reboot argument in the status value.
bool RunBatchFile(CReaderLink& link, ReaderStatus& status, const std::string& strPath,
                  void* pContext, ProgressCallback fnCallback, int nPhase);
