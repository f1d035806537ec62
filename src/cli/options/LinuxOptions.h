// SPDX-License-Identifier: MIT
// The long options that a Linux user adds to a run (and -v, -q). They are taken out of the
// argument list before the download options are read, so every download command line keeps its
// meaning; the engine never sees them, only the plain record of choices below.
#pragma once

#include <optional>
#include <string>
#include <vector>

enum class FastReconnect {
    Off,
    Arrival,  // end a reboot wait when the reader's node is back and it answers
    Probe,    // also ask a serial reader once a second after the first 3 s
};

struct LinuxOptions {
    bool bTerminal = false;                   // --terminal: the terminal run even with a display
    bool bJson = false;                       // --json: JSON Lines on stdout
    int nVerbosity = 0;                       // -v, -vv, --verbose (repeatable)
    bool bQuiet = false;                      // -q, --quiet: only the final message
    std::string strLogFile;                   // --log-file FILE
    std::string strRecordFile;                // --record FILE: the session as JSON Lines
    bool bList = false;                       // --list: the attached readers
    bool bIdentify = false;                   // --identify (with --list): ask each reader who it is
    std::vector<std::string> devices;         // --device PATH, in the order given
    bool bAll = false;                        // --all: every attached reader of the mode
    bool bPlan = false;                       // --plan: what a download would do, nothing sent
    std::optional<std::string> identityText;  // --identity TEXT (with --plan)
    std::optional<int> nWaitSeconds;          // --wait[=SECONDS]
    std::optional<int> nWaitCount;            // --wait-count N (with --list): wait for N readers
    FastReconnect eFastReconnect = FastReconnect::Off;  // --fast-reconnect[=probe]
    bool bSkipCurrent = false;     // --skip-current: firmware the reader already runs is not sent
    bool bStation = false;         // --station: download into every reader as it is plugged in
    bool bStationReport = false;   // --station-report: the totals and records of the journal
    std::string strJournal;        // --journal PATH: the station's journal
    bool bAgain = false;           // --again: readers the journal has as done get it again
    std::string strSupportBundle;  // --support-bundle OUT.tar.gz
    std::vector<std::string> commandLine;  // every word as given, the program's name first
};

inline constexpr int kDefaultWaitSeconds = 60;

// Takes the options above out of argv (argc and argv are compacted in place, argv[argc] stays
// a null pointer). Long option names match without regard to case. A token right after -f, -c,
// -p or -b is that option's value and stays where it is, so "-f --json" still names a file
// called "--json". --help and --version stay (in lower case) when they stand alone. False with
// a one-line reason ("--wait: \"x\" is not a number of seconds", "--plna: unknown option; did
// you mean --plan?") when an option is malformed or unknown, when short options are run
// together ("-vq"), or when --help or --version comes with other words; argv is then
// unchanged.
bool ExtractLinuxOptions(int& argc, char** argv, LinuxOptions& options, std::string& strError);

// True when one of the options asks for a run in the terminal whatever the display (also
// --all and more than one --device).
bool WantsTerminal(const LinuxOptions& options);
