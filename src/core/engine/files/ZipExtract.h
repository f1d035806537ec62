// SPDX-License-Identifier: MIT
// Expands a zip package into a folder, refusing anything that could land outside it or that
// cannot be checked: absolute names, ".." parts (after splitting on '/' and '\'), symbolic
// links, encrypted members, too many entries or too many bytes, and corrupt archives. Every
// member is read to its end so that its CRC is checked. Existing files are overwritten.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ZipLimits {
    std::int64_t nMaxEntries = 4096;
    std::int64_t nMaxTotalBytes = 256LL * 1024 * 1024;
};

// strFolder ends in '/' and exists. False on any refusal or error; what was written so far
// stays in the folder.
bool ExtractZipPackage(const std::string& strArchive, const std::string& strFolder,
                       const ZipLimits& limits = {});

// One member's name as the archive gives it, its size and the SHA-256 of its contents.
struct ZipMemberDigest {
    std::string strName;
    std::int64_t nSize = 0;
    std::string strSha256;
};
// The members of a package other than folders, in archive order, each read to its end under
// the same limits as an expansion. False (members empty or partial) when the archive cannot be
// read or breaks a limit.
bool ZipMemberDigests(const std::string& strArchive, std::vector<ZipMemberDigest>& members,
                      const ZipLimits& limits = {});
