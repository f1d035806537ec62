// SPDX-License-Identifier: MIT
// The package folder: private creation, listing and copying without following links, paths
// inside a package, and extraction bounds.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "core/engine/files/PackageFolder.h"
#include "core/engine/files/ZipExtract.h"
#include "unit/engine/EngineTestSupport.h"

using namespace enginetest;
namespace fs = std::filesystem;

namespace {

// The parts are compared for accepted paths alone, so what a refused path leaves in the output
// vector is not part of the contract. An empty path is accepted and yields no parts.
TEST(PackagePath, SplitsOnBothSlashesAndRefusesWaysOut) {
    struct Case {
        std::string strPath;
        bool bInside;
        std::vector<std::string> parts;
    };
    // A piece is a way out only when it is exactly "..", so "..a" and "b.." pass as ordinary
    // names. Nothing is resolved: "a\..\x" would end up inside the package and is refused all the
    // same. A leading slash of either kind is refused, while "./x//y/" merely loses its "." and
    // its empty pieces and gives x and y.
    const std::vector<Case> cases = {
        {"a.img", true, {"a.img"}},
        {"vt2/app.dl", true, {"vt2", "app.dl"}},
        {"vt2\\app.dl", true, {"vt2", "app.dl"}},
        {"./x//y/", true, {"x", "y"}},
        {"", true, {}},
        {"..a/b..", true, {"..a", "b.."}},
        {"../x", false, {}},
        {"a/../../x", false, {}},
        {"a\\..\\x", false, {}},
        {"..", false, {}},
        {"/etc/passwd", false, {}},
        {"\\x", false, {}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> parts;
        EXPECT_EQ(SplitPackagePath(c.strPath, parts), c.bInside) << c.strPath;
        if (c.bInside) {
            EXPECT_EQ(parts, c.parts) << c.strPath;
        }
    }
}

TEST(TempFolder, CreatedPrivateAndRefusedWhenALink) {
    TempFolder dir;
    const std::string strFolder = dir / "cache/pellorin/";
    // Neither cache nor pellorin exists yet, so this call has to create both levels.
    ASSERT_TRUE(PrepareTempFolder(strFolder));
    struct stat st {};
    ASSERT_EQ(::stat(strFolder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_TRUE(PrepareTempFolder(strFolder));  // an existing one of ours is fine

    // The link's target is a real, usable folder, which leaves the link itself as the reason for
    // the refusal.
    fs::create_directory(dir / "elsewhere");
    fs::create_directory_symlink(dir / "elsewhere", dir / "linked");
    EXPECT_FALSE(PrepareTempFolder(dir / "linked/"));
    EXPECT_FALSE(PrepareTempFolder("relative/"));
    // A single name of 5000 characters is longer than Linux allows for a name or a path, so the
    // call must report failure.
    EXPECT_FALSE(PrepareTempFolder("/" + std::string(5000, 'x') + "/"));
}

TEST(FolderFiles, CopyReplacesNamesOfAnyCaseAndNeverWritesThroughLinks) {
    TempFolder dir;
    WriteFile(dir / "outside/keep.txt", "keep");
    WriteFile(dir / "src/x.img", "new");
    WriteFile(dir / "dst/x.img", "old");
    // One source name has to displace both App.img and APP.IMG, which are two separate files on a
    // case-sensitive file system.
    WriteFile(dir / "src/app.img", "model");
    WriteFile(dir / "dst/App.img", "top");
    WriteFile(dir / "dst/APP.IMG", "top");
    WriteFile(dir / "dst/other.img", "stays");
    fs::create_symlink(dir / "outside/keep.txt", dir / "dst/y.img");
    WriteFile(dir / "src/y.img", "would write through the link");
    // The destination comes first and the source second.
    CopyFolderFiles(dir / "dst/", dir / "src/");
    EXPECT_EQ(ReadAll(dir / "dst/x.img"), Bytes("new"));
    EXPECT_EQ(ReadAll(dir / "dst/app.img"), Bytes("model"));
    // y.img is missing from the list, so the source file did not become a regular file where the
    // link stood.
    EXPECT_EQ(ListFolderFiles(dir / "dst/"),
              (std::vector<std::string>{"app.img", "other.img", "x.img"}));
    EXPECT_EQ(ReadAll(dir / "outside/keep.txt"), Bytes("keep"));
}

TEST(FolderFiles, ListedWithLettersFoldedToUpperCaseAndFoundExactFirst) {
    TempFolder dir;
    for (const char* pszName : {"b.img", "_c.img", "B.img", "a.img", "A.img", "Order.txt"}) {
        WriteFile(dir / pszName, "x");
    }
    fs::create_directory(dir / "folder.img");
    // Folding to upper case decides where "_" goes: it sorts after "O" but would sort before "o".
    // Names that fold alike fall back to their own bytes, which puts A.img before a.img.
    EXPECT_EQ(
        ListFolderFiles(dir.Path()),
        (std::vector<std::string>{"A.img", "a.img", "B.img", "b.img", "Order.txt", "_c.img"}));
    // A.img comes earlier in the list, so taking the first match without regard to case would
    // return the wrong file.
    EXPECT_EQ(FindFileNamed(dir.Path(), "a.img"), "a.img");
    EXPECT_EQ(FindFileNamed(dir.Path(), "ORDER.TXT"), "Order.txt");
    EXPECT_EQ(FindFileNamed(dir.Path(), "FOLDER.IMG"), "");
}

TEST(ZipExtract, RecreatesFoldersSplitsBackslashesAndOverwrites) {
    TempFolder dir;
    {
        // The builder lends its buffers to libzip without a copy, so the archive has to be closed
        // by Write() before the block ends and before it is extracted.
        ZipBuilder zip(dir / "p.zip");
        zip.Add("top.img", "top");
        zip.Add("vt2\\app.dl", "two");
        zip.AddFolder("vt3/");
        zip.Add("vt3/deep/x.kb", "three");
        zip.Write();
    }
    fs::create_directory(dir / "out");
    // The old text is longer than the new one, so the comparison below also shows that no tail of
    // it is left.
    WriteFile(dir / "out/top.img", "stale");
    ASSERT_TRUE(ExtractZipPackage(dir / "p.zip", dir / "out/"));
    EXPECT_EQ(ReadAll(dir / "out/top.img"), Bytes("top"));
    EXPECT_EQ(ReadAll(dir / "out/vt2/app.dl"), Bytes("two"));
    EXPECT_EQ(ReadAll(dir / "out/vt3/deep/x.kb"), Bytes("three"));
}

TEST(ZipExtract, EntryCountAndWrittenBytesAreBounded) {
    TempFolder dir;
    {
        ZipBuilder zip(dir / "p.zip");
        zip.Add("a", Pattern(3000));
        zip.Add("b", Pattern(3000));
        zip.Add("c", Pattern(10));
        zip.Write();
    }
    fs::create_directory(dir / "out");
    // The limits are the entry count and then the total bytes, both inclusive: 3 entries and 3000
    // + 3000 + 10 = 6010 bytes just fit. The two calls below each break one limit by one.
    EXPECT_TRUE(ExtractZipPackage(dir / "p.zip", dir / "out/", {3, 6010}));
    EXPECT_FALSE(ExtractZipPackage(dir / "p.zip", dir / "out/", {2, 1 << 20}));
    EXPECT_FALSE(ExtractZipPackage(dir / "p.zip", dir / "out/", {3, 6009}));
}

TEST(ZipExtract, MemberNeverWrittenThroughALinkInTheFolder) {
    TempFolder dir;
    {
        ZipBuilder zip(dir / "p.zip");
        zip.Add("sub/x.img", "payload");
        zip.Write();
    }
    fs::create_directory(dir / "out");
    fs::create_directory(dir / "victim");
    fs::create_directory_symlink(dir / "victim", dir / "out/sub");
    EXPECT_FALSE(ExtractZipPackage(dir / "p.zip", dir / "out/"));
    // Checked apart from the result, because a failed extraction could still have written the file
    // first.
    EXPECT_FALSE(fs::exists(dir / "victim/x.img"));
}

}  // namespace
