// SPDX-License-Identifier: MIT
// --support-bundle OUT.tar.gz [-c usb|serial|vcom]: one archive for a user to send to support,
// holding the logs (and whatever else runs keep) of the log folder, the settings file, udev's
// view of the attached readers and of the installed rule, what --list --identify says and the
// version, with a MANIFEST that names each member; nothing else from the user's files. The
// same list goes to stdout. OUT must not exist yet: an existing file is never overwritten.
#pragma once

#include "cli/options/TerminalCommand.h"

// 0 when the archive was written; 73 when OUT exists or cannot be created, 74 when writing it
// failed (nothing is left of it then), 64 for other words on the command line.
int RunSupportBundle(const TerminalCommand& command);
