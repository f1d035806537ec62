// SPDX-License-Identifier: MIT
// Fuzz target for batch files. The input is decoded whole, as one line of any length, from an
// exactly-sized copy; then it is read as a file, piece by piece into the 4000-byte line buffer,
// and each piece decoded as the batch run does.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "core/engine/rules/BatchDecoder.h"

namespace {

void Require(bool bCondition) {
    if (!bCondition) {
        std::abort();
    }
}

void Decode(const char* pLine, std::size_t nLength) {
    const BatchCommand command = DecodeBatchLine(pLine, nLength);
    Require(command.nLength <= kBatchMaxCommand);
    if (command.nLength > 0) {
        IsBatchSendLetter(command.bytes[0]);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize) {
    if (nSize == 0) {
        return 0;
    }
    std::vector<char> file(pData, pData + nSize);
    Decode(file.data(), file.size());

    std::FILE* pFile = fmemopen(file.data(), file.size(), "r");
    Require(pFile != nullptr);
    char szLine[kBatchLineBufferSize];
    std::size_t nRead = 0;
    std::size_t nLength = 0;
    while ((nLength = ReadBatchLine(pFile, szLine)) > 0) {
        Require(nLength < kBatchLineBufferSize && szLine[nLength] == '\0');
        nRead += nLength;
        Decode(szLine, nLength);
    }
    std::fclose(pFile);
    Require(nRead == nSize);
    return 0;
}
