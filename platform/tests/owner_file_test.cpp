/*
 * Checks files and folders meant for their owner alone: creation that never overwrites, reading
 * that refuses a file too long or open to others, and the choice of the settings folder from the
 * environment. The file tests work in a temporary folder.
 */
#include "platform/owner_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

#include "temp_dir.h"

namespace {

using platform::CreateOwnerOnlyFile;
using platform::OwnerFileCreate;
using platform::OwnerFileRead;
using platform::ReadOwnerOnlyFile;

TEST(OwnerFile, ANewFileIsWrittenOnceAndNeverReplaced) {
    platform::TempDir dir;
    const std::string path = dir.File("key");
    EXPECT_EQ(CreateOwnerOnlyFile(path, "first"), OwnerFileCreate::kCreated);
    EXPECT_EQ(CreateOwnerOnlyFile(path, "second"), OwnerFileCreate::kExists);
    std::string bytes;
    EXPECT_EQ(ReadOwnerOnlyFile(path, bytes, 16), OwnerFileRead::kRead);
    // Still the first content: the refused second call wrote nothing into the file.
    EXPECT_EQ(bytes, "first");
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // No temporary file is left beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);

    // "first" has 5 bytes and the limit here is 4.
    EXPECT_EQ(ReadOwnerOnlyFile(path, bytes, 4), OwnerFileRead::kUnsafe); // longer than allowed
    EXPECT_EQ(ReadOwnerOnlyFile(dir.File("none"), bytes, 16), OwnerFileRead::kMissing);
    ::chmod(path.c_str(), 0604);
    // Mode 0604 lets others read, which is enough to refuse the file.
    EXPECT_EQ(ReadOwnerOnlyFile(path, bytes, 16), OwnerFileRead::kUnsafe);
    // Missing parent folders are not created for the file.
    EXPECT_EQ(CreateOwnerOnlyFile(dir.File("no/such/folder/key"), "x"), OwnerFileCreate::kFailed);
}

TEST(OwnerFile, TheUsersSettingsFolderFollowsXdgThenHome) {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    // Copied because setenv may invalidate the pointer from getenv; afterwards config is only
    // tested for null, to tell an unset variable from an empty one.
    const std::string saved = config ? config : "";
    const std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";
    ::setenv("XDG_CONFIG_HOME", "/tmp/cfg", 1);
    EXPECT_EQ(platform::UserConfigDir(), "/tmp/cfg/");
    ::setenv("XDG_CONFIG_HOME", "relative", 1); // not absolute: ignored
    ::setenv("HOME", "/home/someone", 1);
    EXPECT_EQ(platform::UserConfigDir(), "/home/someone/.config/");
    if (config)
        ::setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
    else
        ::unsetenv("XDG_CONFIG_HOME");
    ::setenv("HOME", home.c_str(), 1);
}

TEST(OwnerFile, AFolderOthersMayEnterIsNotTheOwnersAlone) {
    platform::TempDir dir;
    EXPECT_TRUE(platform::MakeOwnerOnlyDir(dir.File("a/b/c")));
    ::chmod(dir.File("a/b/c").c_str(), 0750);
    // Mode 0750 lets the group in, so the existing folder is refused.
    EXPECT_FALSE(platform::MakeOwnerOnlyDir(dir.File("a/b/c")));
}

} // namespace
