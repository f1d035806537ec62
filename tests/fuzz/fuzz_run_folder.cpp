// SPDX-License-Identifier: MIT
// Fuzz target for the clean-up of run folders. The input builds a small tree in a parent folder
// of runs: folders, files and links (to a folder or file outside, to a run folder outside, to
// the parent, to an entry of the tree, or to nowhere), with names that look like run folders
// or not, some of them held by a live run's lock. Then the first byte chooses the clean-up: the
// removal of abandoned folders alone, or a new run folder (which removes them first) that then
// gets a tree of its own, built the same way, and is removed. Afterwards exactly the abandoned
// run folders (or the run's own folder) must be gone, with all they held, and every other entry
// inside and outside the parent must be as it was: no link followed.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "core/base/StatusCodes.h"
#include "core/base/UniqueFd.h"
#include "core/engine/files/RunFolder.h"
#include "fuzz/FuzzInput.h"
#include "fuzz/FuzzTree.h"

namespace {

constexpr unsigned kMaxEntries = 12;
constexpr std::string_view kNameAlphabet = "run-XYZ.";

// Run folder names are "run-" and six more characters; others have any length up to 12.
std::string EntryName(FuzzInput& in) {
    const bool bRunName = in.Choice(2) == 0;
    std::string strName = bRunName ? "run-" : "";
    const std::size_t nLength = bRunName ? 10 : 1 + in.Choice(12);
    while (strName.size() < nLength) {
        strName.push_back(InAlphabet(static_cast<char>(in.Byte()), kNameAlphabet));
    }
    return strName == "." || strName == ".." ? "x" : strName;
}

// Builds up to kMaxEntries entries below base; folders lists the folders made (base first).
// The run folders directly below base that a lock holds are kept open in held.
void BuildTree(FuzzInput& in, const fs::path& base, const fs::path& outside,
               std::vector<UniqueFd>& held) {
    std::vector<fs::path> folders{base};
    std::vector<fs::path> entries;
    const unsigned nCount = in.Choice(kMaxEntries + 1);
    for (unsigned i = 0; i < nCount; ++i) {
        const unsigned nKind = in.Choice(4);
        const fs::path path =
            folders[in.Choice(static_cast<unsigned>(folders.size()))] / EntryName(in);
        std::error_code error;
        if (fs::exists(fs::symlink_status(path, error))) {
            continue;
        }
        if (nKind == 0 || nKind == 3) {
            fs::create_directory(path, error);
            folders.push_back(path);
            if (nKind == 3 && path.parent_path() == base) {
                UniqueFd lock(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
                Require(lock && ::flock(lock.Get(), LOCK_EX | LOCK_NB) == 0);
                held.push_back(std::move(lock));
            }
        } else if (nKind == 1) {
            WriteFile(path, in.Text());
        } else {
            const unsigned nTarget = in.Choice(7);
            const fs::path targets[] = {outside, outside / "canary", outside / "run-outer1",
                                        base,    "../outside",       "nowhere"};
            const fs::path target = nTarget < std::size(targets) || entries.empty()
                                        ? targets[nTarget % std::size(targets)]
                                        : entries[in.Byte() % entries.size()];
            fs::create_symlink(target, path, error);
        }
        entries.push_back(path);
    }
}

// The record without the entries that are, or are inside, one of the named entries.
TreeRecord Without(TreeRecord record, const std::vector<std::string>& gone) {
    std::erase_if(record, [&gone](const auto& entry) {
        for (const std::string& strGone : gone) {
            if (entry.first == strGone || entry.first.starts_with(strGone + "/")) {
                return true;
            }
        }
        return false;
    });
    return record;
}

// The run folders directly below parent that no lock holds: those a clean-up removes.
std::vector<std::string> AbandonedRunFolders(const fs::path& root, const fs::path& parent,
                                             const std::vector<UniqueFd>& held) {
    std::vector<std::string> abandoned;
    for (const fs::directory_entry& entry : fs::directory_iterator(parent)) {
        const std::string strName = entry.path().filename().string();
        if (!entry.is_symlink() && entry.is_directory() && strName.size() == 10 &&
            strName.starts_with("run-")) {
            bool bHeld = false;
            for (const UniqueFd& lock : held) {
                struct stat st {};
                Require(::fstat(lock.Get(), &st) == 0);
                struct stat named {};
                Require(::lstat(entry.path().c_str(), &named) == 0);
                bHeld = bHeld || (st.st_ino == named.st_ino && st.st_dev == named.st_dev);
            }
            if (!bHeld) {
                abandoned.push_back(entry.path().lexically_relative(root).string());
            }
        }
    }
    return abandoned;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize) {
    static const FuzzScratch scratch;
    const fs::path root = scratch.Fresh("work");
    const fs::path parent = root / "runs";
    const fs::path outside = root / "outside";
    fs::create_directory(parent);
    fs::create_directory(outside);
    fs::create_directory(outside / "run-outer1");
    WriteFile(outside / "canary", "outside");
    WriteFile(outside / "run-outer1" / "canary", "outside");

    FuzzInput in(pData, nSize);
    const bool bNewRun = in.Choice(2) == 1;
    std::vector<UniqueFd> held;
    BuildTree(in, parent, outside, held);
    const TreeRecord before = RecordTree(root);
    const std::vector<std::string> abandoned = AbandonedRunFolders(root, parent, held);
    if (!bNewRun) {
        const int nRemoved = RemoveAbandonedRunFolders(parent.string());
        Require(nRemoved == static_cast<int>(abandoned.size()));
        Require(RecordTree(root) == Without(before, abandoned));
        return 0;
    }

    CRunFolder run;
    Require(run.Create(parent.string()) == RS_OK && run.IsHeld());
    const fs::path own = fs::path(run.Path()).parent_path();
    Require(own.parent_path() == parent && fs::is_empty(own));
    const std::string strOwn = own.lexically_relative(root).string();
    TreeRecord expected = Without(before, abandoned);
    expected[strOwn] = "d";
    Require(RecordTree(root) == expected);

    BuildTree(in, own, outside, held);
    const TreeRecord built = RecordTree(root);
    run.Remove();
    Require(!run.IsHeld() && run.Path().empty());
    Require(RecordTree(root) == Without(built, {strOwn}));
    return 0;
}
