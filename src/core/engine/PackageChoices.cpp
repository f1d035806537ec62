// SPDX-License-Identifier: MIT
#include "core/engine/PackageChoices.h"

#include <cstdio>
#include <cstring>

#include "core/base/ShownText.h"
#include "core/engine/FileKinds.h"
#include "core/engine/PackageFolder.h"

namespace {

// The lines of the order file without their line ends (LF or CR LF); a last line without a
// line end counts too.
std::vector<std::string> ReadOrderLines(std::FILE* pFile) {
    std::vector<std::string> lines;
    std::string strLine;
    bool bOpenLine = false;
    for (int c = std::fgetc(pFile); c != EOF || bOpenLine; c = std::fgetc(pFile)) {
        if (c != EOF && c != '\n') {
            strLine.push_back(static_cast<char>(c));
            bOpenLine = true;
            continue;
        }
        if (!strLine.empty() && strLine.back() == '\r') {
            strLine.pop_back();
        }
        lines.push_back(strLine);
        strLine.clear();
        bOpenLine = false;
        if (c == EOF) {
            break;
        }
    }
    return lines;
}

// The path of an order-file line inside the folder, with '\' read as '/'.
std::string OrderLinePath(const std::string& strFolder, const std::string& strLine) {
    std::string strPath = strFolder + strLine;
    for (std::size_t i = strFolder.size(); i < strPath.size(); ++i) {
        if (strPath[i] == '\\') {
            strPath[i] = '/';
        }
    }
    return strPath;
}

constexpr std::size_t kRadioPrefixLength = 7;

}  // namespace

bool ReadOrderFile(ReaderStatus& status, const std::string& strFolder,
                   std::vector<PackageEntry>& entries) {
    entries.clear();
    const std::string strOrderFile = FindFileNamed(strFolder, kOrderFileName);
    std::FILE* pFile = strOrderFile.empty()
                           ? nullptr
                           : std::fopen((strFolder + strOrderFile).c_str(), "re");  // e: O_CLOEXEC
    if (pFile == nullptr) {
        return true;
    }
    const std::vector<std::string> lines = ReadOrderLines(pFile);
    std::fclose(pFile);

    // Every line must name a place inside the package folder before anything is sent.
    std::vector<std::string> parts;
    for (const std::string& strLine : lines) {
        const std::string strPath = OrderLinePath(strFolder, strLine);
        if (!SplitPackagePath(strLine, parts) || !FitsPathLimit(strPath)) {
            status.m_nCode = RS_FILE_OPEN_FAILED;
            // Shown in messages: control characters written out.
            std::snprintf(status.m_szText, sizeof status.m_szText, "%s",
                          EscapeControlCharacters(strLine).c_str());
            entries.clear();
            return false;
        }
        entries.push_back({strPath, strLine});
    }
    return true;
}

const char* RadioFilePrefix(const char* pszReply) {
    for (const RadioChip& chip : kRadioChips) {
        if (std::strncmp(pszReply, chip.pszReply, std::strlen(chip.pszReply)) == 0) {
            return chip.pszFilePrefix;
        }
    }
    return nullptr;
}

std::string FindRadioFile(const std::string& strFolder, const char* pszPrefix) {
    for (const std::string& strName : ListFolderFiles(strFolder)) {
        // The name pattern "<prefix>*.rdl", matched without regard to case like the platform's
        // file search.
        if (StartsWithNoCase(strName, pszPrefix) &&
            EndsWithNoCase(std::string_view(strName).substr(kRadioPrefixLength), ".rdl")) {
            return strName;
        }
    }
    return {};
}
