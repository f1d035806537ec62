// SPDX-License-Identifier: MIT
#include "core/engine/rules/FirmwareHeader.h"

#include <cstdio>
#include <cstring>

#include "core/engine/files/FileKinds.h"
#include "core/engine/files/RegularFile.h"

namespace {

constexpr int kHeaderSize = 14;
constexpr long kFrontHeaderOffset = 20;

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// The extension of the path's last part: folders never decide the kind.
std::string_view ExtensionOfPath(const std::string& strPath) {
    const std::string_view path = strPath;
    const auto nSlash = path.rfind('/');
    return FileExtension(nSlash == std::string_view::npos ? path : path.substr(nSlash + 1));
}

}  // namespace

FirmwareHeader ParseFirmwareHeader(const char (&szChars)[14]) {
    char szText[kHeaderSize + 1] = {};
    std::memcpy(szText, szChars, kHeaderSize);
    if (!IsDigit(szText[6])) {
        szText[6] = '0';
    }
    if (!IsDigit(szText[7])) {
        szText[7] = '0';
    }
    if (!IsDigit(szText[10])) {
        std::memset(szText + 10, '0', 4);
    }
    // The scan stops at the first field it cannot read; the fields from there on keep 0.
    FirmwareHeader header;
    std::sscanf(szText, "%04d%04d%02d%04d", &header.m_nVersion, &header.m_nMinBootVersion,
                &header.m_nOemId, &header.m_nFileSystemVersion);
    return header;
}

bool ReadFirmwareHeader(ReaderStatus& status, const std::string& strPath, FirmwareHeader& header) {
    const std::string_view strExtension = ExtensionOfPath(strPath);
    const bool bFront = strExtension == ".dl" || strExtension == ".bdl";
    if (!bFront && strExtension != ".adl" && strExtension != ".mdl") {
        status.m_nCode = RS_UNSUPPORTED_FILE_TYPE;
        return false;
    }
    RegularFile file;
    if (!file.Open(strPath)) {
        status.m_nCode = RS_FILE_OPEN_FAILED;
        return false;
    }
    const long long nSize = file.Size();
    if (nSize <= kHeaderSize) {
        status.m_nCode = RS_BAD_FILE_SIZE;
        return false;
    }
    const long long nOffset = bFront ? kFrontHeaderOffset : nSize - kHeaderSize;
    char szChars[kHeaderSize] = {};
    if (file.ReadAt(nOffset, szChars, kHeaderSize) != kHeaderSize) {
        status.m_nCode = RS_FILE_READ_FAILED;
        return false;
    }
    header = ParseFirmwareHeader(szChars);
    return true;
}
