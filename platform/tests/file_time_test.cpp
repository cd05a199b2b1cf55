#include "platform/file_time.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <utime.h>

#include <gtest/gtest.h>

#include "temp_dir.h"

namespace platform {
namespace {

TEST(FileTime, BirthTimeIsWhenTheFileWasMade) {
    TempDir dir;
    const std::string file = dir.File("a.txt");
    const std::time_t before = std::time(nullptr);
    WriteFile(file, "x");
    // An old modification time: the birth time stays the real one where the file system keeps it.
    utimbuf old{1483200000, 1483200000};
    ASSERT_EQ(utime(file.c_str(), &old), 0);

    EXPECT_EQ(FileModifyTime(file), 1483200000);
    auto birth = FileBirthTime(file);
    ASSERT_TRUE(birth);
    struct statx info {};
    statx(AT_FDCWD, file.c_str(), 0, STATX_BTIME, &info);
    if (info.stx_mask & STATX_BTIME) {
        EXPECT_GE(*birth, before - 1);
    } else {
        EXPECT_EQ(*birth, 1483200000); // the fall-back
    }
}

TEST(FileTime, MissingFileHasNoTime) {
    EXPECT_FALSE(FileBirthTime("/nonexistent/file"));
    EXPECT_FALSE(FileModifyTime("/nonexistent/file"));
}

} // namespace
} // namespace platform
