/*
 * Checks that the program's folder comes from the running executable until a test sets another
 * one.
 */
#include "platform/program_dir.h"

#include <filesystem>

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(ProgramDir, IsTheRunningProgramsFolderUntilTheSeamIsSet) {
    const std::string path = ProgramFilePath();
    EXPECT_EQ(std::filesystem::path(path).filename(), "platform_tests");
    EXPECT_EQ(ProgramFileName(), "platform_tests");
    EXPECT_EQ(ProgramDir(), std::filesystem::path(path).parent_path().string() + "/");

    // The checks of the real folder come first, because this replaces it. A missing final slash is
    // added, and one already there is not doubled.
    SetProgramDirForTesting("/tmp/install");
    EXPECT_EQ(ProgramDir(), "/tmp/install/");
    SetProgramDirForTesting("/tmp/other/");
    EXPECT_EQ(ProgramDir(), "/tmp/other/");
}

} // namespace
} // namespace platform
