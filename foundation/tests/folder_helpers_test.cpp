/*
 * Checks the helpers that copy, empty and create folders, split paths, vet a single path part,
 * snapshot the user's folder and deal with processes. The folder calls take wide paths, so the
 * fixture converts install tree paths from GBK, while results are checked through the file system
 * itself. Copying and deleting must both stop at symbolic links, so that they stay inside the
 * folder they were given.
 */
#include "foundation/folder_helpers.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "foundation/identity.h"
#include "foundation/path_guard.h"
#include "foundation/process_helpers.h"
#include "foundation/text_helpers.h"
#include "install_tree.h"
#include "platform/process.h"
#include "platform/program_dir.h"

namespace fs = std::filesystem;

namespace {

class FolderHelpersTest : public InstallTreeTest {
protected:
    static std::wstring W(const std::string& relative) { return Fun_GbkToUnicode(PathOf(relative)); }
};

TEST_F(FolderHelpersTest, CreateDirectoriesMakesEveryLevel) {
    Sys_CreateDirectories(W("a/b/c"));
    EXPECT_TRUE(fs::is_directory(PathOf("a/b/c")));
    Sys_CreateDirectories(W("a/b/c")); // existing levels are no failure
    // The wide character U+4E2D must appear on disk under its GBK bytes, the form in which the
    // check looks for it.
    Sys_CreateDirectories(W("d/") + L"\u4E2D");
    EXPECT_TRUE(fs::is_directory(PathOf("d/" + kGbkZhong)));
}

TEST_F(FolderHelpersTest, CopyFolderIntoATargetWithClosingSlash) {
    WriteFile("src/one.txt", "1");
    WriteFile("src/sub/two.txt", "2");
    // An older file of the same name must be overwritten. The content of src lands directly in
    // dst, without a src level between them.
    WriteFile("dst/one.txt", "old");
    Sys_CopyFolder(W("src"), W("dst/"));
    EXPECT_EQ(ReadFile("dst/one.txt"), "1");
    EXPECT_EQ(ReadFile("dst/sub/two.txt"), "2");
}

TEST_F(FolderHelpersTest, CopyFolderDoesNotFollowLinks) {
    WriteFile("outside/secret.txt", "s");
    WriteFile("src/kept.txt", "k");
    // The link is left out altogether: neither the link itself nor a copy of its target may turn
    // up in dst.
    fs::create_directory_symlink(PathOf("outside"), PathOf("src/link"));
    Sys_CopyFolder(W("src"), W("dst"));
    EXPECT_TRUE(Exists("dst/kept.txt"));
    EXPECT_FALSE(Exists("dst/link"));
}

TEST_F(FolderHelpersTest, DeleteFolderEmptiesATreeAndKeepsItsTop) {
    WriteFile("top/a.txt", "a");
    WriteFile("top/l1/l2/l3/deep.txt", "d");
    WriteFile("outside/keep.txt", "k");
    // The link has to go with the rest of the tree, but the file behind it must survive.
    fs::create_directory_symlink(PathOf("outside"), PathOf("top/l1/link"));
    Sys_DeleteFolder(W("top"));
    EXPECT_TRUE(fs::is_directory(PathOf("top")));
    EXPECT_TRUE(fs::is_empty(PathOf("top")));
    EXPECT_EQ(ReadFile("outside/keep.txt"), "k");
}

TEST(PathParts, SplitAtTheLastSeparator) {
    EXPECT_EQ(Sys_GetFileName(L"/a/b/c.txt"), L"c.txt");
    // Without a separator the result is empty rather than the whole name, so a caller with a bare
    // file name has to handle that case itself.
    EXPECT_EQ(Sys_GetFileName(L"c.txt"), L"");
    EXPECT_EQ(Sys_GetFolderPart(L"/a/b/c.txt"), L"/a/b");
    EXPECT_EQ(Sys_GetFolderPart(L"c.txt"), L"");
    // Only the part after the last dot counts, so tar is not included.
    EXPECT_EQ(Sys_GetFileExt(L"archive.tar.gz"), L"gz");
    EXPECT_EQ(Sys_GetFileExt(L"/a/noext"), L"");
}

TEST(PathGuard, AcceptsOnlyOneHarmlessPathPart) {
    // Two dots in a row are refused even inside a name, as are both kinds of slash, the tab and
    // the DEL character 0x7F. Bytes of GBK text pass. The length limit counts bytes: 255 are
    // accepted, 256 are not.
    const std::pair<std::string, bool> cases[] = {
        {"trader01", true},
        {kGbkZhong, true},
        {"a.b-c_d", true},
        {"", false},
        {".", true},
        {"..", false},
        {"a..b", false},
        {"a/b", false},
        {"a\\b", false},
        {"a\tb", false},
        {"a\x7F", false},
        {std::string(255, 'n'), true},
        {std::string(256, 'n'), false},
    };
    for (const auto& [name, safe] : cases)
        EXPECT_EQ(File_IsSafeNameComponent(name), safe) << name;
}

TEST_F(FolderHelpersTest, SnapshotCopiesTheCurrentUsersFolder) {
    // The snapshot call takes no account, so the user id must be set beforehand.
    UserIdentity::SetUserId("snapper", "pw", "", 0, "");
    WriteFile("user/snapper/SetOrderSound.json", "{}");
    WriteFile("user/other/private.json", "{}");
    // Left over from an earlier snapshot, this file must be gone after the new one.
    WriteFile("system/FileSnap/stale.txt", "x");
    ASSERT_TRUE(File_SnapshotUserFolder());
    EXPECT_EQ(ReadFile("system/FileSnap/user/snapper/SetOrderSound.json"), "{}");
    EXPECT_FALSE(Exists("system/FileSnap/stale.txt"));
    EXPECT_FALSE(Exists("system/FileSnap/user/other"));
    // Clearing removes the content but keeps the folder, or is_empty would throw on the missing
    // path.
    File_ClearFileSnap();
    EXPECT_TRUE(fs::is_empty(PathOf("system/FileSnap")));
}

TEST_F(FolderHelpersTest, ProcessesAreFoundByTheirExactName) {
    const std::string self = platform::ProgramFileName();
    const std::vector<int> found = Sys_FindProcessesByName(Fun_GbkToUnicode(self));
    // Other processes may share the name, so the test looks for its own id instead of comparing
    // the whole list.
    EXPECT_NE(std::find(found.begin(), found.end(), platform::CurrentProcessId()), found.end());
    std::string upper = self;
    // toupper is undefined for negative values, which a plain char can hold for bytes above 0x7F.
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const std::vector<int> none = Sys_FindProcessesByName(Fun_GbkToUnicode(upper));
    EXPECT_EQ(std::find(none.begin(), none.end(), platform::CurrentProcessId()), none.end());
}

TEST_F(FolderHelpersTest, RunProgramAndWaitGivesTheExitCode) {
    EXPECT_EQ(Sys_RunProgramAndWait("/bin/true", ""), 0);
    EXPECT_EQ(Sys_RunProgramAndWait("/bin/false", ""), 1);
    // A program that cannot be started gives -1, which no exit code from 0 to 255 can be mistaken
    // for.
    EXPECT_EQ(Sys_RunProgramAndWait(PathOf("missing"), ""), -1);
    // Leading, trailing and doubled spaces produce no empty parameters.
    EXPECT_EQ(Sys_SplitParameters(" -R  1.88 "), (std::vector<std::string>{"-R", "1.88"}));
}

} // namespace
