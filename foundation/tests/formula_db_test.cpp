/*
 * Checks the formula catalogue code against real SQLite files. The fixture copies the built
 * template database to one account's path and opens it as `db_`; most tests then work on that file
 * from two sides, seeding rows with RunSql and reading them through ScriptDB, or writing through
 * ScriptDB and checking with QueryRows, so a column mix-up shared by reader and writer cannot
 * cancel out. QueryRows gives a row as its columns joined with '|', an empty column leaving
 * nothing between the bars. Two tests also open the installed library catalogue, which comes with
 * rows of its own.
 */
#include "foundation/formula_db.h"

#include <gtest/gtest.h>

#include "foundation/text_helpers.h"
#include "foundation/user_databases.h"
#include "sqlite_test_support.h"

namespace {

// The folder acct01 is also the account name passed to the Policy_ and File_ functions below, so
// they work on the file `db_` has open; both must change together.
constexpr const char* kUserDb = "system/user/acct01/userformula.db";

class FormulaDbTest : public DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        // The copy must be in place before Open, because the tests rely on the template's tables
        // and create none themselves. A failed ASSERT in SetUp keeps the test body from running.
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
    // The types decide how many parameters there are, so names alone give none.
    EXPECT_TRUE(Script_ParseParams(L"", L"N,M").empty());
    // A type is read from its leading digits: "4x" gives 4 and "y", having none, gives 0. The
    // third type stays in the result although only one name was given.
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
    ASSERT_EQ(rows.size(), 9u); // the eight standard indicators and the strategy MaCross
    ScriptFuncInfo fallsline;
    // The word sought is not the display name checked below, so this lookup goes by something
    // other than GetFuncInfoByName, which matches displayname.
    ASSERT_TRUE(library.GetFuncInfoByFormulaName(L"FALLSLINE", fallsline));
    EXPECT_EQ(fallsline.displayname, Fun_GbkToUnicode("Fallsline 瀑布线"));
    EXPECT_EQ(fallsline.params.size(), 6u);
    EXPECT_EQ(fallsline.params[5].name, L"M6");
    EXPECT_EQ(fallsline.isMain, 1);
    EXPECT_FALSE(fallsline.detailInfo.empty());
    std::map<std::string, int> sortMap;
    // The return value is a sort index, not a number of rows. Both are 9 here, but the next test
    // also gets 9 with a single name in the map.
    EXPECT_EQ(library.GetSortIndicator(sortMap), 9);
    EXPECT_EQ(sortMap.size(), 9u);
    EXPECT_EQ(sortMap["Avgline"], 1);
}

// Reading "ma" finds the row shown as 'MA', while deleting "ma" leaves it in place and still
// returns true. True from DeleteFuncInfo therefore means that the statement ran, not that a row is
// gone.
TEST_F(FormulaDbTest, NameLookupsIgnoreAsciiCaseButDeleteDoesNot) {
    // Values go in by position: funcname, type, filename, compiled, para_type, para_name, return
    // type, displayname, three columns left empty here, sub_type, isMain, detailInfo.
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
    // Eleven fields parted by '/', in the order of the table without its three empty columns. The
    // last field holds a '/' itself ("1/2") and is stored whole, so splitting has to stop at the
    // eleventh. Quotes and semicolons must arrive as plain text.
    const std::wstring row = Fun_GbkToUnicode(
        "Brk/3/Brk.zep/1/4,4/N,M/0/突破 '策略'/5/1/说明|||用法|||突破; DROP TABLE Function; 1/2");
    // An empty second argument keeps the row's own display name, otherwise the argument replaces
    // it. A name already taken gets the first free number: the plain name, then _1, then _2 for
    // the third call, which asks for the same name outright. The alias is free and stays as given.
    EXPECT_TRUE(db_.InsertFuncInfo(row, ""));
    EXPECT_TRUE(db_.InsertFuncInfo(row, ""));
    EXPECT_TRUE(db_.InsertFuncInfo(row, "突破 '策略'"));
    EXPECT_TRUE(db_.InsertFuncInfo(row, "别名"));
    // The stored sub_type is 4 although the row says 5: InsertFuncInfo does not take that field
    // over.
    const auto rows =
        QueryRows(kUserDb, "select displayname, sub_type, isMain, detailInfo, compiled from Function");
    ASSERT_EQ(rows.size(), 4u);
    // Literals are treated as GBK, while QueryRows returns UTF-8, so expected texts are converted
    // before the comparison.
    const std::string detail = Fun_GbkToUtf8("说明|||用法|||突破; DROP TABLE Function; 1/2");
    EXPECT_EQ(rows[0], Fun_GbkToUtf8("突破 '策略'") + "|4|1|" + detail + "|1");
    EXPECT_EQ(rows[1], Fun_GbkToUtf8("突破 '策略'_1") + "|4|1|" + detail + "|1");
    EXPECT_EQ(rows[2], Fun_GbkToUtf8("突破 '策略'_2") + "|4|1|" + detail + "|1");
    EXPECT_EQ(rows[3], Fun_GbkToUtf8("别名") + "|4|1|" + detail + "|1");
}

// The first row ends after four fields. The second, split at '/', has ".." as its funcname and
// every later field one place late, with "x" where the type belongs. Neither may leave a row
// behind.
TEST_F(FormulaDbTest, BrokenImportRowsAreRefused) {
    EXPECT_FALSE(db_.InsertFuncInfo(L"Brk/3/Brk.zep/1", ""));
    EXPECT_FALSE(db_.InsertFuncInfo(L"../x/3/x.zep/1/4/N/0/X/5/1/d", ""));
    EXPECT_TRUE(QueryRows(kUserDb, "select * from Function").empty());
}

// The mark only says that an import was tried on an existing catalogue, so a reader of it cannot
// count on a new row. The account "nobody" has no catalogue and gets no mark.
TEST_F(FormulaDbTest, ImportSetsTheMarkEvenWhenTheInsertFails) {
    EXPECT_FALSE(Policy_ImportToUserFormulaDb("acct01", L"short/row", ""));
    EXPECT_EQ(ReadFile("system/user/acct01/UpdatePolicy"), "1");
    EXPECT_TRUE(Policy_ImportToUserFormulaDb("acct01", L"Brk/3/Brk.zep/1/4/N/0/B/5/1/d", ""));
    // The match ignores case and does not go by the display name, which is "B" for this row.
    EXPECT_TRUE(File_UserFormulaExists("brk", "acct01"));
    EXPECT_FALSE(File_UserFormulaExists("other", "acct01"));
    EXPECT_FALSE(Policy_ImportToUserFormulaDb("nobody", L"Brk/3/Brk.zep/1/4/N/0/B/5/1/d", ""));
    EXPECT_FALSE(Exists("system/user/nobody/UpdatePolicy"));
}

TEST_F(FormulaDbTest, AddedRowsGetSortIndexesAndReadBackByPosition) {
    std::map<std::string, int> sortMap;
    // A new row gets the highest index plus one, so -1 for an empty table makes the first row 0
    // and the second 1.
    EXPECT_EQ(db_.GetSortIndicator(sortMap), -1); // a fresh user catalogue
    ScriptFuncInfo info;
    info.funcname = L"junxian_1";
    info.type = 3;
    info.filename = L"junxian_1.zep";
    // The pairs are stored as two parallel lists, "4,11" in para_type and "N,Ref" in para_name.
    info.params = {{4, L"N"}, {11, L"Ref"}};
    info.returnType = 4;
    info.displayname = Fun_GbkToUnicode("均线 '1'; drop table Function;");
    info.subType = 5;
    info.isMain = 1;
    info.detailInfo = L"not written by the insert";
    ASSERT_TRUE(db_.AddFuncInfo(info));
    info.funcname = L"second";
    info.displayname = L"Second";
    ASSERT_TRUE(db_.AddFuncInfo(info));
    EXPECT_EQ(QueryRows(kUserDb, "select * from SortIndicator"),
              (std::vector<std::string>{"junxian_1|0", "second|1"}));
    EXPECT_EQ(QueryRows(kUserDb, "select * from Function where funcname='junxian_1'"),
              (std::vector<std::string>{"junxian_1|3|junxian_1.zep|0|4,11|N,Ref|4|" +
                                        Fun_GbkToUtf8("均线 '1'; drop table Function;") + "||||5|1|"}));

    // Seeded by SQL so that detailInfo is filled too. Type, compiled, return type, sub_type and
    // isMain hold five different numbers (4, 1, 6, 5, 0), so reading one column in place of
    // another shows up.
    RunSql(kUserDb,
           "insert into Function values('MA2', 4, 'MA2.zep', 1, '4,4', 'N,M', 6, 'Pair', '', '', '', 5, 0, "
           "'a|||b|||c');");
    std::vector<ScriptFuncInfo> all;
    ASSERT_TRUE(db_.GetAllFuncInfo(all));
    ASSERT_EQ(all.size(), 3u);
    const ScriptFuncInfo& pair = all[2];
    EXPECT_EQ(pair.funcname, L"MA2");
    EXPECT_EQ(pair.type, 4);
    EXPECT_EQ(pair.compiled, 1);
    ASSERT_EQ(pair.params.size(), 2u);
    EXPECT_EQ(pair.params[0].type, 4);
    EXPECT_EQ(pair.params[0].name, L"N");
    EXPECT_EQ(pair.params[1].type, 4);
    EXPECT_EQ(pair.params[1].name, L"M");
    EXPECT_EQ(pair.returnType, 6);
    EXPECT_EQ(pair.subType, 5);
    EXPECT_EQ(pair.isMain, 0);
    EXPECT_EQ(pair.detailInfo, L"a|||b|||c");
    // The text has the eleven-field form that InsertFuncInfo takes. The name is matched without
    // regard to case, and an unknown name gives an empty string.
    EXPECT_EQ(db_.GetPolicyInfoToString(L"pair"), L"MA2/4/MA2.zep/1/4,4/N,M/6/Pair/5/0/a|||b|||c");
    EXPECT_EQ(db_.GetPolicyInfoToString(L"none"), L"");
}

TEST_F(FormulaDbTest, UpdatesMatchTheDisplayNameExactly) {
    RunSql(kUserDb,
           "insert into Function values('F', 3, 'F.zep', 0, '', '', 0, 'MA', '', '', '', 5, 1, '');");
    ScriptFuncInfo info;
    ASSERT_TRUE(db_.GetFuncInfoByName(L"ma", info));
    info.compiled = 1;
    info.params = {{4, L"Length"}};
    EXPECT_TRUE(db_.UpdateFuncInfo(L"ma", info)); // runs, touches nothing
    EXPECT_EQ(QueryRows(kUserDb, "select compiled, para_type from Function"),
              (std::vector<std::string>{"0|"}));
    EXPECT_TRUE(db_.UpdateFuncInfo(L"MA", info));
    EXPECT_EQ(QueryRows(kUserDb, "select compiled, para_type, para_name from Function"),
              (std::vector<std::string>{"1|4|Length"}));
    // No sub_type leaves the stored 5 as it is. The call after it uses the wrong case, so its
    // "lower", 3 and 1 must not show up in the row.
    EXPECT_TRUE(db_.UpdateFuncDescription(L"MA", L"x|||y|||z", 4, 0, std::nullopt));
    EXPECT_TRUE(db_.UpdateFuncDescription(L"ma", L"lower", 3, 1, 5));
    EXPECT_EQ(QueryRows(kUserDb, "select detailInfo, type, isMain, sub_type from Function"),
              (std::vector<std::string>{"x|||y|||z|4|0|5"}));
}

TEST_F(FormulaDbTest, ImportsUnderTheNextFreeName) {
    RunSql(kUserDb, "insert into Function(funcname, displayname) values('a', 'MA'), ('b', 'MA_1');");
    // MA and MA_1 are taken, which makes this MA_2. The sub_type comes from the argument 5, not
    // from the row's 9, while compiled 0 does come from the row.
    ASSERT_TRUE(db_.ImportFuncInfo(L"Imp/4/Imp.zep/0/4/N/0/MA/9/1/d", 5, L""));
    EXPECT_EQ(QueryRows(kUserDb, "select displayname, sub_type, compiled from Function where funcname='Imp'"),
              (std::vector<std::string>{"MA_2|5|0"}));
}

TEST_F(FormulaDbTest, CallRelationsKeywordsConstantsAndPolicies) {
    EXPECT_TRUE(db_.AddCallRelation(L"MA", L"Script'1"));
    EXPECT_TRUE(db_.AddCallRelation(L"KD", L"Other"));
    // The second column is the one compared: only the row naming Script'1 there goes.
    EXPECT_TRUE(db_.DeleteCallRelation(L"Script'1"));
    EXPECT_EQ(QueryRows(kUserDb, "select * from CallRelation"), (std::vector<std::string>{"KD|Other"}));

    RunSql(kUserDb,
           "insert into constant values('Red', 'RED_CN', 2), ('Blue', 'BLUE_CN', 2), ('Up', 'UP', 3);");
    std::vector<ScriptConstant> constants;
    // No constant of the type is reported as false, unlike GetAllIndicator, which returns true
    // with an empty list.
    EXPECT_FALSE(db_.GetAllConstantInfo(constants, 7));
    ASSERT_TRUE(db_.GetAllConstantInfo(constants, 2));
    ASSERT_EQ(constants.size(), 2u);
    EXPECT_EQ(constants[1].name, L"Blue");
    EXPECT_EQ(constants[1].cnName, L"BLUE_CN");
    EXPECT_EQ(constants[1].type, 2);

    ScriptPolicyInfo policy;
    policy.name = L"P'1";
    policy.compiled = 1;
    policy.dllPath = L"x.so";
    policy.displayname = L"Shown";
    policy.type = 3;
    policy.dataSource = 2;
    policy.comment = L"last";
    ASSERT_TRUE(db_.AddPolicyInfo(policy));
    // The second policy shares the name but has another id and type, giving the filters and the
    // update below two rows to tell apart.
    policy.id = 7;
    policy.type = 4;
    ASSERT_TRUE(db_.AddPolicyInfo(policy));
    std::vector<ScriptPolicyInfo> policies;
    // Passing 8 returns both policies though neither has that type, so it does not filter; 4 does.
    ASSERT_TRUE(db_.GetAllPolicyInfo(policies, 8));
    EXPECT_EQ(policies.size(), 2u);
    policies.clear();
    ASSERT_TRUE(db_.GetAllPolicyInfo(policies, 4));
    ASSERT_EQ(policies.size(), 1u);
    EXPECT_EQ(policies[0].id, 7);
    EXPECT_EQ(policies[0].name, L"P'1");
    EXPECT_EQ(policies[0].dllPath, L"x.so");
    EXPECT_EQ(policies[0].dataSource, 2);
    EXPECT_EQ(policies[0].comment, L"last");
    policies.clear();
    EXPECT_FALSE(db_.GetPolicyInfoByName(L"P'1", 5, policies));
    ASSERT_TRUE(db_.GetPolicyInfoByName(L"P'1", 3, policies));
    policy.comment = L"changed";
    // The id picks the row: the policy with id 0 has the same name and keeps its comment.
    ASSERT_TRUE(db_.UpdatePolicyInfo(7, policy));
    EXPECT_EQ(QueryRows(kUserDb, "select id, type, comment from Policy"),
              (std::vector<std::string>{"0|3|last", "7|4|changed"}));
}

TEST_F(FormulaDbTest, KeywordsOfTheInstalledLibrary) {
    CopyBuilt("system/formula/lib/formula.db");
    ScriptDB library;
    ASSERT_TRUE(library.OpenSystemDb());
    std::vector<ScriptKeyword> keywords;
    ASSERT_TRUE(library.GetKeyWordList(keywords));
    ScriptKeyword begin;
    // The flag picks the column searched: false for the English word, true for the Chinese one.
    ASSERT_TRUE(library.GetKeyWord(L"Begin", false, begin));
    EXPECT_EQ(begin.name, Fun_GbkToUnicode("编写开始"));
    EXPECT_EQ(begin.kind, 1);
    ScriptKeyword abs;
    ASSERT_TRUE(library.GetKeyWord(Fun_GbkToUnicode("绝对值"), true, abs));
    EXPECT_EQ(abs.enName, L"Abs");
    EXPECT_EQ(abs.kind, 6);
    EXPECT_FALSE(library.GetKeyWord(L"Abs", true, abs)); // not a Chinese word
    std::vector<ScriptPolicyInfo> policies;
    EXPECT_FALSE(library.GetAllPolicyInfo(policies, 8));
}

} // namespace
