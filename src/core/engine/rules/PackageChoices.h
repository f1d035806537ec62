// SPDX-License-Identifier: MIT
// The choices a zip package's download makes: which files "order.txt" names and in which
// order, and which radio firmware file suits the reader's radio chip. Shared by the download
// and its plan, so both choose alike.
#pragma once

#include <string>
#include <vector>

#include "core/base/ReaderStatus.h"

inline constexpr char kOrderFileName[] = "order.txt";

// One file to send: its path and the name by which the package names it.
struct PackageEntry {
    std::string strPath;
    std::string strName;
};

// The lines of strFolder's "order.txt" (its name in any case) as files to send, in order. A missing
// or unreadable file gives none. False (RS_FILE_OPEN_FAILED, the line in the status text) when a
// line leaves the folder or its path is too long; then nothing may be sent.
bool ReadOrderFile(ReaderStatus& status, const std::string& strFolder,
                   std::vector<PackageEntry>& entries);

// The radio chip query's command and payload byte.
inline constexpr char kRadioQueryCommand = ':';
inline constexpr unsigned char kRadioQueryPayload = 0x11;

// The radio chips that radio packages carry firmware for: the start of the reply text to the
// radio chip query, and the name prefix of the chip's firmware file.
struct RadioChip {
    const char* pszReply;
    const char* pszFilePrefix;
};
inline constexpr RadioChip kRadioChips[] = {{"BC2", "N552084"}, {"BC4", "M771073"}};

// The radio firmware name prefix that the reply text to the radio chip query selects (it starts
// with a chip's reply), or nullptr for any other text.
const char* RadioFilePrefix(const char* pszReply);
// The first of strFolder's files named "<prefix>*.rdl" (case ignored), or empty.
std::string FindRadioFile(const std::string& strFolder, const char* pszPrefix);
