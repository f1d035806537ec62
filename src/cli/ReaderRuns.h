// SPDX-License-Identifier: MIT
// The terminal runs that name readers: --list (with --identify), and a download into the
// readers of --device or --all, one job per reader, all at once.
#pragma once

struct LinuxOptions;

// --list [--identify] [--device PATH ...] [-c usb|serial|vcom]: the attached readers.
int RunReaderList(int argc, char** argv, const LinuxOptions& options);

// A download (-f ... -c ...) into the readers of --device or --all. One reader runs as a
// single download bound to it; several run in parallel with one row each and a summary. The
// exit code is 0 when every reader succeeded, else the code of the first failed one in list
// order.
int RunChosenReaders(int argc, char** argv, const LinuxOptions& options);

// The reader options and the exit-code rule, for --help after the usage text.
const char* ReaderOptionsHelp();
