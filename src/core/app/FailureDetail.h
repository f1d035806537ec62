// SPDX-License-Identifier: MIT
// The one line that says more about a failed command-line run than its status message: the
// device and the system's reason for a failed open, why the transport failed once the reader
// was open, or the file and the system's reason when the file or package cannot be read.
// Front ends print it after the message.
#pragma once

#include <string>

#include "core/base/ReaderStatus.h"

class CReaderLink;
struct LoaderSettings;

// "pellorin: /dev/ttyACM2: Device or resource busy"; empty when there is nothing to add.
std::string FailureDetail(const LoaderSettings& settings, const ReaderStatus& status);

// A detail line without the program's name in front ("/dev/ttyACM2: Device or resource busy"),
// for outputs that are read by programs rather than people.
std::string WithoutProgramName(const std::string& strDetail);

// The lines a command-line run prints on stderr after a failure, each ending in a line feed:
// the status message, the detail line and the permission hint, where there is one.
std::string FailureLines(const LoaderSettings& settings, const ReaderStatus& status,
                         const std::string& strMessage);

// After a USB open refused because another process holds the reader: the node, the reason and
// the holder ("/dev/hidraw0: Device or resource busy (another process holds it: pid 4242)"), as
// the detail line has them. Empty for any other outcome or mode.
std::string BusyReaderText(int nConnectMode, const CReaderLink& link);

// Why a file cannot be read ("No such file or directory", "Is a directory"); empty when it can.
std::string FileProblem(const std::string& strPath);
