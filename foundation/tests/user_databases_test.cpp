#include "foundation/user_databases.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "foundation/download_links.h"
#include "sqlite_test_support.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kAccount = "acct01";

const char* const kTemplates[] = {"userformula.db", "evaluationdb.db", "downloadformula", "AutoFormula.db",
                                  "documentary.db"};

class UserDatabasesTest : public DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        for (const char* name : kTemplates)
            CopyBuilt(std::string(kTemplateFolder) + name);
    }
    // Makes the template look written an hour after every copy made now.
    void UpdateTemplate(const std::string& name, const std::string& sql = "") {
        const std::string relative = std::string(kTemplateFolder) + name;
        if (!sql.empty()) RunSql(relative, sql);
        fs::last_write_time(PathOf(relative), fs::file_time_type::clock::now() + std::chrono::hours(1));
    }
    static std::vector<std::string> SetAsideCopies(const std::string& folder) {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(PathOf(folder)))
            if (entry.path().extension() == ".old") names.push_back(entry.path().filename().string());
        return names;
    }
};

TEST_F(UserDatabasesTest, FirstLoginCopiesEveryAccountDatabase) {
    File_InitUserDb(kAccount);
    for (const char* path :
         {"system/user/acct01/userformula.db", "system/user/acct01/evaluationdb.db",
          "user/acct01/downloadformula", "user/acct01/AutoFormula.db", "user/acct01/documentary.db"})
        EXPECT_TRUE(Exists(path)) << path;
    EXPECT_EQ(QueryRows("system/user/acct01/userformula.db",
                        "select name from sqlite_master where name='Function'"),
              std::vector<std::string>{"Function"});
    EXPECT_EQ(QueryRows("user/acct01/downloadformula", "select count(*) from downloadLink"),
              std::vector<std::string>{"0"});
    // A second login keeps the copies.
    RunSql("system/user/acct01/evaluationdb.db",
           "insert into HisDataList(id, strFormulaName) values(1, 'kept')");
    File_InitUserDb(kAccount);
    EXPECT_EQ(QueryRows("system/user/acct01/evaluationdb.db", "select strFormulaName from HisDataList"),
              std::vector<std::string>{"kept"});
    EXPECT_TRUE(SetAsideCopies("system/user/acct01").empty());
}

TEST_F(UserDatabasesTest, ANewerTemplateKeepsTheUsersRows) {
    File_InitUserDb(kAccount);
    RunSql("system/user/acct01/evaluationdb.db",
           "insert into HisDataList(id, strFormulaName, strCode) values(7, 'it''s mine', 'rb2405');"
           "insert into HisTradeList values(7, 'b', 'k', '1.0', '1', 't', '0', '0', '0');");
    ASSERT_TRUE(File_AddDataToDownloadLink(L"F", L"http://h/p?name=F", 1700000000, kAccount));
    RunSql("user/acct01/documentary.db", "create table Account(id integer primary key, name text);"
                                         "insert into Account values(3, 'follow');"
                                         "update Setting set nCancel=9 where Id=0;");
    UpdateTemplate("evaluationdb.db", "alter table HisDataList add column strNew TEXT;");
    UpdateTemplate("downloadformula");
    UpdateTemplate("documentary.db", "create table Account(id integer primary key, name text, extra text);");
    UpdateTemplate("userformula.db", "insert into Function(funcname) values('template row');");

    File_InitUserDb(kAccount);

    // The new schema arrived with the old rows in it.
    EXPECT_EQ(QueryRows("system/user/acct01/evaluationdb.db",
                        "select id, strFormulaName, strCode, strNew from HisDataList"),
              std::vector<std::string>{"7|it's mine|rb2405|"});
    EXPECT_EQ(QueryRows("system/user/acct01/evaluationdb.db", "select count(*) from HisTradeList"),
              std::vector<std::string>{"1"});
    // Download links keep their own time.
    EXPECT_EQ(
        QueryRows("user/acct01/downloadformula", "select formulaName, Link, downloadTime from downloadLink"),
        std::vector<std::string>{"F|http://h/p?name=F|1700000000"});
    EXPECT_EQ(QueryRows("user/acct01/documentary.db", "select id, name, extra from Account"),
              std::vector<std::string>{"3|follow|"});
    // The template's own row gives way to the user's.
    EXPECT_EQ(QueryRows("user/acct01/documentary.db", "select Id, nCancel from Setting"),
              std::vector<std::string>{"0|9"});
    // The old copies stay beside the new ones.
    EXPECT_EQ(SetAsideCopies("system/user/acct01").size(), 1u);
    EXPECT_EQ(SetAsideCopies("user/acct01").size(), 2u);
    EXPECT_NE(LogText().find("有更新,需要删除新的文件"), std::string::npos);
    // userformula.db is never replaced.
    EXPECT_EQ(QueryRows("system/user/acct01/userformula.db", "select count(*) from Function"),
              std::vector<std::string>{"0"});
}

TEST_F(UserDatabasesTest, ATemplateThatCannotTakeTheRowsLeavesTheOldCopy) {
    File_InitUserDb(kAccount);
    RunSql("user/acct01/AutoFormula.db", "create table T(a text not null); insert into T values('mine');");
    // The new template requires a column the old rows do not have.
    UpdateTemplate("AutoFormula.db", "create table T(a text not null, b text not null);");
    File_InitUserDb(kAccount);
    EXPECT_EQ(QueryRows("user/acct01/AutoFormula.db", "select a from T"), std::vector<std::string>{"mine"});
    EXPECT_NE(LogText().find("数据迁移失败"), std::string::npos);
}

TEST_F(UserDatabasesTest, CopyRulesOfSingleFiles) {
    // Without a template the copy stays and a missing copy cannot be made.
    WriteFile("user/acct01/kept.db", "x");
    EXPECT_FALSE(File_DelFileOnce(kTemplateFolder, "user/acct01/", "kept.db"));
    EXPECT_TRUE(Exists("user/acct01/kept.db"));
    EXPECT_TRUE(File_DelFileOnce(kTemplateFolder, "user/acct01/", "absent.db"));
    EXPECT_EQ(File_CopyResourceToDir(kTemplateFolder, "user/acct01/", "absent.db"), "");
    EXPECT_NE(LogText().find("拷贝resource/Template/absent.db文件不存在"), std::string::npos);
    EXPECT_EQ(File_CopyResourceToDir(kTemplateFolder, "user/acct01/", "kept.db"),
              PathOf("user/acct01/kept.db"));
    EXPECT_FALSE(File_CopyResourceToDir(kTemplateFolder, "user/new/", "documentary.db").empty());

    std::string created, accessed, written = "unchanged";
    EXPECT_FALSE(File_GetFileTimes("user/acct01/absent.db", created, accessed, written));
    EXPECT_EQ(written, "unchanged");
    fs::last_write_time(
        PathOf("user/acct01/kept.db"),
        fs::file_time_type::clock::from_sys(std::chrono::sys_days{std::chrono::year{2017} / 1 / 2} +
                                            std::chrono::hours{3} + std::chrono::seconds{4}));
    ASSERT_TRUE(File_GetFileTimes("user/acct01/kept.db", created, accessed, written));
    EXPECT_EQ(written, "20170102 03:00:04");
    EXPECT_EQ(created.size(), 17u);
}

TEST_F(UserDatabasesTest, ListedFoldersLoseOnlyTheirOwnFiles) {
    WriteFile("hisdata/d/a.dat", "1");
    WriteFile("hisdata/d/.hidden", "1");
    WriteFile("hisdata/d/sub/b.dat", "1");
    WriteFile("update/code/x.json", "1");
    File_DeleteListedPaths({"hisdata/d", "hisdata/missing", "update/code/x.json"});
    EXPECT_FALSE(Exists("hisdata/d/a.dat"));
    EXPECT_TRUE(Exists("hisdata/d/.hidden"));
    EXPECT_TRUE(Exists("hisdata/d/sub/b.dat"));
    EXPECT_FALSE(Exists("update/code/x.json"));
}

} // namespace
