// SPDX-License-Identifier: MIT
// Writes the files a simulated reader received into a folder. A name sent by the host is used
// only when it is a plain file name (no folder parts, not "." or ".."); nameless files are
// stored as "end-<command>.bin". Links in the folder are never followed.
#pragma once

#include <string>

#include "sim/lib/SimRecords.h"

// The name the file gets in the folder, or empty when its name is not a plain file name.
std::string SimStoredFileName(const SimFileRecord& file);

// Writes (or overwrites) the file in strFolder. False with a reason when it cannot.
bool SimStoreFile(const std::string& strFolder, const SimFileRecord& file, std::string& strError);
