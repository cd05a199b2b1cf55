#include "foundation/formula_db.h"

#include <gtest/gtest.h>

#include "foundation/text_helpers.h"
#include "foundation/user_databases.h"
#include "sqlite_test_support.h"

namespace {

constexpr const char* kUserDb = "system/user/acct01/userformula.db";

class FormulaDbTest : public DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        CopyBuiltTo("resource/Template/userformula.db", kUserDb);
        ASSERT_TRUE(db_.Open(Fun_GbkToUnicode(kUserDb)));
    }
    ScriptDB db_;
};

TEST(ScriptParseParams, PairsTypesWithNames) {
    const auto two = Script_ParseParams(L"1,2", L"N,M");
    ASSERT_EQ(two.size(), 2u);
    EXPECT_EQ(two[0].type, 1);
    EXPECT_EQ(two[0].name, L"N");
    EXPECT_EQ(two[1].type, 2);
    EXPECT_EQ(two[1].name, L"M");
    EXPECT_TRUE(Script_ParseParams(L"", L"N,M").empty());
    const auto odd = Script_ParseParams(L"4x,y,6", L"A");
    ASSERT_EQ(odd.size(), 3u);
    EXPECT_EQ(odd[0].type, 4);
    EXPECT_EQ(odd[1].type, 0);
    EXPECT_EQ(odd[2].name, L""); // fewer names than types
}

TEST_F(FormulaDbTest, ReadsTheLibrarysStandardIndicators) {
    CopyBuilt("system/formula/lib/formula.db");
    ScriptDB library;
    ASSERT_TRUE(library.Open(L"system/formula/lib/formula.db"));
    std::vector<ScriptFuncInfo> rows;
    ASSERT_TRUE(library.GetAllIndicator(rows, true));
    ASSERT_EQ(rows.size(), 8u);
    ScriptFuncInfo fallsline;
    ASSERT_TRUE(library.GetFuncInfoByFormulaName(L"FALLSLINE", fallsline));
    EXPECT_EQ(fallsline.displayname, Fun_GbkToUnicode("Fallsline 瀑布线"));
    EXPECT_EQ(fallsline.params.size(), 6u);
    EXPECT_EQ(fallsline.params[5].name, L"M6");
    EXPECT_EQ(fallsline.isMain, 1);
    EXPECT_FALSE(fallsline.detailInfo.empty());
    std::map<std::string, int> sortMap;
    EXPECT_EQ(library.GetSortIndicator(sortMap), 8);
    EXPECT_EQ(sortMap.size(), 8u);
    EXPECT_EQ(sortMap["Avgline"], 1);
}

TEST_F(FormulaDbTest, NameLookupsIgnoreAsciiCaseButDeleteDoesNot) {
    RunSql(kUserDb,
           "insert into Function values('F', 3, 'F.zep', 0, '', 'x', 0, 'MA', '', '', '', 5, 1, 'd');"
           "insert into SortIndicator values('F', 1), ('F', 9);");
    ScriptFuncInfo info;
    ASSERT_TRUE(db_.GetFuncInfoByName(L"ma", info));
    EXPECT_EQ(info.funcname, L"F");
    EXPECT_TRUE(info.params.empty());
    EXPECT_EQ(info.detailInfo, L"d");
    std::vector<ScriptFuncInfo> rows;
    EXPECT_TRUE(db_.GetAllIndicator(rows, true));
    EXPECT_TRUE(rows.empty()); // not compiled
    std::map<std::string, int> sortMap;
    EXPECT_EQ(db_.GetSortIndicator(sortMap), 9);
    EXPECT_EQ(sortMap["F"], 9); // the later row wins
    EXPECT_TRUE(db_.DeleteFuncInfo(L"ma"));
    EXPECT_TRUE(db_.GetFuncInfoByName(L"MA", info));
    EXPECT_TRUE(db_.DeleteFuncInfo(L"MA"));
    EXPECT_FALSE(db_.GetFuncInfoByName(L"MA", info));
}

TEST_F(FormulaDbTest, ImportedRowsGetAFreeDisplayName) {
    const std::wstring row = Fun_GbkToUnicode(
        "Brk/3/Brk.zep/1/4,4/N,M/0/突破 '策略'/5/1/说明|||用法|||突破; DROP TABLE Function; 1/2");
    EXPECT_TRUE(db_.InsertFuncInfo(row, ""));
    EXPECT_TRUE(db_.InsertFuncInfo(row, ""));
    EXPECT_TRUE(db_.InsertFuncInfo(row, "突破 '策略'"));
    EXPECT_TRUE(db_.InsertFuncInfo(row, "别名"));
    const auto rows =
        QueryRows(kUserDb, "select displayname, sub_type, isMain, detailInfo, compiled from Function");
    ASSERT_EQ(rows.size(), 4u);
    const std::string detail = Fun_GbkToUtf8("说明|||用法|||突破; DROP TABLE Function; 1/2");
    EXPECT_EQ(rows[0], Fun_GbkToUtf8("突破 '策略'") + "|4|1|" + detail + "|1");
    EXPECT_EQ(rows[1], Fun_GbkToUtf8("突破 '策略'_1") + "|4|1|" + detail + "|1");
    EXPECT_EQ(rows[2], Fun_GbkToUtf8("突破 '策略'_2") + "|4|1|" + detail + "|1");
    EXPECT_EQ(rows[3], Fun_GbkToUtf8("别名") + "|4|1|" + detail + "|1");
}

TEST_F(FormulaDbTest, BrokenImportRowsAreRefused) {
    EXPECT_FALSE(db_.InsertFuncInfo(L"Brk/3/Brk.zep/1", ""));
    EXPECT_FALSE(db_.InsertFuncInfo(L"../x/3/x.zep/1/4/N/0/X/5/1/d", ""));
    EXPECT_TRUE(QueryRows(kUserDb, "select * from Function").empty());
}

TEST_F(FormulaDbTest, ImportSetsTheMarkEvenWhenTheInsertFails) {
    EXPECT_FALSE(Policy_ImportToUserFormulaDb("acct01", L"short/row", ""));
    EXPECT_EQ(ReadFile("system/user/acct01/UpdatePolicy"), "1");
    EXPECT_TRUE(Policy_ImportToUserFormulaDb("acct01", L"Brk/3/Brk.zep/1/4/N/0/B/5/1/d", ""));
    EXPECT_TRUE(File_UserFormulaExists("brk", "acct01"));
    EXPECT_FALSE(File_UserFormulaExists("other", "acct01"));
    EXPECT_FALSE(Policy_ImportToUserFormulaDb("nobody", L"Brk/3/Brk.zep/1/4/N/0/B/5/1/d", ""));
    EXPECT_FALSE(Exists("system/user/nobody/UpdatePolicy"));
}

} // namespace
