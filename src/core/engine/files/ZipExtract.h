// SPDX-License-Identifier: MIT
// Expands a zip package into a folder, refusing anything that could land outside it or that
// cannot be checked: absolute names, ".." parts (after splitting on '/' and '\'), symbolic
// links, encrypted members, too many entries or too many bytes, and corrupt archives. Every
// member is read to its end so that its CRC is checked. Existing files are overwritten.
#pragma once

#include <cstdint>
#include <string>

struct ZipLimits {
    std::int64_t nMaxEntries = 4096;
    std::int64_t nMaxTotalBytes = 256LL * 1024 * 1024;
};

// strFolder ends in '/' and exists. False on any refusal or error; what was written so far
// stays in the folder.
bool ExtractZipPackage(const std::string& strArchive, const std::string& strFolder,
                       const ZipLimits& limits = {});
