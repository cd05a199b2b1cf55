/*
 * Covers the numbered table of program files, the cached system settings and the reading of the
 * updater's version files. The fixture attaches the table and resets the settings cache before a
 * test, because lookups by number depend on the first and values kept from an earlier test would
 * survive without the second. The tests then write files into the temporary install tree and check
 * what the lookups answer.
 */
#include "foundation/program_files.h"

#include <gtest/gtest.h>

#include "foundation/app_paths.h"
#include "foundation/file_helpers.h"
#include "foundation/server_table.h"
#include "install_tree.h"

namespace {

class ProgramFilesTest : public InstallTreeTest {
protected:
    void SetUp() override {
        InstallTreeTest::SetUp();
        File_Init(); // attaches the table
        File_InitSysSet();
    }
};

TEST_F(ProgramFilesTest, TableNamesTheFilesByNumber) {
    EXPECT_EQ(File_GetUpdateFileName(kFileInstrument), "update/Instrument.json");
    EXPECT_EQ(File_GetUpdateFileName(kFileSysSet), "config/sysset.json");
    EXPECT_EQ(File_GetUpdateFileName(kFileServerData), "update/ServerData.json");
    EXPECT_EQ(File_GetUpdateFileName(kFileOneYearGoods), "update/OneYearGoods.json");
    // A number without a table entry gives an empty name.
    EXPECT_EQ(File_GetUpdateFileName(11), "");
    EXPECT_EQ(File_GetSettingQuotationPath(), PathOf("config/SettingQuotation.json"));
    EXPECT_TRUE(File_UpdateFileExist(kFileErrorDir));
    EXPECT_FALSE(File_UpdateFileExist(kFileHoliday));
    WriteFile("update/holiday.json", "{\"h\":1}");
    std::string text;
    EXPECT_TRUE(File_ReadUpdateFile(text, kFileHoliday));
    EXPECT_EQ(text, "{\"h\":1}");
}

// File_ClearFormulaList detaches the table here. The holiday file is on disk, yet lookups by
// number fail and the caller's text stays as it was.
TEST_F(ProgramFilesTest, DetachedTableAnswersNothing) {
    WriteFile("update/holiday.json", "{}");
    File_ClearFormulaList();
    std::string text = "kept";
    EXPECT_FALSE(File_UpdateFileExist(kFileHoliday));
    EXPECT_FALSE(File_ReadUpdateFile(text, kFileHoliday));
    EXPECT_EQ(text, "kept");
    EXPECT_EQ(File_GetUpdateFileName(kFileHoliday), "");
    EXPECT_EQ(File_GetSettingQuotationPath(), "");
}

TEST_F(ProgramFilesTest, SysSetValuesAreCachedUntilInitSysSet) {
    WriteFile("config/sysset.json", R"({"DebugDos":"1"})");
    EXPECT_EQ(File_GetSysSetValue("DebugDos"), "1");
    // The absence of DataDir is remembered as well: the second file holds it, but it stays empty
    // until File_InitSysSet.
    EXPECT_EQ(File_GetSysSetValue("DataDir"), "");
    WriteFile("config/sysset.json", R"({"DebugDos":"0","DataDir":"data"})");
    EXPECT_EQ(File_GetSysSetValue("DebugDos"), "1");
    EXPECT_EQ(File_GetSysSetValue("DataDir"), "");
    EXPECT_TRUE(File_InitSysSet());
    EXPECT_EQ(File_GetSysSetValue("DebugDos"), "0");
    EXPECT_EQ(File_GetSysSetValue("DataDir"), "data");
    EXPECT_NE(LogText().find("<File_InitSysSet>:File_InitSysSet\r\n"), std::string::npos);
}

// A failed read is not cached, unlike a successful one, so a file repaired later is picked up
// without File_InitSysSet. The number 2 comes back as its text.
TEST_F(ProgramFilesTest, MissingOrBrokenSysSetIsReadAgainNextTime) {
    EXPECT_EQ(File_GetSysSetValue("DebugDos"), "");
    WriteFile("config/sysset.json", "{broken");
    EXPECT_EQ(File_GetSysSetValue("DebugDos"), "");
    WriteFile("config/sysset.json", R"({"DebugDos":"1","DisclaimerStatus":2})");
    EXPECT_EQ(File_GetSysSetValue("DebugDos"), "1");
    EXPECT_EQ(File_GetSysSetValue("DisclaimerStatus"), "2");
}

TEST_F(ProgramFilesTest, UpdaterInfoReadsBothVersionFiles) {
    WriteFile("update/Updater.json", R"({"Debug.zip":"pkg-1.89.zip","ver":"1.89","flag":"0"})");
    WriteFile("update/Update.json", R"({"ver":"1.88"})");
    std::string flag, installed, server, package;
    File_ReadUpdaterInfo(flag, installed, server, package);
    // The file's own flag is "0", so this result is not a copy of that member. The installed
    // version comes from Update.json, the server version and package from Updater.json.
    EXPECT_EQ(flag, "1");
    EXPECT_EQ(installed, "1.88");
    EXPECT_EQ(server, "1.89");
    EXPECT_EQ(package, "pkg-1.89.zip");
    EXPECT_EQ(File_GetUpdaterJsonPath("/x/"), "/x/update/Updater.json");
}

TEST_F(ProgramFilesTest, UpdaterInfoKeepsOutputsOfMissingFiles) {
    // The outputs need sensible starting values, since a missing file leaves them unchanged.
    std::string flag, installed = "old", server = "s", package = "p";
    File_ReadUpdaterInfo(flag, installed, server, package);
    EXPECT_EQ(installed, "old");
    EXPECT_EQ(server, "s");
    EXPECT_EQ(package, "p");
}

TEST(AppPaths, FoldersBelowAGivenFolder) {
    EXPECT_EQ(UI_UpdateDir("/p/"), "/p/update/");
    EXPECT_EQ(UI_UpdateJsonPath("/p/"), "/p/update/Update.json");
    EXPECT_EQ(UI_UserDirPath("/p/"), "/p/user/");
}

} // namespace
