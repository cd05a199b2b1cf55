/*
 * Tests packing a folder into a zip archive and unpacking it, each test in a temporary folder of
 * its own. Round trips check which files go in and that contents, empty folders and modes come
 * back. Archives that the packer would not write itself come from zip_fixture::WriteArchive and
 * check what the unpacker refuses. In the refusals the Boolean answer is only half of the check:
 * the tests also look at the disk, since a refused archive must leave nothing behind.
 */
#include "foundation/zip_pack.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/tests/temp_dir.h"
#include "zip_pack_fixture.h"

namespace fs = std::filesystem;
using testing::UnorderedElementsAre;

namespace {

class ZipPackTest : public testing::Test {
protected:
    std::string Path(const std::string& relative) const { return dir_.File(relative); }
    void Write(const std::string& relative, const std::string& bytes) const {
        // Creates the parent folders first, so a test can name a nested file straight away.
        fs::create_directories(fs::path(Path(relative)).parent_path());
        platform::WriteFile(Path(relative), bytes);
    }

    platform::TempDir dir_{"zip-pack-test-"};
};

TEST_F(ZipPackTest, PacksTreeOnceLeavingOutExcludedDotAndLinksAndUnpacksIt) {
    Write("src/a.json", "{\"a\":1}");
    Write("src/sub/b.txt", std::string(100000, 'b'));
    Write("src/sub/deeper/c.txt", "c");
    Write("src/tradeData.db", "trades");
    // "-journal" is the ending SQLite gives its rollback journal. Excluding tradeData.db must also
    // leave this out, in a subfolder as well as at the top.
    Write("src/sub/tradeData.db-journal", "journal");
    Write("src/.hidden", "h");
    Write("src/.git/config", "g");
    // Has no file to imply it, so it survives only through its own entry, "empty/".
    fs::create_directories(Path("src/empty"));
    Write("outside.txt", "secret");
    // Neither the link nor the text of the file it points to may get into the archive.
    fs::create_symlink(Path("outside.txt"), Path("src/link.txt"));

    ASSERT_TRUE(Zip_CompressFolder(Path("src"), Path("out.zip"), "tradeData.db"));
    // Names are relative to the packed folder and folders end in a slash. The order is left open
    // because directory listings have none.
    EXPECT_THAT(
        zip_fixture::EntryNames(Path("out.zip")),
        UnorderedElementsAre("a.json", "sub/", "sub/b.txt", "sub/deeper/", "sub/deeper/c.txt", "empty/"));

    ASSERT_TRUE(Zip_UnPackFiles(Path("out.zip"), Path("new/deep/target")));
    EXPECT_EQ(platform::ReadFile(Path("new/deep/target/a.json")), "{\"a\":1}");
    EXPECT_EQ(platform::ReadFile(Path("new/deep/target/sub/b.txt")), std::string(100000, 'b'));
    EXPECT_EQ(platform::ReadFile(Path("new/deep/target/sub/deeper/c.txt")), "c");
    EXPECT_TRUE(fs::is_directory(Path("new/deep/target/empty")));
    EXPECT_FALSE(fs::exists(Path("new/deep/target/tradeData.db")));
}

TEST_F(ZipPackTest, EmptyFolderGivesArchiveWithoutEntries) {
    fs::create_directories(Path("src"));
    // The slash at the end of the source must not matter, and having nothing to pack is still a
    // success.
    ASSERT_TRUE(Zip_CompressFolder(Path("src/"), Path("out.zip")));
    EXPECT_TRUE(zip_fixture::EntryNames(Path("out.zip")).empty());
}

TEST_F(ZipPackTest, RefusesMissingInputs) {
    EXPECT_FALSE(Zip_CompressFolder("", Path("out.zip")));
    EXPECT_FALSE(Zip_CompressFolder(Path("missing"), Path("out.zip")));
    // A refusal must not leave a half-made archive.
    EXPECT_FALSE(fs::exists(Path("out.zip")));
    EXPECT_FALSE(Zip_UnPackFiles(Path("missing.zip"), Path("target")));
    EXPECT_FALSE(Zip_UnPackFiles("", Path("target")));
}

TEST_F(ZipPackTest, UnpackingReplacesFilesAndRefusesBrokenArchive) {
    Write("src/a.txt", "new");
    ASSERT_TRUE(Zip_CompressFolder(Path("src"), Path("out.zip")));
    Write("target/a.txt", "old");
    ASSERT_TRUE(Zip_UnPackFiles(Path("out.zip"), Path("target")));
    EXPECT_EQ(platform::ReadFile(Path("target/a.txt")), "new");

    // Starts with the signature of a zip entry but has no central directory, so opening it fails
    // before target/a.txt is touched.
    Write("garbage.zip", "PK\x03\x04 this is no archive");
    Write("target/a.txt", "kept");
    EXPECT_FALSE(Zip_UnPackFiles(Path("garbage.zip"), Path("target")));
    EXPECT_EQ(platform::ReadFile(Path("target/a.txt")), "kept");
}

// Every hostile archive holds a harmless entry first: nothing at all may be written.
TEST_F(ZipPackTest, RefusesArchiveWhoseEntryWouldLeaveTarget) {
    const std::string victim = Path("victim.txt");
    // The paths aim at victim.txt, which lies beside target: "sub/../../victim.txt" goes one
    // folder down and two up. Backslashes must count as separators too, and a drive letter is
    // refused although it means nothing on Unix. The last entry is a symbolic link to the test's
    // folder, outside target.
    const struct {
        const char* what;
        zip_fixture::Entry entry;
    } cases[] = {
        {"parent", {"../victim.txt", "evil"}},
        {"nested parent", {"sub/../../victim.txt", "evil"}},
        {"backslash parent", {"sub\\..\\..\\victim.txt", "evil"}},
        {"absolute", {victim, "evil"}},
        {"drive letter", {"C:/victim.txt", "evil"}},
        {"link", {"link", Path(""), true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts afresh, so a file left by an earlier one cannot hide or cause a
        // failure.
        fs::remove_all(Path("target"));
        Write("victim.txt", "safe");
        ASSERT_TRUE(zip_fixture::WriteArchive(Path("hostile.zip"), {{"first.txt", "x"}, c.entry}));
        EXPECT_FALSE(Zip_UnPackFiles(Path("hostile.zip"), Path("target")));
        EXPECT_EQ(platform::ReadFile(victim), "safe");
        EXPECT_FALSE(fs::exists(Path("target/first.txt")));
        EXPECT_FALSE(fs::exists(Path("target/link")));
    }
}

TEST_F(ZipPackTest, RefusesEntryThroughExistingLinkInTarget) {
    fs::create_directories(Path("elsewhere"));
    fs::create_directories(Path("target"));
    // The entry name "sub/x.txt" is harmless in itself; it leaves the target only because sub is
    // already a link there. Checking names alone would let it through.
    fs::create_directory_symlink(Path("elsewhere"), Path("target/sub"));
    ASSERT_TRUE(zip_fixture::WriteArchive(Path("a.zip"), {{"sub/x.txt", "evil"}}));
    EXPECT_FALSE(Zip_UnPackFiles(Path("a.zip"), Path("target")));
    EXPECT_FALSE(fs::exists(Path("elsewhere/x.txt")));
}

TEST_F(ZipPackTest, UnpackedFilesGetTheirPackedModeWithoutSetIdBits) {
    Write("src/program", "#!/bin/sh\n");
    Write("src/notes.txt", "n");
    // This is mode 0750, and the notes get 0600, so the two files differ in both the execute and
    // the group bits.
    fs::permissions(Path("src/program"), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
    fs::permissions(Path("src/notes.txt"), fs::perms::owner_read | fs::perms::owner_write);
    ASSERT_TRUE(Zip_CompressFolder(Path("src"), Path("modes.zip")));
    ASSERT_TRUE(Zip_UnPackFiles(Path("modes.zip"), Path("dst")));
    EXPECT_EQ(fs::status(Path("dst/program")).permissions(),
              fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
    EXPECT_EQ(fs::status(Path("dst/notes.txt")).permissions(), fs::perms::owner_read | fs::perms::owner_write);

    // A Unix archiver's set-user-id program comes out as a plain one.
    zip_fixture::Entry setuid{"tool", "x"};
    // The leading 4 is the set-user-id bit; unpacking must drop it and keep 0755.
    setuid.mode = 04755;
    ASSERT_TRUE(zip_fixture::WriteArchive(Path("setuid.zip"), {setuid}));
    ASSERT_TRUE(Zip_UnPackFiles(Path("setuid.zip"), Path("dst")));
    EXPECT_EQ(fs::status(Path("dst/tool")).permissions(), static_cast<fs::perms>(0755));
}

TEST_F(ZipPackTest, MakeFolderPathAnswersWhetherDeepestWasCreated) {
    EXPECT_TRUE(Zip_MakeFolderPath(Path("a/b/c")));
    EXPECT_TRUE(fs::is_directory(Path("a/b/c")));
    // False here is no failure: the folder already exists, so this call did not create it. The
    // slash at the end makes no difference.
    EXPECT_FALSE(Zip_MakeFolderPath(Path("a/b/c/")));
}

} // namespace
