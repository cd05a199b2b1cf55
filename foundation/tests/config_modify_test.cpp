/*
 * Exercises the mark that says an account's configuration has changed since it was last cleared.
 * Setting it writes "1" and a line end to configModify.txt in the account's folder, clearing it
 * empties the file, and reading it looks at the first word only. Each test gets a tree where u1
 * has a folder.
 */
#include "foundation/config_modify.h"

#include <gtest/gtest.h>

#include "install_tree.h"

namespace {

class ConfigModifyTest : public InstallTreeTest {
protected:
    void SetUp() override {
        InstallTreeTest::SetUp();
        // Writing a file creates the folder user/u1, without which setting the mark writes
        // nothing.
        WriteFile("user/u1/.keep", "");
    }
};

TEST_F(ConfigModifyTest, SettingTwiceLeavesOneMark) {
    EXPECT_FALSE(File_IsConfigModified("u1"));
    File_SetConfigModify("u1", "SetOrderSound");
    File_SetConfigModify("u1", "TopCode");
    EXPECT_EQ(ReadFile("user/u1/configModify.txt"), "1\r\n");
    EXPECT_TRUE(File_IsConfigModified("u1"));
    // The escapes are the log's 8-bit text. "T" ends the last one, as it is no hex digit; a name
    // starting with A to F would be read into it.
    EXPECT_NE(LogText().find("<File_SetConfigModify>:\xC4\xA3\xBF\xE9TopCode"), std::string::npos)
        << LogText();
    File_ClearConfigModify("u1");
    EXPECT_EQ(ReadFile("user/u1/configModify.txt"), "");
    EXPECT_FALSE(File_IsConfigModified("u1"));
}

TEST_F(ConfigModifyTest, OnlyTheWordOneIsAMark) {
    // "1 more" counts because its first word is "1", while "10" is a different word.
    const std::pair<const char*, bool> cases[] = {
        {"10", false}, {"1 more", true}, {"", false}, {"0", false}, {"1", true}};
    for (const auto& [text, set] : cases) {
        WriteFile("user/u1/configModify.txt", text);
        EXPECT_EQ(File_IsConfigModified("u1"), set) << text;
    }
}

TEST_F(ConfigModifyTest, ClearCreatesAMissingMarkButNeverAFolder) {
    File_ClearConfigModify("u1");
    EXPECT_TRUE(Exists("user/u1/configModify.txt"));
    File_SetConfigModify("u2", "CustomCycle");
    EXPECT_FALSE(Exists("user/u2"));
}

TEST_F(ConfigModifyTest, BadAccountIsRefusedAndNothingIsWritten) {
    WriteFile("u1/.keep", ""); // where "user/../u1/" would lead
    File_SetConfigModify("../u1", "x");
    // An empty account would place the file directly in user/, which is checked below.
    File_SetConfigModify("", "x");
    EXPECT_FALSE(Exists("u1/configModify.txt"));
    EXPECT_FALSE(Exists("user/configModify.txt"));
    EXPECT_FALSE(File_IsConfigModified("../u1"));
    EXPECT_NE(LogText().find("<File_SetConfigModify>:"), std::string::npos);
}

} // namespace
