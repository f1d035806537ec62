// SPDX-License-Identifier: MIT
#include "core/engine/files/ZipExtract.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <cerrno>
#include <memory>
#include <utility>
#include <vector>

#include "core/base/Sha256.h"
#include "core/base/UniqueFd.h"
#include "core/engine/files/PackageFolder.h"
#include "core/engine/files/RegularFile.h"

namespace {

constexpr mode_t kFolderMode = 0700;
constexpr mode_t kFileMode = 0600;
constexpr std::uint8_t kUnixHost = ZIP_OPSYS_UNIX;

struct ArchiveCloser {
    void operator()(zip_t* p) const { zip_discard(p); }
};
struct MemberCloser {
    void operator()(zip_file_t* p) const { zip_fclose(p); }
};

bool IsSymlinkMember(zip_t* pArchive, zip_uint64_t nIndex) {
    zip_uint8_t nHost = 0;
    zip_uint32_t nAttributes = 0;
    if (zip_file_get_external_attributes(pArchive, nIndex, 0, &nHost, &nAttributes) != 0) {
        return true;  // unreadable attributes: treat as unsafe
    }
    const auto nMode = static_cast<mode_t>(nAttributes >> 16);
    return nHost == kUnixHost && S_ISLNK(nMode);
}

// Opens (creating when missing) the folders of parts[0..nCount) below rootFd, never through a
// link. Returns the innermost folder's descriptor or -1.
int OpenFolders(int rootFd, const std::vector<std::string>& parts, std::size_t nCount) {
    UniqueFd current(::fcntl(rootFd, F_DUPFD_CLOEXEC, 0));
    for (std::size_t i = 0; current && i < nCount; ++i) {
        if (::mkdirat(current.Get(), parts[i].c_str(), kFolderMode) != 0 && errno != EEXIST) {
            return -1;
        }
        current.Reset(::openat(current.Get(), parts[i].c_str(),
                               O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    }
    const int fd = current.Get();
    if (fd < 0) {
        return -1;
    }
    return ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
}

// Reads one member to its very end (so libzip checks its CRC), handing each piece to fnPiece and
// counting every byte against the package's budget whatever the member declares.
template <typename PieceFn>
bool ReadMember(zip_t* pArchive, zip_uint64_t nIndex, std::int64_t& nBudget, PieceFn fnPiece) {
    std::unique_ptr<zip_file_t, MemberCloser> member(zip_fopen_index(pArchive, nIndex, 0));
    if (!member) {
        return false;
    }
    char buffer[16384];
    for (;;) {
        const zip_int64_t n = zip_fread(member.get(), buffer, sizeof buffer);
        if (n < 0) {
            return false;
        }
        if (n == 0) {
            return true;
        }
        nBudget -= n;
        if (nBudget < 0 || !fnPiece(buffer, static_cast<std::size_t>(n))) {
            return false;
        }
    }
}

bool CopyMember(zip_t* pArchive, zip_uint64_t nIndex, int outFd, std::int64_t& nBudget) {
    return ReadMember(pArchive, nIndex, nBudget, [outFd](const char* pData, std::size_t nCount) {
        return WriteAll(outFd, pData, nCount);
    });
}

// Opened here so the descriptor does not leak into child processes and a pipe or device never
// blocks the open; libzip takes it over. Null when the archive cannot be read or holds more
// entries than the limit; nEntries is then untouched.
std::unique_ptr<zip_t, ArchiveCloser> OpenArchive(const std::string& strArchive,
                                                  const ZipLimits& limits, zip_int64_t& nEntries) {
    const int nArchiveFd = OpenRegularFile(strArchive);
    if (nArchiveFd < 0) {
        return nullptr;
    }
    int nError = 0;
    std::unique_ptr<zip_t, ArchiveCloser> archive(zip_fdopen(nArchiveFd, ZIP_CHECKCONS, &nError));
    if (!archive) {
        ::close(nArchiveFd);
        return nullptr;
    }
    const zip_int64_t nCount = zip_get_num_entries(archive.get(), 0);
    if (nCount < 0 || nCount > limits.nMaxEntries) {
        return nullptr;
    }
    nEntries = nCount;
    return archive;
}

bool ExtractMember(zip_t* pArchive, zip_uint64_t nIndex, int rootFd, const std::string& strFolder,
                   std::int64_t& nBudget) {
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(pArchive, nIndex, 0, &st) != 0 || (st.valid & ZIP_STAT_NAME) == 0 ||
        st.name == nullptr) {
        return false;
    }
    if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) == 0 || st.encryption_method != ZIP_EM_NONE) {
        return false;
    }
    if (IsSymlinkMember(pArchive, nIndex)) {
        return false;
    }
    const std::string strName = st.name;
    std::vector<std::string> parts;
    if (strName.empty() || !SplitPackagePath(strName, parts) || parts.empty() ||
        !FitsPathLimit(strFolder + strName)) {
        return false;
    }
    const bool bFolder = strName.back() == '/' || strName.back() == '\\';
    if (bFolder) {
        UniqueFd folder(OpenFolders(rootFd, parts, parts.size()));
        return static_cast<bool>(folder);
    }
    UniqueFd parent(OpenFolders(rootFd, parts, parts.size() - 1));
    if (!parent) {
        return false;
    }
    UniqueFd out(::openat(parent.Get(), parts.back().c_str(),
                          O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, kFileMode));
    if (!out) {
        return false;
    }
    return CopyMember(pArchive, nIndex, out.Get(), nBudget);
}

}  // namespace

bool ExtractZipPackage(const std::string& strArchive, const std::string& strFolder,
                       const ZipLimits& limits) {
    zip_int64_t nEntries = 0;
    const auto archive = OpenArchive(strArchive, limits, nEntries);
    if (!archive) {
        return false;
    }
    UniqueFd root(OpenFolderNoFollow(strFolder));
    if (!root) {
        return false;
    }
    std::int64_t nBudget = limits.nMaxTotalBytes;
    for (zip_int64_t i = 0; i < nEntries; ++i) {
        if (!ExtractMember(archive.get(), static_cast<zip_uint64_t>(i), root.Get(), strFolder,
                           nBudget)) {
            return false;
        }
    }
    return true;
}

bool ZipMemberDigests(const std::string& strArchive, std::vector<ZipMemberDigest>& members,
                      const ZipLimits& limits) {
    members.clear();
    zip_int64_t nEntries = 0;
    const auto archive = OpenArchive(strArchive, limits, nEntries);
    if (!archive) {
        return false;
    }
    std::int64_t nBudget = limits.nMaxTotalBytes;
    for (zip_int64_t i = 0; i < nEntries; ++i) {
        const auto nIndex = static_cast<zip_uint64_t>(i);
        const char* szName = zip_get_name(archive.get(), nIndex, 0);
        if (szName == nullptr) {
            return false;
        }
        ZipMemberDigest member{szName, 0, {}};
        if (member.strName.empty() || member.strName.back() == '/' ||
            member.strName.back() == '\\') {
            continue;  // a folder holds no bytes of its own
        }
        CSha256 digest;
        if (!ReadMember(archive.get(), nIndex, nBudget, [&](const char* pData, std::size_t nCount) {
                digest.Add(pData, nCount);
                member.nSize += static_cast<std::int64_t>(nCount);
                return true;
            })) {
            return false;
        }
        member.strSha256 = digest.FinishHex();
        members.push_back(std::move(member));
    }
    return true;
}
