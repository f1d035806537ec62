// SPDX-License-Identifier: MIT
#include "cli/commands/StationReport.h"

#include <cstdio>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <utility>

#include "cli/options/LinuxOptions.h"
#include "cli/options/TerminalUsage.h"
#include "cli/output/RunLog.h"
#include "cli/station/StationJournal.h"
#include "core/base/ShownText.h"

namespace {

// Tallies journal records by outcome. RunStationReport fills one for the whole journal and one for
// each package digest in the same pass, and both report forms take their figures from them.
struct Totals {
    std::size_t nDone = 0;
    std::size_t nFailed = 0;
    std::size_t nCancelled = 0;
    std::set<std::pair<std::string, std::int64_t>> readersDone;  // serial string, reader ID

    void Add(const JournalRecord& record) {
        if (record.strOutcome == "done") {
            ++nDone;
            // The set keeps a reader once however often it succeeded: two done runs of serial A
            // with ID 7 give nDone 2 but one reader done.
            readersDone.emplace(record.strSerial, record.nReaderId);
        } else if (record.strOutcome == "cancelled") {
            ++nCancelled;
        } else {
            // Any other outcome text counts as failed, so the three counters add up to the number
            // of records.
            ++nFailed;
        }
    }
    nlohmann::json Json() const {
        return {{"done", nDone},
                {"failed", nFailed},
                {"cancelled", nCancelled},
                {"readers_done", readersDone.size()}};
    }
    std::string Text() const {
        return std::to_string(nDone) + " done, " + std::to_string(nFailed) + " failed, " +
               std::to_string(nCancelled) + " cancelled; " + std::to_string(readersDone.size()) +
               " readers done";
    }
};

}  // namespace

// Reading and adding up come first and are the same for both forms; only then does --json choose
// the output. Failed runs in the journal do not change the exit code, which is 0 once the journal
// was read.
int RunStationReport(const TerminalCommand& command) {
    const LinuxOptions& options = command.options;
    if (command.argc > 1) {
        return ReportBadOptions("--station-report takes only --journal PATH and --json");
    }
    const std::string strJournal = JournalPathOr(options.strJournal);
    JournalContents contents;
    std::string strError;
    // The empty path is tested first, so ReadJournal is not called for it, and the same test then
    // picks the message.
    if (strJournal.empty() || !ReadJournal(strJournal, contents, strError)) {
        std::fprintf(stderr, "pellorin: journal: %s\n",
                     strJournal.empty() ? "no place for it (HOME is not set)" : strError.c_str());
        return kCannotCreateExitCode;
    }
    for (const std::string& strNote : JournalReadNotes(strJournal, contents)) {
        std::fprintf(stderr, "pellorin: %s\n", strNote.c_str());
    }
    Totals all;
    std::map<std::string, std::pair<std::string, Totals>> packages;  // by digest: path, totals
    for (const JournalRecord& record : contents.records) {
        all.Add(record);
        auto& [strPath, totals] = packages[record.strSha256];
        // The path is overwritten each time, so a package run from two places is shown under the
        // path of its last record.
        strPath = record.strPackage;
        totals.Add(record);
    }
    if (options.bJson) {
        nlohmann::json json = {{"journal", strJournal},
                               {"records", contents.records.size()},
                               {"torn_last_line", contents.bTornLastLine},
                               {"totals", all.Json()}};
        // Set before the loop so that an empty journal still gives the key, with [] as its value.
        json["packages"] = nlohmann::json::array();
        for (const auto& [strSha256, entry] : packages) {
            nlohmann::json package = entry.second.Json();
            package["sha256"] = strSha256;
            package["package"] = entry.first;
            json["packages"].push_back(package);
        }
        json["runs"] = nlohmann::json::array();
        for (const JournalRecord& record : contents.records) {
            json["runs"].push_back(nlohmann::json::parse(JournalLine(record)));
        }
        // Text that is not valid UTF-8 is replaced here, where the default handler would throw.
        // The -1 keeps the object on one line.
        std::printf("%s\n",
                    json.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace).c_str());
        return 0;
    }
    std::printf("Journal %s: %zu runs: %s\n", strJournal.c_str(), contents.records.size(),
                all.Text().c_str());
    for (const auto& [strSha256, entry] : packages) {
        // A control character in a path, such as a line feed, would break the layout.
        std::printf("Package %s (sha256 %s): %s\n", EscapeControlCharacters(entry.first).c_str(),
                    strSha256.c_str(), entry.second.Text().c_str());
    }
    for (const JournalRecord& record : contents.records) {
        std::printf("%s  %-20s  %-10lld  %-9s %3d  %s\n", record.strTime.c_str(),
                    EscapeControlCharacters(record.strPort).c_str(),
                    static_cast<long long>(record.nReaderId), record.strOutcome.c_str(),
                    record.nCode, EscapeControlCharacters(record.strMessage).c_str());
    }
    return 0;
}
