// SPDX-License-Identifier: MIT
#include "cli/output/RunHeader.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <ctime>

#include "cli/output/RunEvents.h"
#include "core/app/Title.h"
#include "core/base/Sha256.h"
#include "core/base/ShownText.h"
#include "core/engine/files/FileKinds.h"
#include "core/engine/files/ZipExtract.h"

namespace {

// Builds the header text of a run's log from a RunHeaderFacts record. RunFactsOf fills in what is
// known before a reader is opened, mode and devices can be added after it, and RunHeaderText turns
// the facts into lines in a fixed order. Nothing is kept between calls, but the text is a
// snapshot: clock, host name and package file are read while it is built. A host name or package
// that cannot be read becomes words in a line instead of an error.
std::string TimeText(const std::tm& time, const char* szFormat) {
    // strftime leaves the buffer undefined when the text does not fit; the two formats used here
    // give 20 and 25 characters, well within 64.
    char szText[64] = {};
    std::strftime(szText, sizeof szText, szFormat, &time);
    return szText;
}

std::string StartText() {
    // One reading of the clock serves both conversions, so the UTC and local times name the same
    // second.
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    std::tm local{};
    std::string strText;
    if (::gmtime_r(&now, &utc) != nullptr) {
        strText = TimeText(utc, "%Y-%m-%dT%H:%M:%SZ");
    }
    if (::localtime_r(&now, &local) != nullptr) {
        strText += " (local " + TimeText(local, "%Y-%m-%d %H:%M:%S %z") + ")";
    }
    return strText;
}

std::string HostName() {
    char szHost[HOST_NAME_MAX + 1] = {};
    // A name that is cut off may come back without a NUL; holding back the last byte of the zeroed
    // buffer ends the text in any case.
    if (::gethostname(szHost, sizeof szHost - 1) != 0) {
        return "unknown";
    }
    return szHost;
}

// Four lower-case digits with leading zeros: 0x5e gives 005e.
std::string HexId(std::uint16_t nId) {
    char szId[8];
    std::snprintf(szId, sizeof szId, "%04x", nId);
    return szId;
}

std::string SizeAndDigest(std::int64_t nSize, const std::string& strSha256) {
    return std::to_string(nSize) + " bytes, sha256 " + strSha256;
}

void AddPackage(const std::string& strPackage, std::vector<std::string>& lines) {
    struct stat st {};
    std::string strSha256;
    // The checks run left to right, so the digest is reached only for a regular file and a pipe is
    // not read from.
    if (::stat(strPackage.c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
        !FileSha256Hex(strPackage, strSha256)) {
        lines.push_back("package: " + strPackage + " (cannot be read)");
        return;
    }
    lines.push_back("package: " + strPackage + ", " + SizeAndDigest(st.st_size, strSha256));
    if (!IsZipPackagePath(strPackage)) {
        return;
    }
    std::vector<ZipMemberDigest> members;
    const bool bRead = ZipMemberDigests(strPackage, members);
    // Members read before a failure are still listed; the line after them then tells that the list
    // stops early.
    for (const ZipMemberDigest& member : members) {
        lines.push_back("member: " + member.strName + ", " +
                        SizeAndDigest(member.nSize, member.strSha256));
    }
    if (!bRead) {
        lines.push_back("member: (the package cannot be read further)");
    }
}

void AddDevice(const std::string& strLabel, const ReaderDevice& device,
               std::vector<std::string>& lines) {
    std::string strLine = strLabel + ": " + device.strNode;
    if (!device.strPortPath.empty()) {
        strLine += ", USB port " + device.strPortPath;
    }
    if (!device.strSerial.empty()) {
        strLine += ", serial " + device.strSerial;
    }
    lines.push_back(strLine);
}

}  // namespace

bool IsSecretSetting(const std::string& strKey) {
    std::string strLower;
    for (const char c : strKey) {
        // Lowers ASCII letters only, so the match does not depend on the locale.
        strLower += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }
    // These words count anywhere in the name, so ProxyPasswordFile is hidden too.
    for (const char* szWord :
         {"password", "passphrase", "passwd", "secret", "token", "credential"}) {
        if (strLower.find(szWord) != std::string::npos) {
            return true;
        }
    }
    // "key" counts only at the end: ApiKey is secret, KeyboardLayout is not.
    return strLower.ends_with("key");
}

// Leaves nMode and devices at their defaults, for which RunHeaderText writes no mode line and no
// reader lines.
RunHeaderFacts RunFactsOf(const LinuxOptions& options, const CQSettingsStore& store, UsbIds usbIds,
                          const std::string& strPackage) {
    RunHeaderFacts facts;
    facts.commandLine = options.commandLine;
    facts.strSettingsFile = store.FileName();
    facts.settingsValues = store.Values();
    facts.nVendorId = usbIds.nVendorId;
    facts.nProductId = usbIds.nProductId;
    facts.strPackage = strPackage;
    return facts;
}

std::string QuotedCommandLine(const std::vector<std::string>& words) {
    std::string strLine;
    for (const std::string& strWord : words) {
        // The line is empty only before the first word, since even an empty word adds two quotes.
        if (!strLine.empty()) {
            strLine += ' ';
        }
        // An empty word is not plain: unquoted, it would vanish when a shell reads the line back.
        const bool bPlain = !strWord.empty() && strWord.find_first_not_of(
                                                    "abcdefghijklmnopqrstuvwxyz"
                                                    "ABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                                    "0123456789-_./=:,+@%") == std::string::npos;
        if (bPlain) {
            strLine += strWord;
            continue;
        }
        strLine += '\'';
        for (const char c : strWord) {
            // Nothing can be escaped inside single quotes, so a quote in the word closes them,
            // adds an escaped quote and opens them again: it's becomes 'it'\''s'.
            strLine += c == '\'' ? std::string("'\\''") : std::string(1, c);
        }
        strLine += '\'';
    }
    return strLine;
}

std::string RunHeaderText(const RunHeaderFacts& facts) {
    std::vector<std::string> lines;
    lines.push_back("start: " + StartText());
    lines.push_back("host: " + HostName());
    lines.push_back("version: pellorin " + PackageVersion());
    lines.push_back("command line: " + QuotedCommandLine(facts.commandLine));
    lines.push_back("settings file: " + (facts.strSettingsFile.empty() ? std::string("(none)")
                                                                       : facts.strSettingsFile));
    for (const auto& [strKey, strValue] : facts.settingsValues) {
        // The value is swapped while the line is built, so what IsSecretSetting matches never
        // enters lines through a setting.
        lines.push_back("setting: " + strKey + " = " +
                        (IsSecretSetting(strKey) ? std::string(kHiddenValue) : strValue));
    }
    lines.push_back("USB IDs: vendor " + HexId(facts.nVendorId) + ", product " +
                    HexId(facts.nProductId));
    if (facts.nMode != 0) {
        lines.push_back(std::string("mode: ") + ModeName(facts.nMode));
    }
    if (!facts.strPackage.empty()) {
        AddPackage(facts.strPackage, lines);
    }
    for (const ReaderDevice& device : facts.devices) {
        AddDevice(facts.strDeviceLabel, device, lines);
    }
    std::string strText;
    for (const std::string& strLine : lines) {
        // Escaping comes before the newline is added: a line feed inside a value cannot start a
        // line of its own, while the real line end stays as it is.
        strText += EscapeReaderText(strLine) + "\n";
    }
    return strText;
}
