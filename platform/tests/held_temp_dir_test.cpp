#include "platform/held_temp_dir.h"

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include <gtest/gtest.h>

#include "temp_dir.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

// The tests' temporary folder is a folder of their own.
class HeldTempDirTest : public testing::Test {
protected:
    void SetUp() override {
        const char* old = ::getenv("TMPDIR");
        if (old != nullptr) oldTemp_ = old;
        ::setenv("TMPDIR", temp_.Path().c_str(), 1);
    }
    void TearDown() override {
        if (oldTemp_.empty())
            ::unsetenv("TMPDIR");
        else
            ::setenv("TMPDIR", oldTemp_.c_str(), 1);
    }
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(temp_.Path()))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    TempDir temp_{"held-dir-test-"};
    std::string oldTemp_;
};

// A folder whose process ended without removing it (killed: nobody holds its lock) is cleared;
// a held one, a file of the prefix and the folders of other prefixes stay.
TEST_F(HeldTempDirTest, ClearingTakesOnlyTheFoldersNobodyHolds) {
    fs::create_directory(temp_.File("formula-build-left"));
    WriteFile(temp_.File("formula-build-left/makeDll.bat"), "x");
    fs::create_directory(temp_.File("formula-copies-other"));
    WriteFile(temp_.File("formula-build-file"), "x");
    std::optional<HeldTempDir> held = HeldTempDir::Create("formula-build-");
    ASSERT_TRUE(held);
    const std::string heldName = fs::path(held->Path()).parent_path().filename().string();
    ASSERT_EQ(heldName.rfind("formula-build-", 0), 0u);
    WriteFile(held->Path() + "makeDll.bat", "y");

    HeldTempDir::ClearLeftovers("formula-build-");
    std::vector<std::string> expected{"formula-build-file", "formula-copies-other", heldName};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Names(), expected);
    EXPECT_EQ(ReadFile(held->Path() + "makeDll.bat"), "y");

    held.reset(); // its process's end removes its own
    expected.erase(std::find(expected.begin(), expected.end(), heldName));
    EXPECT_EQ(Names(), expected);
}

} // namespace
} // namespace platform
