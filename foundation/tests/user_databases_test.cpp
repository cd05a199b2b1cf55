/*
 * Tests how an account's SQLite databases are made from the templates, renewed when a template is
 * newer, and replaced when damaged. The fixture lays out the templates, and File_InitUserDb, which
 * stands for a login, does the work on two folders, system/user/<account> and user/<account>. A
 * test usually logs in once to get the copies, changes a copy or a template, logs in again and
 * then compares rows, file bytes, set-aside ".old" files and the log. What a second login does
 * depends on file times, so the tests move a template's time forward instead of waiting.
 */
#include "foundation/user_databases.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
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
    // The templates must be there before the first login, which has nothing else to copy from.
    void SetUp() override {
        DatabaseTest::SetUp();
        for (const char* name : kTemplates)
            CopyBuilt(std::string(kTemplateFolder) + name);
    }
    // Makes the template look written an hour after every copy made now.
    void UpdateTemplate(const std::string& name, const std::string& sql = "") {
        const std::string relative = std::string(kTemplateFolder) + name;
        // The SQL has to run before the time is set, since writing to the file would put its time
        // back to now.
        if (!sql.empty()) RunSql(relative, sql);
        fs::last_write_time(PathOf(relative), fs::file_time_type::clock::now() + std::chrono::hours(1));
    }
    // Gives bare file names, not paths. The folder must exist, or the iterator throws.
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
    // The table name comes back only if the copy carries the template's schema; an empty database
    // would give no row.
    EXPECT_EQ(QueryRows("system/user/acct01/userformula.db",
                        "select name from sqlite_master where name='Function'"),
              std::vector<std::string>{"Function"});
    EXPECT_EQ(QueryRows("user/acct01/downloadformula", "select count(*) from downloadLink"),
              std::vector<std::string>{"0"});
    // A second login keeps the copies.
    RunSql("system/user/acct01/evaluationdb.db",
           "insert into HisDataList(id, strFormulaName) values(1, 'kept')");
    // The templates are no newer than the copies here, so nothing is replaced and the inserted row
    // is still there.
    File_InitUserDb(kAccount);
    EXPECT_EQ(QueryRows("system/user/acct01/evaluationdb.db", "select strFormulaName from HisDataList"),
              std::vector<std::string>{"kept"});
    EXPECT_TRUE(SetAsideCopies("system/user/acct01").empty());
}

TEST_F(UserDatabasesTest, ANewerTemplateKeepsTheUsersRows) {
    File_InitUserDb(kAccount);
    // The doubled quote stores a single apostrophe, so the row also checks that text with a quote
    // in it survives the move to the new file.
    RunSql("system/user/acct01/evaluationdb.db",
           "insert into HisDataList(id, strFormulaName, strCode) values(7, 'it''s mine', 'rb2405');"
           "insert into HisTradeList values(7, 'b', 'k', '1.0', '1', 't', '0', '0', '0');");
    ASSERT_TRUE(File_AddDataToDownloadLink(L"F", L"http://h/p?name=F", 1700000000, kAccount));
    RunSql("user/acct01/documentary.db", "create table Account(id integer primary key, name text);"
                                         "insert into Account values(3, 'follow');"
                                         "update Setting set nCancel=9 where Id=0;");
    // Four templates become newer and AutoFormula.db does not. The evaluationdb.db template gains
    // a column, so the old row has no value for strNew and its printed form ends in an empty
    // field.
    UpdateTemplate("evaluationdb.db", "alter table HisDataList add column strNew TEXT;");
    UpdateTemplate("downloadformula");
    // The user's Account has two columns and the template's three; the row must fit in with
    // `extra` left empty.
    UpdateTemplate("documentary.db", "create table Account(id integer primary key, name text, extra text);");
    // This row would show up in the user's copy if userformula.db were renewed like the others;
    // the count of 0 at the end proves it was not.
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
    // Two, for downloadformula and documentary.db. AutoFormula.db lies in the same folder, but its
    // template was not touched.
    EXPECT_EQ(SetAsideCopies("user/acct01").size(), 2u);
    EXPECT_NE(LogText().find("有更新,需要删除新的文件"), std::string::npos);
    // userformula.db is never replaced.
    EXPECT_EQ(QueryRows("system/user/acct01/userformula.db", "select count(*) from Function"),
              std::vector<std::string>{"0"});
}

// Every account database that SQLite cannot use is kept under a name stamped with the local
// time, the user is told that name, and a sound copy of the template takes its place.
TEST_F(UserDatabasesTest, ADamagedDatabaseIsSetAsideAndMadeAnew) {
    const char* const targets[] = {"system/user/acct01/userformula.db", "system/user/acct01/evaluationdb.db",
                                   "user/acct01/downloadformula", "user/acct01/AutoFormula.db",
                                   "user/acct01/documentary.db"};
    // The bytes come from a fixed sum, so a failure repeats on the next run. Byte 0 is 0 and byte
    // 1 is 0xBB, so the file does not start with SQLite's header text.
    std::string random(5000, '\0');
    for (std::size_t i = 0; i < random.size(); ++i)
        random[i] = static_cast<char>((i * 2654435761u) >> 13);
    for (const std::string target : targets) {
        const std::string name = fs::path(target).filename().string();
        // The template's bytes serve twice: halved, as a damaged file, and whole, as what the new
        // copy must equal.
        const std::string sound = ReadFile(std::string(kTemplateFolder) + name);
        // The three kinds fail differently. Random bytes have no valid header, SQLite opens an
        // empty file as a new database without complaint, and the truncated file keeps a good
        // header but lacks pages.
        for (const auto& [kind, bytes] : {std::pair<const char*, std::string>{"random", random},
                                          {"zero length", ""},
                                          {"truncated", sound.substr(0, sound.size() / 2)}}) {
            SCOPED_TRACE(target + " " + kind);
            // Puts sound copies of all five in place, so the second login has just the one damaged
            // below to set aside.
            File_InitUserDb(kAccount);
            WriteFile(target, bytes);
            // SQLite looks for a write-ahead log under this name. It has to move away with its
            // database, or it would lie beside the new copy it does not belong to.
            WriteFile(target + "-wal", "its log");
            // The name's stamp has whole seconds, as time() does, so it must fall between the two
            // readings, both ends included.
            const std::time_t before = std::time(nullptr);
            const std::vector<std::string> kept = File_InitUserDb(kAccount);
            const std::time_t after = std::time(nullptr);
            ASSERT_EQ(kept.size(), 1u);
            EXPECT_EQ(ReadFile(kept[0]), bytes);
            // (SQLite itself drops the log of an empty file on opening it.)
            if (!bytes.empty()) {
                EXPECT_EQ(ReadFile(kept[0] + "-wal"), "its log");
            }
            EXPECT_FALSE(Exists(target + "-wal"));
            EXPECT_EQ(ReadFile(target), sound);
            EXPECT_FALSE(File_DbIsDamaged(target));
            EXPECT_NE(File_SetAsideNotice(kept[0]).find(kept[0]), std::string::npos);
            // "<name>.YYYYMMDDhhmmss.old" in local time.
            const std::string prefix = target + ".";
            ASSERT_EQ(kept[0].rfind(prefix, 0), 0u) << kept[0];
            std::tm stamp{};
            // Four digits of the year and five pairs make 14.
            const std::string digits = kept[0].substr(prefix.size(), 14);
            ASSERT_NE(strptime(digits.c_str(), "%Y%m%d%H%M%S", &stamp), nullptr) << kept[0];
            // The digits do not tell whether summer time applies; -1 leaves that to mktime.
            stamp.tm_isdst = -1;
            const std::time_t local = std::mktime(&stamp);
            EXPECT_GE(local, before);
            EXPECT_LE(local, after);
            // Stamps count whole seconds, so another round on this target within the same second
            // would get the same name.
            fs::remove(PathOf(kept[0]));
            fs::remove(PathOf(kept[0] + "-wal"));
        }
    }
    // A sound database and a missing one are left alone.
    File_InitUserDb(kAccount);
    RunSql("user/acct01/documentary.db", "update Setting set nCancel=7 where Id=0;");
    // The result lists set-aside files, so empty means that none was damaged.
    EXPECT_TRUE(File_InitUserDb(kAccount).empty());
    EXPECT_EQ(QueryRows("user/acct01/documentary.db", "select nCancel from Setting where Id=0"),
              std::vector<std::string>{"7"});
    // A missing file does not count as damaged, and setting it aside gives an empty name.
    EXPECT_FALSE(File_DbIsDamaged("user/acct01/none.db"));
    EXPECT_EQ(File_SetAsideDamagedDb("user/acct01/none.db"), "");
}

TEST_F(UserDatabasesTest, ATemplateThatCannotTakeTheRowsLeavesTheOldCopy) {
    File_InitUserDb(kAccount);
    RunSql("user/acct01/AutoFormula.db", "create table T(a text not null); insert into T values('mine');");
    // The new template requires a column the old rows do not have.
    UpdateTemplate("AutoFormula.db", "create table T(a text not null, b text not null);");
    // The old row has no value for b, which is NOT NULL without a default, so the insert fails.
    // The user's file then has to stay as it was, with the failure in the log.
    File_InitUserDb(kAccount);
    EXPECT_EQ(QueryRows("user/acct01/AutoFormula.db", "select a from T"), std::vector<std::string>{"mine"});
    EXPECT_NE(LogText().find("数据迁移失败"), std::string::npos);
}

TEST_F(UserDatabasesTest, CopyRulesOfSingleFiles) {
    // Without a template the copy stays and a missing copy cannot be made.
    WriteFile("user/acct01/kept.db", "x");
    // True means that a copy is now to be made. kept.db has no template to replace it, so the
    // answer is false and the file stays; absent.db is not there at all, so it is true.
    EXPECT_FALSE(File_DelFileOnce(kTemplateFolder, "user/acct01/", "kept.db"));
    EXPECT_TRUE(Exists("user/acct01/kept.db"));
    EXPECT_TRUE(File_DelFileOnce(kTemplateFolder, "user/acct01/", "absent.db"));
    EXPECT_EQ(File_CopyResourceToDir(kTemplateFolder, "user/acct01/", "absent.db"), "");
    EXPECT_NE(LogText().find("拷贝resource/Template/absent.db文件不存在"), std::string::npos);
    // The existing copy's full path is returned although no template of that name exists.
    EXPECT_EQ(File_CopyResourceToDir(kTemplateFolder, "user/acct01/", "kept.db"),
              PathOf("user/acct01/kept.db"));
    // The folder user/new/ is not there beforehand.
    EXPECT_FALSE(File_CopyResourceToDir(kTemplateFolder, "user/new/", "documentary.db").empty());

    std::string created, accessed, written = "unchanged";
    EXPECT_FALSE(File_GetFileTimes("user/acct01/absent.db", created, accessed, written));
    // A failed call leaves the caller's strings as they were.
    EXPECT_EQ(written, "unchanged");
    fs::last_write_time(
        PathOf("user/acct01/kept.db"),
        fs::file_time_type::clock::from_sys(std::chrono::sys_days{std::chrono::year{2017} / 1 / 2} +
                                            std::chrono::hours{3} + std::chrono::seconds{4}));
    ASSERT_TRUE(File_GetFileTimes("user/acct01/kept.db", created, accessed, written));
    EXPECT_EQ(written, "20170102 03:00:04");
    // A test cannot choose the creation time, so only the length is checked: 8 for the date, a
    // space, 8 for the time.
    EXPECT_EQ(created.size(), 17u);
}

TEST_F(UserDatabasesTest, ListedFoldersLoseOnlyTheirOwnFiles) {
    WriteFile("hisdata/d/a.dat", "1");
    WriteFile("hisdata/d/.hidden", "1");
    WriteFile("hisdata/d/sub/b.dat", "1");
    WriteFile("update/code/x.json", "1");
    // A listed folder loses the plain files directly in it, while dot files and subfolders stay. A
    // listed file goes itself, and a missing path is passed over.
    File_DeleteListedPaths({"hisdata/d", "hisdata/missing", "update/code/x.json"});
    EXPECT_FALSE(Exists("hisdata/d/a.dat"));
    EXPECT_TRUE(Exists("hisdata/d/.hidden"));
    EXPECT_TRUE(Exists("hisdata/d/sub/b.dat"));
    EXPECT_FALSE(Exists("update/code/x.json"));
}

} // namespace
