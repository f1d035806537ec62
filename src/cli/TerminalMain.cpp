// SPDX-License-Identifier: MIT
#include "cli/TerminalMain.h"

#include <string>

#include "cli/commands/Download.h"
#include "cli/commands/Help.h"
#include "cli/commands/List.h"
#include "cli/commands/Plan.h"
#include "cli/commands/Readers.h"
#include "cli/commands/Station.h"
#include "cli/commands/StationReport.h"
#include "cli/commands/SupportBundle.h"
#include "cli/options/LinuxOptions.h"
#include "cli/options/TerminalUsage.h"

// Takes one run of the program to one command: a chain of checks over the parsed options, where
// the first match returns that command's exit code. The order carries meaning. A support bundle
// wins over the rest, and a refused combination returns through ReportBadOptions before a command
// could start and ignore it. Named readers are looked at after the list, so --device together with
// --list narrows the list instead of starting downloads.
int RunTerminal(int argc, char** argv, const LinuxOptions& options) {
    const TerminalCommand command{argc, argv, options};
    if (!options.strSupportBundle.empty()) {
        return RunSupportBundle(command);
    }
    // A recording is one run's session with one reader: the station, its report and the list
    // would leave the file empty.
    if (!options.strRecordFile.empty() &&
        (options.bStation || options.bStationReport || options.bList)) {
        return ReportBadOptions("--record goes with a download into one reader");
    }
    if (options.bStation && options.bStationReport) {
        return ReportBadOptions("--station and --station-report exclude each other");
    }
    if (options.bStationReport) {
        return RunStationReport(command);
    }
    if (options.bStation) {
        return RunStation(command);
    }
    // Both station commands have returned by now, so either option here has nothing to act on.
    // With both given, the message names --again.
    if (!options.strJournal.empty() || options.bAgain) {
        return ReportBadOptions(std::string(options.bAgain ? "--again" : "--journal") +
                                " goes with --station or --station-report");
    }
    if (options.nWaitCount && !options.bList) {
        return ReportBadOptions("--wait-count goes with --list");
    }
    if (options.bList) {
        return RunList(command);
    }
    if (options.bIdentify) {
        return ReportBadOptions("--identify goes with --list");
    }
    if (options.bAll || !options.devices.empty()) {
        return RunReaders(command);
    }
    // argc no longer counts the Linux options, so --all alone leaves it at 1; tested earlier, that
    // run would get the usage instead.
    if (IsHelpCommand(command)) {
        return RunHelp(command);
    }
    if (options.identityText && !options.bPlan) {
        return ReportBadOptions("--identity: only with --plan");
    }
    if (options.bPlan) {
        return RunPlan(command);
    }
    return RunDownload(command);
}
