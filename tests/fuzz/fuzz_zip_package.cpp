// SPDX-License-Identifier: MIT
// Fuzz target for expanding zip packages. The first byte chooses how the archive is made:
// odd, the rest of the input is the archive's bytes; even, the input lists up to eight members
// (a name over a small alphabet rich in '/', '\' and '.', a kind: file, link or encrypted file,
// and the bytes) and the limits, and libzip writes that archive. Either way the expansion must
// touch nothing outside its folder and leave no link in it. A written archive must expand
// exactly as a model of the member checks says: refused at the first member that is outside
// the folder, a link, encrypted, over the limits or in the way of an earlier one, else giving
// the model's tree.
#include <sys/stat.h>
#include <zip.h>

#include <string>
#include <vector>

#include "core/engine/files/PackageFolder.h"
#include "core/engine/files/ZipExtract.h"
#include "fuzz/FuzzInput.h"
#include "fuzz/FuzzTree.h"

namespace {

constexpr unsigned kMaxMembers = 8;
constexpr std::string_view kNameAlphabet = "abdl./\\A ~:.";

enum class MemberKind { File, Link, Encrypted };

struct Member {
    std::string strName;
    MemberKind eKind = MemberKind::File;
    std::string bytes;
};

std::string MemberName(FuzzInput& in) {
    std::string strName;
    for (const char c : in.Text()) {
        strName.push_back(InAlphabet(c, kNameAlphabet));
    }
    return strName;
}

// Writes the members to strArchive; those that libzip refuses (a name it already has) are left
// out of the list. False when no archive was written.
bool WriteArchive(const std::string& strArchive, std::vector<Member>& members) {
    int nError = 0;
    zip_t* pArchive = zip_open(strArchive.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &nError);
    Require(pArchive != nullptr);
    std::vector<bool> added;
    for (const Member& member : members) {
        zip_source_t* pSource =
            zip_source_buffer(pArchive, member.bytes.data(), member.bytes.size(), 0);
        Require(pSource != nullptr);
        const zip_int64_t nIndex =
            zip_file_add(pArchive, member.strName.c_str(), pSource, ZIP_FL_ENC_UTF_8);
        added.push_back(nIndex >= 0);
        if (nIndex < 0) {
            zip_source_free(pSource);
            continue;
        }
        const auto nEntry = static_cast<zip_uint64_t>(nIndex);
        if (member.eKind == MemberKind::Link) {
            Require(zip_file_set_external_attributes(pArchive, nEntry, 0, ZIP_OPSYS_UNIX,
                                                     (S_IFLNK | 0777U) << 16) == 0);
        } else if (member.eKind == MemberKind::Encrypted) {
            Require(zip_file_set_encryption(pArchive, nEntry, ZIP_EM_TRAD_PKWARE, "secret") == 0);
        }
    }
    // libzip reads the members' bytes only now.
    const bool bWritten = zip_close(pArchive) == 0;
    if (!bWritten) {
        zip_discard(pArchive);
    }
    std::vector<Member> kept;
    for (std::size_t i = 0; i < members.size(); ++i) {
        if (added[i]) {
            kept.push_back(members[i]);
        }
    }
    members = std::move(kept);
    if (!bWritten) {
        return false;
    }
    // libzip writes no file for an archive without members.
    std::error_code error;
    return fs::exists(strArchive, error);
}

// What expanding the members should give: the tree, and whether every member passes.
struct Expected {
    bool bOk = true;
    TreeRecord tree;
};

// Marks a folder in the model; false when a file is in its place.
bool ModelFolder(TreeRecord& tree, const std::string& strPath) {
    auto [it, bNew] = tree.emplace(strPath, "d");
    return bNew || it->second == "d";
}

Expected Model(const std::vector<Member>& members, const ZipLimits& limits,
               const std::string& strFolder) {
    Expected expected;
    std::int64_t nBudget = limits.nMaxTotalBytes;
    if (static_cast<std::int64_t>(members.size()) > limits.nMaxEntries) {
        expected.bOk = false;
        return expected;
    }
    for (const Member& member : members) {
        std::vector<std::string> parts;
        const std::string& strName = member.strName;
        if (strName.empty() || !SplitPackagePath(strName, parts) || parts.empty() ||
            !FitsPathLimit(strFolder + strName) || member.eKind != MemberKind::File) {
            expected.bOk = false;
            return expected;
        }
        const bool bFolder = strName.back() == '/' || strName.back() == '\\';
        std::string strPath;
        for (std::size_t i = 0; i < parts.size(); ++i) {
            strPath += (i > 0 ? "/" : "") + parts[i];
            if ((i + 1 < parts.size() || bFolder) && !ModelFolder(expected.tree, strPath)) {
                expected.bOk = false;
                return expected;
            }
        }
        if (bFolder) {
            continue;
        }
        nBudget -= static_cast<std::int64_t>(member.bytes.size());
        std::string& entry = expected.tree[strPath];
        if (entry == "d" || nBudget < 0) {
            expected.bOk = false;
            return expected;
        }
        entry = "f" + member.bytes;
    }
    return expected;
}

void RequireNoLinks(const TreeRecord& tree) {
    for (const auto& [strPath, entry] : tree) {
        Require(entry.front() != 'l');
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize) {
    static const FuzzScratch scratch;
    const fs::path work = scratch.Fresh("work");
    const fs::path folder = work / "package";
    const std::string strArchive = (work / "package.zip").string();
    const std::string strFolder = folder.string() + "/";
    fs::create_directory(folder);
    WriteFile(work / "beside", "untouched");

    FuzzInput in(pData, nSize);
    if (in.Choice(2) == 1) {
        WriteFile(strArchive, std::string(reinterpret_cast<const char*>(pData) + 1, nSize - 1));
        const TreeRecord before = RecordTree(work);
        ExtractZipPackage(strArchive, strFolder);
        TreeRecord after = RecordTree(work);
        RequireNoLinks(after);
        std::erase_if(after, [](const auto& entry) { return entry.first.starts_with("package/"); });
        Require(after == before);
        return 0;
    }

    ZipLimits limits;
    if (in.Choice(2) == 1) {
        limits.nMaxEntries = in.Choice(kMaxMembers + 1);
        limits.nMaxTotalBytes = in.Byte() * 4;
    }
    std::vector<Member> members(in.Choice(kMaxMembers + 1));
    for (Member& member : members) {
        member.strName = MemberName(in);
        const unsigned nKind = in.Choice(8);
        member.eKind =
            nKind == 0 ? MemberKind::Link : (nKind == 1 ? MemberKind::Encrypted : MemberKind::File);
        member.bytes = in.Text();
    }
    if (!WriteArchive(strArchive, members)) {
        return 0;
    }
    const TreeRecord before = RecordTree(work);
    const bool bOk = ExtractZipPackage(strArchive, strFolder, limits);
    const Expected expected = Model(members, limits, strFolder);
    Require(bOk == expected.bOk);
    TreeRecord after = RecordTree(work);
    RequireNoLinks(after);
    TreeRecord inside;
    for (auto it = after.begin(); it != after.end();) {
        if (it->first.starts_with("package/")) {
            inside.emplace(it->first.substr(sizeof "package/" - 1), it->second);
            it = after.erase(it);
        } else {
            ++it;
        }
    }
    Require(after == before);
    Require(!bOk || inside == expected.tree);
    return 0;
}
