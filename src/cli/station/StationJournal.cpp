// SPDX-License-Identifier: MIT
#include "cli/station/StationJournal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "core/base/UniqueFd.h"

namespace {

// Turns records into lines of JSON and back, and searches those already read. AppendJournalRecord
// opens, extends and syncs the file anew for each record, while ReadJournal loads all of it and
// puts each line through ParseJournalLine. Nothing is kept in memory between calls, so the file is
// the only shared state. The key names that JournalLine writes must match those that
// ParseJournalLine looks up.
std::string ErrnoText(const std::string& strWhat, const std::string& strPath) {
    // errno is read here, so this must be called before another library call can change it.
    return strWhat + " " + strPath + ": " + std::strerror(errno);
}

// True when the file ends in anything but a line feed (a record torn by a crash).
bool EndsMidLine(int nFd) {
    struct stat st {};
    // An empty file, or one whose size can't be read, counts as ending cleanly, so no extra line
    // feed is put before the record.
    if (::fstat(nFd, &st) != 0 || st.st_size == 0) {
        return false;
    }
    char cLast = '\n';
    // Reads the last byte by position: offset 119 in a file of 120 bytes. If the read fails, the
    // answer is false.
    return ::pread(nFd, &cLast, 1, st.st_size - 1) == 1 && cLast != '\n';
}

nlohmann::json VersionsJson(const JournalVersions& versions) {
    return {{"app", versions.nApp}, {"boot", versions.nBoot}, {"radio", versions.nRadio}};
}

JournalVersions VersionsOf(const nlohmann::json& json) {
    JournalVersions versions;
    // A missing or null entry leaves all three at 0. A value of the wrong type throws, which
    // ParseJournalLine catches.
    if (json.is_object()) {
        versions.nApp = json.value("app", 0);
        versions.nBoot = json.value("boot", 0);
        versions.nRadio = json.value("radio", 0);
    }
    return versions;
}

}  // namespace

std::string DefaultJournalPath() {
    const char* pState = std::getenv("XDG_STATE_HOME");
    // Only an absolute path is accepted; a relative one would depend on the working directory, so
    // HOME is used instead.
    if (pState != nullptr && pState[0] == '/') {
        return std::string(pState) + "/pellorin/station.jsonl";
    }
    const char* pHome = std::getenv("HOME");
    // An empty HOME counts as unset, as it would otherwise yield a path directly below the root
    // folder.
    if (pHome == nullptr || pHome[0] == '\0') {
        return "";
    }
    return std::string(pHome) + "/.local/state/pellorin/station.jsonl";
}

std::string JournalPathOr(const std::string& strGiven) {
    return strGiven.empty() ? DefaultJournalPath() : strGiven;
}

std::vector<std::string> JournalReadNotes(const std::string& strPath,
                                          const JournalContents& contents) {
    std::vector<std::string> notes;
    if (contents.bTornLastLine) {
        notes.push_back("journal " + strPath +
                        ": its last record is incomplete (a run cut short) and is ignored");
    }
    if (contents.nUnreadableLines > 0) {
        notes.push_back("journal " + strPath + ": " + std::to_string(contents.nUnreadableLines) +
                        " unreadable lines ignored");
    }
    return notes;
}

std::string JournalLine(const JournalRecord& record) {
    // Dumped without indentation, the object takes one line, and a line feed inside a message is
    // written as an escape. That keeps one record to one line, which ReadJournal's splitting
    // depends on.
    const nlohmann::json json = {
        {"time", record.strTime},
        {"host", record.strHost},
        {"package", record.strPackage},
        {"sha256", record.strSha256},
        {"serial", record.strSerial},
        {"port", record.strPort},
        {"device", record.strNode},
        {"reader_id", record.nReaderId},
        {"before", VersionsJson(record.before)},
        {"after", VersionsJson(record.after)},
        {"outcome", record.strOutcome},
        {"code", record.nCode},
        {"message", record.strMessage},
        {"duration_s", record.dDurationS},
    };
    // Invalid UTF-8 from a reader is replaced rather than failing the record.
    return json.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

bool ParseJournalLine(const std::string& strLine, JournalRecord& record) {
    // With exceptions turned off, broken JSON yields a discarded value, which is no object and so
    // fails the test below.
    const nlohmann::json json = nlohmann::json::parse(strLine, nullptr, false);
    // These two keys are required because the JournalHasDone searches depend on them; other
    // missing fields take defaults.
    if (!json.is_object() || !json.contains("sha256") || !json.contains("outcome")) {
        return false;
    }
    try {
        // value() returns the default for a missing key but throws on a wrong type. The record may
        // then be partly filled, so it is usable only when true is returned.
        record.strTime = json.value("time", "");
        record.strHost = json.value("host", "");
        record.strPackage = json.value("package", "");
        record.strSha256 = json.value("sha256", "");
        record.strSerial = json.value("serial", "");
        record.strPort = json.value("port", "");
        record.strNode = json.value("device", "");
        // The default also sets the type to read: a plain 0 would read the ID as int and cut off
        // larger ones.
        record.nReaderId = json.value("reader_id", std::int64_t{0});
        record.before = VersionsOf(json.value("before", nlohmann::json()));
        record.after = VersionsOf(json.value("after", nlohmann::json()));
        record.strOutcome = json.value("outcome", "");
        record.nCode = json.value("code", 0);
        record.strMessage = json.value("message", "");
        record.dDurationS = json.value("duration_s", 0.0);
    } catch (const nlohmann::json::exception&) {
        return false;  // a field of the wrong type
    }
    return true;
}

bool ReadJournal(const std::string& strPath, JournalContents& contents, std::string& strError) {
    contents = {};
    std::ifstream in(strPath, std::ios::binary);
    if (!in) {
        if (errno == ENOENT) {
            return true;
        }
        strError = ErrnoText("cannot read", strPath);
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    const std::string strText = text.str();
    std::size_t nStart = 0;
    while (nStart < strText.size()) {
        const std::size_t nEnd = strText.find('\n', nStart);
        // Last means no line feed follows, or the one found is the final byte. In "a\nb\n" (4
        // bytes) the feed at 1 gives 2, not last; the feed at 3 gives 4, last.
        const bool bLast = nEnd == std::string::npos || nEnd + 1 == strText.size();
        const std::string strLine =
            strText.substr(nStart, nEnd == std::string::npos ? std::string::npos : nEnd - nStart);
        JournalRecord record;
        // A last line without its line feed counts when all of its record came through.
        if (ParseJournalLine(strLine, record)) {
            contents.records.push_back(std::move(record));
        } else if (bLast) {
            contents.bTornLastLine = true;
        } else if (!strLine.empty()) {
            // A torn record that a later append has ended with a line feed is no longer last, so
            // it is counted here from then on.
            ++contents.nUnreadableLines;
        }
        // Stops before the step below, where npos + 1 would wrap to 0 and start the text over.
        if (nEnd == std::string::npos) {
            break;
        }
        nStart = nEnd + 1;
    }
    return true;
}

bool AppendJournalRecord(const std::string& strPath, const JournalRecord& record,
                         std::string& strError) {
    namespace fs = std::filesystem;
    const fs::path folder = fs::path(strPath).parent_path();
    std::error_code error;
    if (!folder.empty()) {
        // The error code overload doesn't throw. Its result isn't checked, since a folder that
        // could not be made shows up as a failed open.
        fs::create_directories(folder, error);
    }
    // Must be asked before the open, which creates the file.
    const bool bNew = ::access(strPath.c_str(), F_OK) != 0;
    // O_APPEND puts each write at the current end of the file, and reading is needed for
    // EndsMidLine. O_NOFOLLOW makes the open fail when the journal's own name is a symbolic link.
    const UniqueFd fd(
        ::open(strPath.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644));
    if (!fd) {
        strError = ErrnoText("cannot open", strPath);
        return false;
    }
    std::string strBytes = JournalLine(record) + "\n";
    // The line feed that ends the torn line goes in front of the record in the same buffer, so
    // both are written together. The fragment stays in the file as an unreadable line.
    if (EndsMidLine(fd.Get())) {
        strBytes.insert(strBytes.begin(), '\n');
    }
    // False doesn't prove the record absent: when only the fsync fails, the line may already be in
    // the file.
    if (!WriteAll(fd.Get(), strBytes.data(), strBytes.size()) || ::fsync(fd.Get()) != 0) {
        strError = ErrnoText("cannot write", strPath);
        return false;
    }
    // Syncing a file doesn't secure its name in the folder, so a new journal could vanish in a
    // power cut without this. It is a best effort: the call succeeds even if the folder can't be
    // opened or synced.
    if (bNew && !folder.empty()) {
        const UniqueFd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (dir) {
            ::fsync(dir.Get());
        }
    }
    return true;
}

std::string JournalTimeNow() {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    ::gmtime_r(&now, &utc);
    // The text takes 20 characters and its terminating null, so it fits.
    char szTime[32];
    std::strftime(szTime, sizeof szTime, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return szTime;
}

bool JournalHasDone(const std::vector<JournalRecord>& records, const std::string& strSerial,
                    std::int64_t nReaderId, const std::string& strSha256) {
    for (const JournalRecord& record : records) {
        // All three must match, so readers without a serial string are told apart by their ID
        // alone. One "done" is enough, even if a later run of the same package failed.
        if (record.strOutcome == "done" && record.nReaderId == nReaderId &&
            record.strSerial == strSerial && record.strSha256 == strSha256) {
            return true;
        }
    }
    return false;
}

bool JournalHasDoneAny(const std::vector<JournalRecord>& records, const std::string& strSha256) {
    for (const JournalRecord& record : records) {
        // Neither serial nor ID is compared, so a run on one reader answers for the package as a
        // whole.
        if (record.strOutcome == "done" && record.strSha256 == strSha256) {
            return true;
        }
    }
    return false;
}
