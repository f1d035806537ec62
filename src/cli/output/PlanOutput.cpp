// SPDX-License-Identifier: MIT
#include "cli/output/PlanOutput.h"

#include <cstdio>
#include <nlohmann/json.hpp>

#include "cli/output/JsonEventSink.h"
#include "cli/output/JsonText.h"
#include "cli/output/RunEvents.h"
#include "core/base/Messages.h"
#include "core/base/ShownText.h"

using nlohmann::json;

namespace {

constexpr std::size_t kStatusLineSize = 200;

// Waits that end on the reader's reply are "up to" their length; the others last it (or, with
// --fast-reconnect, end when the reader is back).
bool IsPolledWait(DownloadStep step) {
    return step == STEP_AWAIT_INSTALL || step == STEP_AWAIT_STORE;
}

std::string Seconds(int nMs) {
    char szText[32];
    // The zero padding keeps the decimals right: 65 ms gives "0.065 s" and 1500 ms gives "1.500
    // s". nMs must not be negative, as the remainder would carry its own sign into the decimals.
    std::snprintf(szText, sizeof szText, "%d.%03d s", nMs / 1000, nMs % 1000);
    return szText;
}

std::string Join(const std::vector<std::string>& parts) {
    std::string strText;
    for (const std::string& strPart : parts) {
        // The separator depends on the text so far: "a" and "b" give "a, b", and no comma comes
        // before the first part.
        strText += (strText.empty() ? "" : ", ") + strPart;
    }
    return strText;
}

std::string StatusLine(int nMode, const ReaderInfo& info) {
    char szLine[kStatusLineSize] = {};
    ::FormatStatusLine(nMode, info, szLine, sizeof szLine);
    // A leading line feed is dropped, because PlanText puts this text after "Reader: " on the same
    // line.
    return szLine[0] == '\n' ? szLine + 1 : szLine;
}

// pszFormat must be a fixed format with at most two conversions, both for strings; with only one,
// strB goes unused, which printf allows. The result is cut at 511 bytes, including any line feed
// at its end.
std::string Line(const char* pszFormat, const std::string& strA, const std::string& strB = {}) {
    char szLine[512];
    std::snprintf(szLine, sizeof szLine, pszFormat, strA.c_str(), strB.c_str());
    return szLine;
}

std::string FileText(const PlannedFile& file, int nIndex) {
    std::string strText =
        std::to_string(nIndex) + ". " + file.strName + ": " + FileKindName(file.strName);
    if (!file.actions.empty()) {
        strText += "; " + Join(file.actions);
    }
    // A file with batch commands shows their number in place of its bytes and blocks.
    if (file.nBatchCommands > 0) {
        strText += "; " + std::to_string(file.nBatchCommands) + " commands";
    } else {
        strText += "; " + std::to_string(file.nBytes) + " bytes in " +
                   std::to_string(file.nBlocks) + (file.nBlocks == 1 ? " block" : " blocks");
    }
    strText += "\n";
    if (file.nCode != RS_OK) {
        strText +=
            "    refused, code " + std::to_string(file.nCode) + ": " + file.strMessage + "\n";
    }
    if (!file.strNote.empty()) {
        strText += "    " + file.strNote + "\n";
    }
    // A file that is not sent ends here, after its refusal or note, without steps or a time.
    if (!file.bSent) {
        return strText;
    }
    for (const PlannedStep& step : file.steps) {
        std::string strWait;
        // A step without a wait leaves this text empty, and the padding below keeps its column
        // blank.
        if (step.time.nWaitSeconds > 0) {
            strWait = (IsPolledWait(step.step) ? "wait up to " : "wait ") +
                      std::to_string(step.time.nWaitSeconds) + " s";
        }
        char szLine[128];
        // The name and wait columns take 18 + 1 + 16 = 35 characters, the width of the single
        // column in the "file" and "connect" lines, so all times line up. "wait up to 999 s" just
        // fills its 16; widths changed here must change there too.
        std::snprintf(szLine, sizeof szLine, "    %-18s %-16s %12s\n", StepName(step.step),
                      strWait.c_str(), Seconds(step.time.nExpectedMs).c_str());
        strText += szLine;
    }
    return strText + Line("    %-35s %12s\n", "file", Seconds(file.time.nExpectedMs));
}

json FileJson(const PlannedFile& file) {
    json object;
    object["name"] = file.strName;
    object["kind"] = FileKindName(file.strName);
    object["actions"] = file.actions;
    object["bytes"] = file.nBytes;
    object["blocks"] = file.nBlocks;
    object["batch_commands"] = file.nBatchCommands;
    object["sent"] = file.bSent;
    object["note"] = NullIfEmpty(file.strNote);
    object["code"] = file.nCode;
    object["message"] = file.strMessage;
    json steps = json::array();
    // Unlike the text, the JSON lists the steps whether or not the file is sent; "sent" tells the
    // two apart.
    for (const PlannedStep& step : file.steps) {
        steps.push_back({{"step", StepName(step.step)},
                         {"wait_s", step.time.nWaitSeconds},
                         {"expected_ms", step.time.nExpectedMs},
                         {"longest_ms", step.time.nLongestMs}});
    }
    object["steps"] = steps;
    object["expected_ms"] = file.time.nExpectedMs;
    object["longest_ms"] = file.time.nLongestMs;
    return object;
}

}  // namespace

std::string PlanText(const PlanReport& report, const PlanShown& shown) {
    std::string strText = Line("Plan for %s (nothing is sent)\n", shown.strFileName);
    strText += Line("Reader: %s%s\n", StatusLine(shown.nMode, report.identity),
                    shown.bFromText ? " (from --identity)" : "");
    // Without a model folder the line is left out even for a package, and so is the order of its
    // files.
    if (report.bPackage && !report.strModelFolder.empty()) {
        strText += Line("Package: model folder %s/, %s\n", report.strModelFolder,
                        report.bOrderFile ? "in the order of order.txt" : "in name order");
    }
    if (!report.strRadioChip.empty()) {
        strText += Line("Radio chip: %s\n", EscapeReaderText(report.strRadioChip));
    }
    if (report.nConnectMs > 0) {
        strText += Line("    %-35s %12s\n", "connect", Seconds(report.nConnectMs));
    }
    int nIndex = 0;
    // The number is raised before use, so the list starts at 1. Files that are not sent take a
    // number too.
    for (const PlannedFile& file : report.files) {
        strText += FileText(file, ++nIndex);
    }
    strText += Line("Total: %s expected, at most %s\n", Seconds(report.total.nExpectedMs),
                    Seconds(report.total.nLongestMs));
    if (report.nCode == RS_OK) {
        return strText + "The download would succeed (exit code 0).\n";
    }
    return strText + "The download would end with code " + std::to_string(report.nCode) + ": " +
           report.strMessage + "\n";
}

std::string PlanJson(const PlanReport& report, const PlanShown& shown) {
    // The first fields repeat by hand what Base writes for run events, so that every line of
    // --json starts from the same set; a change there has to be made here as well.
    json object;
    object["event"] = "plan";
    object["schema"] = CJsonEventSink::kSchemaVersion;
    // A plan has no elapsed time, so the field that the run events carry is a constant here.
    object["time"] = 0;
    object["device"] = NullIfEmpty(shown.strDevice);
    if (!shown.strUsbPath.empty()) {
        object["usb_path"] = shown.strUsbPath;
    }
    object["mode"] = ModeName(shown.nMode);
    object["file"] = shown.strFilePath;
    const ReaderInfo& info = report.identity;
    object["reader"] = {{"reader_id", info.m_nSerialNumber},
                        {"app_version", info.m_nAppVersion},
                        {"boot_version", info.m_nBootVersion},
                        {"radio_version", info.m_nRadioVersion},
                        {"file_system_version", info.m_nFileSystemVersion},
                        {"oem_id", info.m_nOemId},
                        {"reader_mode", info.m_bAppMode ? "application" : "bootloader"},
                        {"second_family", info.m_bSecondFamily},
                        {"from_identity_text", shown.bFromText}};
    object["package"] = report.bPackage;
    object["model_folder"] = NullIfEmpty(report.strModelFolder);
    object["order_file"] = report.bOrderFile;
    // Escaped as in PlanText, so both forms show the same chip name, and then null if nothing is
    // left.
    object["radio_chip"] = NullIfEmpty(EscapeReaderText(report.strRadioChip));
    object["connect_ms"] = report.nConnectMs;
    json files = json::array();
    for (const PlannedFile& file : report.files) {
        files.push_back(FileJson(file));
    }
    object["files"] = files;
    object["expected_ms"] = report.total.nExpectedMs;
    object["longest_ms"] = report.total.nLongestMs;
    object["code"] = report.nCode;
    object["message"] = report.strMessage;
    // Texts from the file system need not be UTF-8; invalid bytes become U+FFFD.
    return object.dump(-1, ' ', false, json::error_handler_t::replace) + "\n";
}

// labels must have at least as many entries as reports, since it is indexed by the same numbers
// without a check.
std::string PlansTotalText(const std::vector<PlanReport>& reports,
                           const std::vector<std::string>& labels) {
    if (reports.empty()) {
        return {};
    }
    std::size_t nLongest = 0;
    // The size is no valid index, so it stands for "none failed" until the loop finds the first
    // failure.
    std::size_t nFirstFailed = reports.size();
    for (std::size_t i = 0; i < reports.size(); ++i) {
        // Readers are compared by their longest time, and a tie keeps the earlier one. The
        // expected time shown belongs to that same reader: with 50 s expected and 90 s at most
        // against 60 s and 80 s, the first is named, although the second expects more.
        if (reports[i].total.nLongestMs > reports[nLongest].total.nLongestMs) {
            nLongest = i;
        }
        if (reports[i].nCode != RS_OK && nFirstFailed == reports.size()) {
            nFirstFailed = i;
        }
    }
    const PlanReport& longest = reports[nLongest];
    std::string strText = std::to_string(reports.size()) +
                          " readers; the longest: " + Seconds(longest.total.nExpectedMs) +
                          " expected, at most " + Seconds(longest.total.nLongestMs) + " (" +
                          labels[nLongest] + ")\n";
    if (nFirstFailed == reports.size()) {
        return strText + "Every download would succeed (exit code 0).\n";
    }
    // Only the first failure is named: codes of RS_OK, 3 and 5 in list order give a run that ends
    // with code 3.
    const PlanReport& failed = reports[nFirstFailed];
    return strText + "The run would end with code " + std::to_string(failed.nCode) + " (" +
           labels[nFirstFailed] + "): " + failed.strMessage + "\n";
}
