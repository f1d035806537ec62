// SPDX-License-Identifier: MIT
// The log folder's pruning: the newest logs within the count and the size stay, the one being
// written and any that another run holds are never removed, and files that are not logs are
// left alone.
#include "cli/output/LogFolder.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "core/base/UniqueFd.h"
#include "unit/engine/EngineTestSupport.h"

using namespace enginetest;

namespace {

std::string LogName(int n) {
    return "run-2026010" + std::to_string(n) + "T000000Z-1.log";
}

TEST(LogFolderTest, PruningKeepsTheNewestWithinCountAndSize) {
    struct Case {
        const char* szName;
        int nKeep;
        std::int64_t nMaxBytes;
        std::string strKeep;    // the log being written
        int nHeld;              // a log another run holds; 0 for none
        std::vector<int> kept;  // of logs 1 (oldest) to 6, 100 bytes each
    };
    const Case cases[] = {
        {"count", 3, 1 << 20, LogName(6), 0, {4, 5, 6}},
        {"size", 10, 250, LogName(6), 0, {5, 6}},
        {"the log being written stays", 1, 1 << 20, LogName(2), 0, {2, 6}},
        {"a held log stays", 2, 1 << 20, LogName(6), 1, {1, 5, 6}},
        {"within both limits", 10, 1 << 20, LogName(6), 0, {1, 2, 3, 4, 5, 6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.szName);
        TempFolder dir;
        for (int n = 1; n <= 6; ++n) {
            WriteFile(dir / LogName(n), Pattern(100, n));
        }
        WriteFile(dir / "session.jsonl", Pattern(5000));
        UniqueFd held;
        if (c.nHeld != 0) {
            held.Reset(::open((dir / LogName(c.nHeld)).c_str(), O_RDONLY | O_CLOEXEC));
            ASSERT_EQ(::flock(held.Get(), LOCK_SH), 0);
        }

        PruneLogFolder(dir.Path(), c.strKeep, c.nKeep, c.nMaxBytes);

        std::vector<std::string> expected;
        for (const int n : c.kept) {
            expected.push_back(LogName(n));
        }
        expected.push_back("session.jsonl");
        EXPECT_EQ(LogFolderFiles(dir.Path()), expected);
    }
}

TEST(LogFolderTest, NewLogMadeInAFolderOfItsOwnerOnly) {
    TempFolder dir;
    const std::string strFolder = dir / "state/pellorin/logs";
    std::string strPath;
    std::string strReason;
    const UniqueFd fd(OpenFolderLog(strFolder, strPath, strReason));
    ASSERT_TRUE(fd) << strReason;
    EXPECT_EQ(strPath.rfind(strFolder + "/run-", 0), 0u) << strPath;
    struct stat st {};
    ASSERT_EQ(::stat(strFolder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(::stat(strPath.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // A folder that cannot be made: no log, a reason, no file anywhere.
    WriteFile(dir / "file", "x");
    EXPECT_LT(OpenFolderLog(dir / "file/logs", strPath, strReason), 0);
    EXPECT_FALSE(strReason.empty());
}

}  // namespace
