// SPDX-License-Identifier: MIT
// The 14-character version header inside every firmware file.
#pragma once

#include <string>

#include "core/base/ReaderStatus.h"

struct FirmwareHeader {
    int m_nVersion = 0;
    int m_nMinBootVersion = 0;
    int m_nOemId = 0;
    int m_nFileSystemVersion = 0;
};

// Reads the header of the firmware file at strPath: from byte 20 when the file's own name ends in
// ".dl" or ".bdl", from the last 14 bytes for ".adl" and ".mdl". Fields that the digit parse cannot
// reach read as 0.
bool ReadFirmwareHeader(ReaderStatus& status, const std::string& strPath, FirmwareHeader& header);

// Normalises and parses the 14 header characters (exposed for tests).
FirmwareHeader ParseFirmwareHeader(const char (&szChars)[14]);
