// SPDX-License-Identifier: MIT
// A run's private folder: private, locked while held, removed with all it holds; leftovers of
// runs that died are removed by the next run, folders of live runs never.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "core/base/StatusCodes.h"
#include "core/engine/files/RunFolder.h"
#include "unit/engine/EngineTestSupport.h"

using namespace enginetest;
namespace fs = std::filesystem;

namespace {

// A child process that makes a run folder below strParent, reports its path and then holds it
// until it is killed: a live run of another process, or (once killed) one that died.
class HoldingProcess {
public:
    explicit HoldingProcess(const std::string& strParent) {
        int fds[2];
        if (::pipe(fds) != 0) {
            throw std::runtime_error("pipe failed");
        }
        m_pid = ::fork();
        if (m_pid == 0) {
            ::close(fds[0]);
            CRunFolder folder;
            const std::string strPath = folder.Create(strParent) == RS_OK ? folder.Path() : "";
            WriteFile(strPath + "inside.img", "held");
            [[maybe_unused]] auto n = ::write(fds[1], strPath.c_str(), strPath.size() + 1);
            for (;;) {
                ::pause();
            }
        }
        ::close(fds[1]);
        char szPath[4096] = {};
        std::size_t nDone = 0;
        while (nDone < sizeof szPath - 1) {
            const ssize_t n = ::read(fds[0], szPath + nDone, sizeof szPath - 1 - nDone);
            if (n <= 0 || szPath[nDone + static_cast<std::size_t>(n) - 1] == '\0') {
                break;
            }
            nDone += static_cast<std::size_t>(n);
        }
        ::close(fds[0]);
        m_strPath = szPath;
    }
    ~HoldingProcess() { Kill(); }
    void Kill() {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
            m_pid = -1;
        }
    }
    const std::string& Path() const { return m_strPath; }

private:
    pid_t m_pid = -1;
    std::string m_strPath;
};

TEST(RunFolder, PrivateAndRemovedWithAllItHoldsButNothingBehindLinks) {
    TempFolder dir;
    WriteFile(dir / "outside/keep.txt", "keep");
    std::string strPath;
    {
        CRunFolder folder;
        ASSERT_EQ(folder.Create(dir / "cache/plr"), RS_OK);
        strPath = folder.Path();
        EXPECT_EQ(strPath.rfind(dir / "cache/plr/run-", 0), 0u) << strPath;
        EXPECT_EQ(strPath.back(), '/');
        struct stat st {};
        ASSERT_EQ(::stat(strPath.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u);
        WriteFile(strPath + "package/vt2/deep/a.img", "a");
        fs::create_symlink(dir / "outside/keep.txt", strPath + "package/link.img");
        fs::create_directory_symlink(dir / "outside", strPath + "package/folder-link");

        // A second folder of the same parent is another one; each is its own.
        CRunFolder other;
        ASSERT_EQ(other.Create(dir / "cache/plr/"), RS_OK);
        EXPECT_NE(other.Path(), strPath);
    }
    EXPECT_FALSE(fs::exists(strPath));
    EXPECT_TRUE(fs::is_empty(dir / "cache/plr"));
    EXPECT_EQ(ReadAll(dir / "outside/keep.txt"), Bytes("keep"));
}

TEST(RunFolder, AnEntryGoesWithAllItHoldsAndTheFolderStays) {
    TempFolder dir;
    WriteFile(dir / "outside/keep.txt", "keep");
    CRunFolder folder;
    ASSERT_EQ(folder.Create(dir / "plr"), RS_OK);
    const std::string strPath = folder.Path();
    WriteFile(strPath + "package/docs/deep/a.txt", "a");
    WriteFile(strPath + "package/vt2/app.img", "b");
    fs::create_symlink(dir / "outside/keep.txt", strPath + "package/link.img");
    fs::create_directory_symlink(dir / "outside", strPath + "package/folder-link");
    fs::create_directory_symlink(dir / "outside", strPath + "linked");
    WriteFile(strPath + "other.img", "stays");

    folder.RemoveEntry("package");
    folder.RemoveEntry("linked");
    EXPECT_FALSE(fs::exists(strPath + "package"));
    EXPECT_FALSE(fs::is_symlink(strPath + "linked"));
    EXPECT_TRUE(fs::exists(strPath + "other.img"));
    EXPECT_EQ(ReadAll(dir / "outside/keep.txt"), Bytes("keep"));
    folder.RemoveEntry("missing");
    EXPECT_TRUE(folder.IsHeld());
}

TEST(RunFolder, LeftoversGoOnlyWhenNoProcessHoldsThem) {
    TempFolder dir;
    const std::string strParent = dir / "plr/";
    HoldingProcess live(strParent);
    HoldingProcess dying(strParent);
    ASSERT_FALSE(live.Path().empty());
    ASSERT_FALSE(dying.Path().empty());
    dying.Kill();
    // Also a leftover of an older run that nobody locks, and entries that are no run folders.
    WriteFile(strParent + "run-Old123/package/x.img", "x");
    WriteFile(strParent + "notes.txt", "not a run folder");
    WriteFile(dir / "outside/keep.txt", "keep");
    fs::create_directory_symlink(dir / "outside", strParent + "run-Link12");

    CRunFolder folder;
    ASSERT_EQ(folder.Create(strParent), RS_OK);
    EXPECT_TRUE(fs::exists(live.Path() + "inside.img"));  // its run still holds it
    EXPECT_FALSE(fs::exists(dying.Path()));
    EXPECT_FALSE(fs::exists(strParent + "run-Old123"));
    EXPECT_TRUE(fs::exists(strParent + "notes.txt"));
    EXPECT_TRUE(fs::is_symlink(strParent + "run-Link12"));
    EXPECT_TRUE(fs::exists(dir / "outside/keep.txt"));

    // Our own folder is held as well; once the other run is gone, its folder goes too.
    EXPECT_EQ(RemoveAbandonedRunFolders(strParent), 0);
    live.Kill();
    EXPECT_EQ(RemoveAbandonedRunFolders(strParent), 1);
    EXPECT_FALSE(fs::exists(live.Path()));
    EXPECT_TRUE(fs::exists(folder.Path()));
}

TEST(RunFolder, AParentThatIsALinkOrNotOursIsRefused) {
    TempFolder dir;
    fs::create_directory(dir / "elsewhere");
    fs::create_directory_symlink(dir / "elsewhere", dir / "plr");
    CRunFolder folder;
    EXPECT_EQ(folder.Create(dir / "plr"), RS_TEMP_DIR_UNAVAILABLE);
    EXPECT_FALSE(folder.IsHeld());
    EXPECT_EQ(folder.Path(), "");
    EXPECT_TRUE(fs::is_empty(dir / "elsewhere"));
    EXPECT_EQ(folder.Create("relative/plr"), RS_TEMP_DIR_UNAVAILABLE);
}

}  // namespace
