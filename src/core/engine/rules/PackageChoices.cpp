// SPDX-License-Identifier: MIT
#include "core/engine/rules/PackageChoices.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>

#include "core/base/ShownText.h"
#include "core/engine/files/FileKinds.h"
#include "core/engine/files/PackageFolder.h"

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

// The entry of strFolder that one part of an order-file line names: the part as written when
// there is such an entry, else a subfolder (bLast: a file) whose name equals it ignoring ASCII
// case, else the part as written.
std::string MatchPart(const std::string& strFolder, const std::string& strPart, bool bLast) {
    struct stat st {};
    if (strPart.empty() || strPart == "." || ::lstat((strFolder + strPart).c_str(), &st) == 0) {
        return strPart;
    }
    if (bLast) {
        std::string strFile = FindFileNamed(strFolder, strPart);
        return strFile.empty() ? strPart : strFile;
    }
    std::vector<std::string> folders = ListSubfoldersNamed(strFolder, strPart);
    return folders.empty() ? strPart : folders.front();
}

// The path of an order-file line that stays inside the folder, with '\' read as '/' and each
// part matched without regard to ASCII case, as on the systems that packages are made on.
std::string OrderLinePath(const std::string& strFolder, const std::string& strLine) {
    std::string strPath = strFolder;
    std::string strPart;
    for (std::size_t i = 0; i <= strLine.size(); ++i) {
        const bool bLast = i == strLine.size();
        if (!bLast && strLine[i] != '/' && strLine[i] != '\\') {
            strPart.push_back(strLine[i]);
            continue;
        }
        strPath += MatchPart(strPath, strPart, bLast);
        if (!bLast) {
            strPath.push_back('/');
        }
        strPart.clear();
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
        const bool bInside = SplitPackagePath(strLine, parts);
        const std::string strPath = bInside ? OrderLinePath(strFolder, strLine) : std::string();
        if (!bInside || !FitsPathLimit(strPath)) {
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
