// SPDX-License-Identifier: MIT
// The options of an unattended download: -f file_name -c usb|serial|vcom [-p port] [-b bps],
// or -h. The process's own argc and argv already have the shape ParseCommandLine reads (slot 0
// is the program and is not used; the shell has split and unquoted the tokens).
#pragma once

#include <string>
#include <string_view>

struct LoaderSettings;

struct CommandLineArgs {
    int m_nConnectMode = 0;         // 0 not given, 1 usb, 2 serial, 3 vcom
    int m_nPortNum = 0;             // value of -p, 0 when absent
    int m_nBitsPerSecondIndex = 0;  // 6 for 57600, 7 for 115200, 0 otherwise
    std::string m_strFilePath;      // full or relative path of the file
    std::string m_strFileName;      // the part after the last '/'
};

// The mode that a value of -c names ("usb", "serial", "vcom" in any case), CONNECT_NONE for
// any other text.
int ConnectModeFromName(std::string_view value);

// Fills args from the nArgc - 1 tokens after ppArgv[0]. True when a file and a mode were given.
// A bare file name is taken relative to the current directory. A path that would be longer
// than the system allows fails the parse.
bool ParseCommandLine(int nArgc, const char* const* ppArgv, CommandLineArgs& args);
// The same with the current directory given, for a name without a folder.
bool ParseCommandLine(int nArgc, const char* const* ppArgv, CommandLineArgs& args,
                      const std::string& strCurrentDir);

// Takes an accepted option set into the run's record: mode, both port numbers, bit-rate index,
// file path and name; the run becomes a command-line run with factory defaults forced on.
void ApplyCommandLine(const CommandLineArgs& args, LoaderSettings& settings);

enum class CommandLineOutcome {
    Empty,     // no tokens: an interactive run
    Accepted,  // applied to the record: an unattended run
    Invalid,   // nothing changed: show the usage text, then run interactively
};

// One token that is no option names a file to preselect in the interactive wizard (a desktop
// opening a file with the program): the path, made absolute from the current directory, and its
// name go into the record; the run stays interactive. False for anything else.
bool ReadSingleFileToken(int nArgc, const char* const* ppArgv, LoaderSettings& settings);
bool ReadSingleFileToken(int nArgc, const char* const* ppArgv, LoaderSettings& settings,
                         const std::string& strCurrentDir);

// Start-up's command-line step: parse the process's arguments and apply them when accepted.
CommandLineOutcome ReadCommandLine(int nArgc, const char* const* ppArgv, LoaderSettings& settings);
