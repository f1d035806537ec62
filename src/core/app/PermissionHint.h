// SPDX-License-Identifier: MIT
// The one line that tells a user what to do when opening the reader's device was refused for
// lack of permission. The status message stays as it is; front ends show this line after it.
#pragma once

#include <string>

#include "core/base/Catalogue.h"

// For an open that failed with EACCES: USB asks for the udev rule and a replug, RS-232 and
// virtual COM for the dialout group and a new login. Empty for any other errno or mode.
std::string PermissionHint(int nConnectMode, int nOpenErrno);
std::string PermissionHint(int nConnectMode, int nOpenErrno, Language language);
