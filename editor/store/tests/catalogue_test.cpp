/*
 * Tests opening the system and user script catalogues: creating the user one from its template,
 * routing by sub type, replacing a damaged file and reporting missing ones. Each test starts with
 * the installed catalogue and the template in place but no user catalogue, and recorded message
 * boxes show what the user would be told.
 */
#include "editor/store/script_catalogue.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "foundation/identity.h"
#include "foundation/message_box_hook.h"
#include "foundation/tests/sqlite_test_support.h"
#include "foundation/text_helpers.h"
#include "foundation/user_databases.h"

namespace {

constexpr const char* kUserDb = "system/user/u1/userformula.db";

// The installed catalogue and template in the test's tree, user u1 logged in, message boxes
// recorded.
class CatalogueTest : public DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        CopyBuilt("system/formula/lib/formula.db");
        CopyBuilt("resource/Template/userformula.db");
        UserIdentity::SetUserId("u1", "pw", "1.0", 0, "");
        Sys_SetMessageBoxHook([this](const std::string& text) { shown_.push_back(text); });
    }
    void TearDown() override {
        // Closes the catalogues that a test opened, so the next test starts with none open.
        Script_CloseDatabases();
        Sys_SetMessageBoxHook(nullptr);
    }
    std::vector<std::string> shown_;
};

TEST_F(CatalogueTest, FirstStartMakesTheUserCatalogueFromTheTemplate) {
    ASSERT_FALSE(Exists(kUserDb));
    ASSERT_TRUE(Script_OpenDatabases());
    EXPECT_TRUE(shown_.empty());
    EXPECT_TRUE(Exists(kUserDb));
    EXPECT_EQ(Script_GetUserDir(), "system/user/u1/");
    std::vector<ScriptFuncInfo> user, system;
    EXPECT_TRUE(Script_GetUserIndicators(user));
    EXPECT_TRUE(user.empty());
    EXPECT_TRUE(Script_GetSystemIndicators(system));
    EXPECT_EQ(system.size(), 9u); // the standard indicators and the shipped strategy
    EXPECT_NE(LogText().find(std::string("用户数据库=") + PathOf(kUserDb)), std::string::npos);

    // sub_type 5 reaches the user catalogue, anything else the system one.
    ScriptFuncInfo row;
    row.funcname = L"mine";
    row.type = 3;
    row.displayname = L"Mine";
    row.subType = kUserScriptSubType;
    // The file is queried directly next, which proves that the row reached the user catalogue on
    // disk.
    ASSERT_TRUE(Script_GetScriptDB(kUserScriptSubType).AddFuncInfo(row));
    EXPECT_EQ(QueryRows(kUserDb, "select funcname from Function"), (std::vector<std::string>{"mine"}));
    EXPECT_TRUE(Script_GetScriptDB(1).GetFuncInfoByName(L"avgline", row));
    EXPECT_FALSE(Script_GetScriptDB(kUserScriptSubType).GetFuncInfoByName(L"avgline", row));

    // An existing user catalogue is opened as it is.
    Script_CloseDatabases();
    // The second opening must find the row added above; copying the template again would have lost
    // it.
    ASSERT_TRUE(Script_OpenDatabases());
    user.clear();
    Script_GetUserIndicators(user);
    EXPECT_EQ(user.size(), 1u);
}

// The editor and the generator open the catalogue alone: a damaged one is kept, told and made anew.
TEST_F(CatalogueTest, ADamagedUserCatalogueIsSetAsideToldAndMadeAnew) {
    // The text begins like a SQLite header but no database follows, so the file exists and still
    // cannot be used.
    WriteFile(kUserDb, "SQLite format 3 and no more");
    ASSERT_TRUE(Script_OpenDatabases());
    std::vector<std::string> kept;
    // Only the extension is relied on to find the file set aside. Its content must be unchanged,
    // and its path is needed for the expected notice.
    for (const auto& entry : std::filesystem::directory_iterator(PathOf("system/user/u1")))
        if (entry.path().extension() == ".old")
            kept.push_back("system/user/u1/" + entry.path().filename().string());
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(ReadFile(kept[0]), "SQLite format 3 and no more");
    EXPECT_EQ(shown_, std::vector<std::string>{File_SetAsideNotice(kept[0])});
    std::vector<ScriptFuncInfo> user;
    EXPECT_TRUE(Script_GetUserIndicators(user));
    EXPECT_TRUE(user.empty());
}

TEST_F(CatalogueTest, MissingFilesAreToldAndCreateNothing) {
    // Without the template no user catalogue can be made. Exactly one message is expected, the one
    // for the user catalogue.
    std::filesystem::remove(PathOf("resource/Template/userformula.db"));
    EXPECT_FALSE(Script_OpenDatabases());
    EXPECT_EQ(shown_, (std::vector<std::string>{"用户数据库打开错误!"}));
    EXPECT_FALSE(Exists(kUserDb));
    std::vector<ScriptFuncInfo> list;
    EXPECT_TRUE(Script_GetUserIndicators(list)); // closed: nothing, still true
    EXPECT_TRUE(list.empty());

    CopyBuilt("resource/Template/userformula.db");
    std::filesystem::remove(PathOf("system/formula/lib/formula.db"));
    // Drops the first message, so the comparison below covers the second attempt alone.
    shown_.clear();
    EXPECT_FALSE(Script_OpenDatabases());
    EXPECT_EQ(shown_, (std::vector<std::string>{"系统数据库打开错误!"}));
    // A failed opening must not leave a new, empty database behind.
    EXPECT_FALSE(Exists("system/formula/lib/formula.db"));
}

} // namespace
