// SPDX-License-Identifier: MIT
#include "core/app/CommandLine.h"

#include <climits>
#include <cstdint>
#include <string_view>
#include <utility>

#include <unistd.h>

#include "core/app/LoaderSettings.h"
#include "core/base/ConnectMode.h"

namespace {

// Turns the process arguments into a run's settings, either from a set of options or from a single
// file name. Options are first parsed into a separate CommandLineArgs and copied to the settings
// only once a file and a mode are both present, so a refused command line leaves the record
// untouched. Letters are folded in ASCII alone, which keeps the locale out of the comparison. The
// overloads without a folder look up the current directory and pass it on.
char AsciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (AsciiLower(a[i]) != AsciiLower(b[i])) {
            return false;
        }
    }
    return true;
}

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Reads a decimal integer the way %d does: leading white space, an optional sign, digits up to
// the first non-digit. False when no digit is read, or when the number does not fit an int.
bool ReadDecimal(std::string_view text, int& nValue) {
    std::size_t i = 0;
    while (i < text.size() && IsSpace(text[i])) {
        ++i;
    }
    bool bNegative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        bNegative = text[i] == '-';
        ++i;
    }
    const std::size_t nFirstDigit = i;
    std::int64_t nMagnitude = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        nMagnitude = nMagnitude * 10 + (text[i] - '0');
        // INT_MAX + 1 is let through as the magnitude of INT_MIN: 2147483648 passes here and is
        // refused after the sign is applied unless a minus came first. Testing at each digit also
        // keeps the 64-bit value from overflowing on long input.
        if (nMagnitude > std::int64_t{INT_MAX} + 1) {
            return false;
        }
    }
    if (i == nFirstDigit) {
        return false;
    }
    const std::int64_t nSigned = bNegative ? -nMagnitude : nMagnitude;
    if (nSigned > INT_MAX) {
        return false;
    }
    nValue = static_cast<int>(nSigned);
    return true;
}

// -f: the name is the text after the last '/'. A value without one (or ending in one) is
// taken as a name in the current directory. An absolute path keeps its leading '/'. A path
// that cannot be formed (no current directory) or that is longer than the system allows is
// refused, never cut: path and name are then left empty, as if no -f had been given.
void TakeFilePath(std::string_view value, const std::string& strCurrentDir, CommandLineArgs& args) {
    std::string strPath(value);
    std::string strName;
    const std::size_t nSlash = value.rfind('/');
    if (nSlash != std::string_view::npos) {
        strName.assign(value.substr(nSlash + 1));
    }
    // With the current directory /home/u, "fw.zip" becomes the path /home/u/fw.zip, while
    // "sub/fw.zip" skips this step and stays relative. An empty value leaves the name empty, so
    // the parse fails later.
    if (strName.empty()) {
        strName.assign(value);
        strPath = strCurrentDir.empty() ? std::string() : strCurrentDir + "/" + strPath;
    }
    // PATH_MAX counts the terminating null, so a path of exactly that length is already too long.
    if (strPath.empty() || strPath.size() >= PATH_MAX) {
        strPath.clear();
        strName.clear();
    }
    args.m_strFilePath = std::move(strPath);
    args.m_strFileName = std::move(strName);
}

void TakeConnectMode(std::string_view value, CommandLineArgs& args) {
    const int nMode = ConnectModeFromName(value);
    // An unknown name keeps the mode of an earlier -c, so the last recognised one holds.
    if (nMode != CONNECT_NONE) {
        args.m_nConnectMode = nMode;
    }
}

// The indices are positions in the table of BitsPerSecondFromIndex. Other values are ignored and
// leave the index as it was.
void TakeBitsPerSecond(std::string_view value, CommandLineArgs& args) {
    if (value == "57600") {
        args.m_nBitsPerSecondIndex = 6;
    } else if (value == "115200") {
        args.m_nBitsPerSecondIndex = 7;
    }
}

std::string CurrentDirectory() {
    char szDir[PATH_MAX];
    // An empty result makes the callers refuse a name that needs the current directory.
    if (getcwd(szDir, sizeof szDir) == nullptr) {
        return {};
    }
    return szDir;
}

}  // namespace

int ConnectModeFromName(std::string_view value) {
    if (EqualsNoCase(value, "usb")) {
        return CONNECT_USB;
    }
    if (EqualsNoCase(value, "serial")) {
        return CONNECT_SERIAL;
    }
    if (EqualsNoCase(value, "vcom")) {
        return CONNECT_VCOM;
    }
    return CONNECT_NONE;
}

bool ParseCommandLine(int nArgc, const char* const* ppArgv, CommandLineArgs& args) {
    return ParseCommandLine(nArgc, ppArgv, args, CurrentDirectory());
}

bool ParseCommandLine(int nArgc, const char* const* ppArgv, CommandLineArgs& args,
                      const std::string& strCurrentDir) {
    args = CommandLineArgs{};
    // The count includes the program name: 5 is -f and -c with their values, 9 is all four options
    // with theirs.
    if (nArgc < 5 || nArgc > 9 || ppArgv == nullptr) {
        return false;
    }
    for (int i = 1; i < nArgc; ++i) {
        const std::string_view token = ppArgv[i] != nullptr ? ppArgv[i] : "";
        // Clearing the mode makes the return value false even when a file and a mode came earlier.
        // The test stands before the check for a following value, so that a trailing -h counts
        // too. A value spelled -h has the same effect, as values are read again as tokens.
        if (EqualsNoCase(token, "-h")) {
            args.m_nConnectMode = CONNECT_NONE;
            break;
        }
        if (i + 1 >= nArgc) {
            break;
        }
        // The value is examined again as a token of its own in the next turn.
        const std::string_view value = ppArgv[i + 1] != nullptr ? ppArgv[i + 1] : "";
        if (EqualsNoCase(token, "-f")) {
            TakeFilePath(value, strCurrentDir, args);
        } else if (EqualsNoCase(token, "-c")) {
            TakeConnectMode(value, args);
        } else if (EqualsNoCase(token, "-p")) {
            // The result can be ignored because ReadDecimal writes the port only on success; a bad
            // number keeps the previous one.
            ReadDecimal(value, args.m_nPortNum);
        } else if (EqualsNoCase(token, "-b")) {
            TakeBitsPerSecond(value, args);
        }
    }
    return !args.m_strFilePath.empty() && !args.m_strFileName.empty() &&
           args.m_nConnectMode != CONNECT_NONE;
}

void ApplyCommandLine(const CommandLineArgs& args, LoaderSettings& settings) {
    settings.m_nConnectMode = args.m_nConnectMode;
    // One -p value serves both port fields. Without -p they become 0, which FailureDetail takes as
    // the cue to explain the option.
    settings.m_nSerialPortNum = args.m_nPortNum;
    settings.m_nVComPortNum = args.m_nPortNum;
    settings.m_nBitsPerSecondIndex = args.m_nBitsPerSecondIndex;
    settings.m_bCommandLine = true;
    settings.m_bSetFactoryDefs = true;
    settings.m_strFilePath = args.m_strFilePath;
    settings.m_strFileName = args.m_strFileName;
}

CommandLineOutcome ReadCommandLine(int nArgc, const char* const* ppArgv, LoaderSettings& settings) {
    if (nArgc <= 1) {
        return CommandLineOutcome::Empty;
    }
    CommandLineArgs args;
    if (!ParseCommandLine(nArgc, ppArgv, args)) {
        return CommandLineOutcome::Invalid;
    }
    ApplyCommandLine(args, settings);
    return CommandLineOutcome::Accepted;
}

bool ReadSingleFileToken(int nArgc, const char* const* ppArgv, LoaderSettings& settings) {
    return ReadSingleFileToken(nArgc, ppArgv, settings, CurrentDirectory());
}

bool ReadSingleFileToken(int nArgc, const char* const* ppArgv, LoaderSettings& settings,
                         const std::string& strCurrentDir) {
    // A leading '-' marks an option, so such a token is left to ParseCommandLine.
    if (nArgc != 2 || ppArgv == nullptr || ppArgv[1] == nullptr || ppArgv[1][0] == '\0' ||
        ppArgv[1][0] == '-') {
        return false;
    }
    const std::string strToken = ppArgv[1];
    std::string strPath = strToken;
    if (strToken[0] != '/') {
        if (strCurrentDir.empty()) {
            return false;
        }
        // The separator is left out when the folder already ends in one: "/" and "fw.zip" give
        // "/fw.zip", not "//fw.zip".
        strPath = strCurrentDir + (strCurrentDir.back() == '/' ? "" : "/") + strToken;
    }
    const std::size_t nSlash = strPath.rfind('/');
    // The path holds at least one slash here, from the token or from the join, so the search
    // cannot fail. A path that ends in a slash has no file name: "/tmp/" has its last slash at 4
    // and size 5, so it is refused.
    if (strPath.size() >= PATH_MAX || nSlash + 1 >= strPath.size()) {
        return false;
    }
    settings.m_strFilePath = strPath;
    settings.m_strFileName = strPath.substr(nSlash + 1);
    return true;
}
