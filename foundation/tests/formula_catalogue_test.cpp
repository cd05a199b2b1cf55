/*
 * Checks the formula catalogue, which merges the shared library database and an account's own
 * database into six category lists kept in memory. File_LoadFormulaList hands out copies of those
 * lists and rebuilds them when none exist yet or when the account's mark file asks for it; the
 * path and name lookups answer from the same memory. Deleting a formula touches the database, its
 * files, its download links and then the catalogue. Because the catalogue outlives a test, the
 * fixture clears it and copies in new databases.
 */
#include "foundation/formula_catalogue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "foundation/download_links.h"
#include "foundation/message_box_hook.h"
#include "foundation/text_helpers.h"
#include "sqlite_test_support.h"

namespace {

constexpr const char* kAccount = "acct01";
constexpr const char* kUserDb = "system/user/acct01/userformula.db";
constexpr const char* kLibraryDb = "system/formula/lib/formula.db";
constexpr const char* kMark = "system/user/acct01/UpdatePolicy";

// Keeps the order of the list, so one comparison checks both which formulas are present and how
// they are sorted.
std::vector<std::string> NamesOf(const FormulaCategory& category) {
    std::vector<std::string> names;
    for (const FormulaInfo& info : category.list)
        names.push_back(info.name);
    return names;
}

class FormulaCatalogueTest : public DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        File_ClearFormulaCatalogue();
        CopyBuilt(kLibraryDb);
        CopyBuiltTo("resource/Template/userformula.db", kUserDb);
        // The hook captures this fixture, so TearDown has to remove it before the object is
        // destroyed.
        Sys_SetMessageBoxHook([this](const std::string& text) { messages_.push_back(text); });
    }
    void TearDown() override {
        // The setting holds for the whole process. Resetting it here also covers a test that
        // turned it on and then left early through a failed ASSERT.
        File_KeepUpdatePolicyMark(false);
        Sys_SetMessageBoxHook(nullptr);
        File_ClearFormulaCatalogue();
    }
    // Inserts a row of type 3 by column position, so a change to the Function table has to be
    // followed here. subType 4 puts it in the category of downloaded strategies and 5 in that of
    // self-written ones; compiled 0 keeps it out of the lists. The detail text has three pieces
    // parted by "|||", the last being the description. The names go into the statement unescaped
    // and must not contain an apostrophe.
    static void AddUserRow(const std::string& funcname, const std::string& displayname, int subType,
                           int compiled) {
        RunSql(kUserDb, "insert into Function values('" + funcname + "', 3, '" + funcname + ".zep', " +
                            std::to_string(compiled) + ", '4', 'N', 0, '" + Fun_GbkToUtf8(displayname) +
                            "', '', '', '', " + std::to_string(subType) + ", 0, 'a|||b|||" +
                            Fun_GbkToUtf8("自编描述") + "')");
    }
    std::vector<std::string> messages_;
};

TEST_F(FormulaCatalogueTest, BuildsTheSixCategoriesWithTheKlineFirst) {
    AddUserRow("S", "S 自编", 5, 1);
    AddUserRow("D", "D 下载", 4, 1);
    AddUserRow("U", "U 未编译", 5, 0);
    std::vector<FormulaCategory> categories;
    ASSERT_TRUE(File_LoadFormulaList(categories, kAccount));
    ASSERT_EQ(categories.size(), 6u);
    const std::vector<std::string> names = {"K线指标",  "趋势指标",   "摆动指标",
                                            "量仓指标", "下载的策略", "自编的策略"};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(categories[i].index, i);
        EXPECT_EQ(categories[i].name, names[i]);
    }
    ASSERT_EQ(categories[0].list.size(), 1u);
    // This entry is not one of the nine library formulas listed below. Its dllPath is its own name
    // instead of a path, and kind and sortIndex are -1.
    const FormulaInfo& kline = categories[0].list.front();
    EXPECT_EQ(kline.name, "K线");
    EXPECT_EQ(kline.displayName, "K线");
    EXPECT_EQ(kline.dllPath, "K线");
    EXPECT_EQ(kline.kind, -1);
    EXPECT_EQ(kline.sortIndex, -1);
    EXPECT_TRUE(kline.isMain);

    // The library's eight indicators and its strategy, sorted by SortIndicator within their
    // categories.
    EXPECT_EQ(NamesOf(categories[1]), (std::vector<std::string>{"Avgline", "Avgsheaf", "Expoline",
                                                                "Fallsline", "Bandline", "MaCross"}));
    EXPECT_EQ(NamesOf(categories[2]), (std::vector<std::string>{"Triavg", "Deviline"}));
    EXPECT_EQ(NamesOf(categories[3]), (std::vector<std::string>{"Intline"}));
    EXPECT_EQ(NamesOf(categories[4]), (std::vector<std::string>{"D"}));
    EXPECT_EQ(NamesOf(categories[5]), (std::vector<std::string>{"S"})); // uncompiled rows are left out

    // Position 3, counted from zero, holds sort index 4: the place in the list and the value from
    // SortIndicator are different numbers.
    const FormulaInfo& fallsline = categories[1].list[3];
    EXPECT_EQ(fallsline.displayName, "Fallsline 瀑布线");
    EXPECT_EQ(fallsline.dllPath, "system/formula/standard/Fallsline.so");
    EXPECT_EQ(fallsline.jsonPath, "system/formula/standard/Fallsline.json");
    EXPECT_EQ(fallsline.sortIndex, 4);
    EXPECT_TRUE(fallsline.compiled);

    // Formulas of the account get paths in the account's folder, built from the name S and not
    // from the display name.
    EXPECT_EQ(categories[5].list[0].dllPath, "system/user/acct01/S.so");
    EXPECT_EQ(categories[5].list[0].jsonPath, "system/user/acct01/S.json");
    EXPECT_EQ(File_GetFormulaDllPath("K线"), "K线");
    // The lookup key is the display name, and an unknown one gives an empty string rather than an
    // error.
    EXPECT_EQ(File_GetFormulaDllPath("S 自编"), "system/user/acct01/S.so");
    EXPECT_EQ(File_GetFormulaDllPath("nobody"), "");
    EXPECT_EQ(File_GetFormulaNameByDllPath("system/formula/standard/Intline.so"), "Intline 持仓量指标");
    EXPECT_EQ(File_GetFormulaJsonPath("Triavg 三重指数平滑移动平均线"),
              "system/formula/standard/Triavg.json");
    EXPECT_EQ(File_GetFormulaJsonPath("K线"), ""); // not in the entry map
    EXPECT_TRUE(File_HasFormula(L"Avgline"));
    // The uncompiled row U is missing from the lookups as well as from the lists.
    EXPECT_FALSE(File_HasFormula(L"U 未编译"));
}

TEST_F(FormulaCatalogueTest, RebuildsOnlyWhenTheMarkIsSetAndThenEmptiesIt) {
    WriteFile(kMark, "1");
    std::vector<FormulaCategory> first;
    ASSERT_TRUE(File_LoadFormulaList(first, kAccount));
    EXPECT_EQ(ReadFile(kMark), "1"); // the first build of the run leaves the mark alone

    // With the mark empty a load hands out the cached lists without opening a database.
    WriteFile(kMark, "");
    // A row added without touching the mark tells the two cases apart: it stays invisible while
    // cached lists are handed out and appears after a rebuild.
    AddUserRow("S", "S 自编", 5, 1);
    std::vector<FormulaCategory> cached;
    ASSERT_TRUE(File_LoadFormulaList(cached, kAccount));
    EXPECT_EQ(cached, first);

    // Any text in the mark rebuilds and empties it.
    WriteFile(kMark, "rebuild please");
    std::vector<FormulaCategory> rebuilt;
    ASSERT_TRUE(File_LoadFormulaList(rebuilt, kAccount));
    EXPECT_EQ(NamesOf(rebuilt[5]), std::vector<std::string>{"S"});
    EXPECT_TRUE(Exists(kMark));
    EXPECT_EQ(ReadFile(kMark), "");

    // A forced reload works without the mark and must not write anything into it.
    File_ReloadFormulaList(kAccount);
    EXPECT_EQ(ReadFile(kMark), "");
}

// The editor writes the mark and loads the catalogue itself (its preview, its evaluations): its
// loads must leave the mark for the terminal, rebuilding once for each write.
TEST_F(FormulaCatalogueTest, AProgramThatKeepsTheMarkRebuildsOncePerWriteAndLeavesItSet) {
    File_KeepUpdatePolicyMark(true);
    std::vector<FormulaCategory> loaded;
    ASSERT_TRUE(File_LoadFormulaList(loaded, kAccount));
    // The catalogue is already loaded at this point, so S can appear only through the rebuild that
    // the next mark causes.
    AddUserRow("S", "S 自编", 5, 1);
    File_SetUpdatePolicyMark(kAccount);
    ASSERT_TRUE(File_LoadFormulaList(loaded, kAccount));
    EXPECT_EQ(NamesOf(loaded[5]), std::vector<std::string>{"S"});
    EXPECT_EQ(ReadFile(kMark), "1");

    // The same write seen again: the cached lists.
    AddUserRow("T", "T 自编", 5, 1);
    // The mark still contains "1", but no new write has happened, so T must stay hidden. What
    // triggers a rebuild in this mode is a write not seen before, not the text in the file.
    ASSERT_TRUE(File_LoadFormulaList(loaded, kAccount));
    EXPECT_EQ(NamesOf(loaded[5]), std::vector<std::string>{"S"});
    // Each new write rebuilds, also within one tick of the file clock.
    for (int write = 0; write < 3; ++write) {
        AddUserRow("W" + std::to_string(write), "W" + std::to_string(write) + " 自编", 5, 1);
        // The mark reads "1" after each write, so its content cannot tell one write from the next.
        File_SetUpdatePolicyMark(kAccount);
        ASSERT_TRUE(File_LoadFormulaList(loaded, kAccount));
        // The first rebuild finds S, T and W0, which makes 3; the next two add W1 and W2 for 4 and
        // 5.
        EXPECT_EQ(loaded[5].list.size(), 3u + write);
    }
    EXPECT_EQ(ReadFile(kMark), "1");

    // The terminal, which empties the mark, still finds it set and rebuilds.
    File_KeepUpdatePolicyMark(false);
    AddUserRow("U", "U 自编", 5, 1);
    ASSERT_TRUE(File_LoadFormulaList(loaded, kAccount));
    // S, T, the three W rows and U make six.
    EXPECT_EQ(loaded[5].list.size(), 6u);
    EXPECT_EQ(ReadFile(kMark), "");
}

TEST_F(FormulaCatalogueTest, AFailedRebuildKeepsTheCatalogueAndTheMark) {
    std::vector<FormulaCategory> first;
    ASSERT_TRUE(File_LoadFormulaList(first, kAccount));
    // The library database is required, so without it the rebuild must fail.
    std::remove(PathOf(kLibraryDb).c_str());
    WriteFile(kMark, "1");
    // One empty category makes an untouched vector recognisable: clearing it would give 0 entries
    // and filling it 6.
    std::vector<FormulaCategory> out = {FormulaCategory{}};
    EXPECT_FALSE(File_LoadFormulaList(out, kAccount));
    EXPECT_EQ(out.size(), 1u);
    // With the mark still set, a later load tries the rebuild again, while the lookups go on
    // answering from the old catalogue.
    EXPECT_EQ(ReadFile(kMark), "1");
    EXPECT_EQ(File_GetFormulaDllPath("Avgline"), "system/formula/standard/Avgline.so");

    // Once the old catalogue is dropped a failing load has nothing to fall back on, so the lookup
    // turns empty.
    File_ClearFormulaCatalogue();
    EXPECT_FALSE(File_LoadFormulaList(out, kAccount));
    EXPECT_EQ(File_GetFormulaDllPath("Avgline"), "");
}

TEST_F(FormulaCatalogueTest, WithoutTheUserDatabaseOnlyTheLibraryIsListed) {
    // In contrast to the library, the account's database is optional: the load succeeds and the
    // last two categories are simply empty.
    std::remove(PathOf(kUserDb).c_str());
    std::vector<FormulaCategory> categories;
    ASSERT_TRUE(File_LoadFormulaList(categories, kAccount));
    EXPECT_TRUE(categories[4].list.empty());
    EXPECT_TRUE(categories[5].list.empty());
    EXPECT_EQ(categories[1].list.size() + categories[2].list.size() + categories[3].list.size(), 9u);
    // SQLite's default way of opening creates a missing file, so this checks that the load leaves
    // none behind.
    EXPECT_FALSE(Exists(kUserDb));
}

TEST_F(FormulaCatalogueTest, SortIndexZeroOrMissingSortsFirstAndNonAsciiNamesFindTheirIndex) {
    // Zero has the stored index 0, which comes out as -1 and sorts ahead of Avgline. The Chinese
    // name is stored as UTF-8 in both tables and must be matched to its index 3; otherwise it
    // would not stand between Expoline and Fallsline, whose index is 4.
    RunSql(kLibraryDb,
           "insert into Function values('Zero', 3, '', 1, '', '', 0, 'Zero', '', '', '', 1, 1, '');"
           "insert into SortIndicator values('Zero', 0);"
           "insert into Function values('" +
               Fun_GbkToUtf8("趋势") +
               "', 3, '', 1, '', '', 0, 'CN', '', '', '', 1, 1, '');"
               "insert into SortIndicator values('" +
               Fun_GbkToUtf8("趋势") + "', 3);");
    std::vector<FormulaCategory> categories;
    ASSERT_TRUE(File_LoadFormulaList(categories, kAccount));
    EXPECT_EQ(NamesOf(categories[1]), (std::vector<std::string>{"Zero", "Avgline", "Avgsheaf", "Expoline",
                                                                "趋势", "Fallsline", "Bandline", "MaCross"}));
    EXPECT_EQ(categories[1].list[0].sortIndex, -1);
}

TEST_F(FormulaCatalogueTest, ARowWhoseNameCannotNameAFileIsLeftOut) {
    // The name becomes part of file paths: system/user/acct01/../../evil.so would be
    // system/evil.so, outside the account's folder. The row is skipped, and the rest of the load
    // still succeeds.
    AddUserRow("../../evil", "Evil", 4, 1);
    std::vector<FormulaCategory> categories;
    ASSERT_TRUE(File_LoadFormulaList(categories, kAccount));
    EXPECT_TRUE(categories[4].list.empty());
    EXPECT_EQ(File_GetFormulaDllPath("Evil"), "");
}

TEST_F(FormulaCatalogueTest, DescriptionIsTheThirdPieceOfTheDetailInfo) {
    std::wstring text;
    EXPECT_TRUE(File_GetFormulaDescription("Bandline 均线通道", text, kAccount));
    EXPECT_EQ(Fun_UnicodeToGbk(text), "均线通道: 最高价, 最低价与收盘价的指数移动平均线");
    // No catalogue is loaded in this test and the new row is found at once, so descriptions are
    // read from the databases and need no rebuild.
    AddUserRow("S", "S 自编", 5, 1);
    EXPECT_TRUE(File_GetFormulaDescription("s 自编", text, kAccount)); // ASCII case ignored
    // The detail text of the row is "a", "b" and this description, parted by "|||".
    EXPECT_EQ(Fun_UnicodeToGbk(text), "自编描述");
    EXPECT_FALSE(File_GetFormulaDetailInfo("nobody", text, kAccount));
}

TEST_F(FormulaCatalogueTest, DeletingAUserStrategyRemovesItsRowFilesAndLinks) {
    CopyBuiltTo("resource/Template/downloadformula", "user/acct01/downloadformula");
    // Name and display name differ on purpose: the files are called MAX, while the link and the
    // deletion below go by MA.
    AddUserRow("MAX", "MA", 4, 1);
    for (const char* ext : {".zep", ".txt", ".json", ".so"})
        WriteFile(std::string("system/user/acct01/MAX") + ext, "x");
    ASSERT_TRUE(File_AddDataToDownloadLink(L"MA", L"http://h/x?name=MAX", 1700000000, kAccount));
    std::vector<FormulaCategory> categories;
    ASSERT_TRUE(File_LoadFormulaList(categories, kAccount));
    ASSERT_EQ(categories[4].list.size(), 1u);

    // The lookup ignores ASCII case, so the row is deleted under its stored name.
    EXPECT_TRUE(Fun_DelFormula(L"ma", kAccount));
    EXPECT_TRUE(QueryRows(kUserDb, "select * from Function").empty());
    for (const char* ext : {".zep", ".txt", ".json"})
        EXPECT_FALSE(Exists(std::string("system/user/acct01/MAX") + ext));
    // The .so file is the one of the four that deletion leaves on disk.
    EXPECT_TRUE(Exists("system/user/acct01/MAX.so"));
    // The link was stored under "MA" and the request said "ma", so the links too must be deleted
    // by the stored display name.
    EXPECT_TRUE(QueryRows("user/acct01/downloadformula", "select * from downloadLink").empty());
    EXPECT_EQ(File_GetFormulaDllPath("MA"), ""); // rebuilt
    // The log keeps the name as the caller wrote it, here in lower case.
    EXPECT_NE(LogText().find("删除指标 ma"), std::string::npos);
    EXPECT_TRUE(messages_.empty());
}

TEST_F(FormulaCatalogueTest, LibraryIndicatorsCannotBeDeleted) {
    // True does not mean that something was deleted: a refusal also returns true and is told
    // through the message box. False is what the last check gets, where the account's database is
    // missing.
    EXPECT_TRUE(Fun_DelFormula(L"Avgline", kAccount));
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0], "指标不存在或者系统指标不允许删除");
    // The eight standard indicators and the strategy are all still there.
    EXPECT_EQ(QueryRows(kLibraryDb, "select count(*) from Function where type=3"),
              std::vector<std::string>{"9"});
    AddUserRow("Lib", "Lib", 1, 1); // a row of another kind stays
    EXPECT_TRUE(Fun_DelFormula(L"Lib", kAccount));
    EXPECT_EQ(QueryRows(kUserDb, "select count(*) from Function"), std::vector<std::string>{"1"});
    std::remove(PathOf(kUserDb).c_str());
    EXPECT_FALSE(Fun_DelFormula(L"Lib", kAccount));
}

TEST(FunPadTwoWordLabel, PadsTheCodeOfATwoPieceName) {
    // MA is filled up with five spaces to seven characters. LONGCODE1 already has nine, so it gets
    // no padding and even the separating space disappears.
    EXPECT_EQ(Fun_PadTwoWordLabel("MA 移动平均线组合"), Fun_GbkToUnicode("MA     移动平均线组合"));
    EXPECT_EQ(Fun_PadTwoWordLabel("LONGCODE1 x"), L"LONGCODE1x");
    EXPECT_EQ(Fun_PadTwoWordLabel("MA  two"), L"MA  two"); // three pieces: unchanged
    EXPECT_EQ(Fun_PadTwoWordLabel("Avgline"), L"Avgline");
}

} // namespace

namespace {

TEST_F(FormulaCatalogueTest, ReadersSeeAWholeCatalogueWhileItIsRebuilt) {
    std::vector<FormulaCategory> categories;
    ASSERT_TRUE(File_LoadFormulaList(categories, kAccount));
    std::atomic<bool> stop{false};
    std::atomic<int> broken{0};
    // Loads and looks up without pause while the main thread rebuilds. A rebuild that emptied the
    // shared lists before refilling them would show here as fewer than six categories, a missing
    // first entry or an empty path.
    std::thread reader([&] {
        while (!stop) {
            std::vector<FormulaCategory> copy;
            if (!File_LoadFormulaList(copy, kAccount) || copy.size() != 6 || copy[0].list.empty()) ++broken;
            if (File_GetFormulaDllPath("Avgline") != "system/formula/standard/Avgline.so") ++broken;
        }
    });
    // Forced reloads, so the lists really are built again 20 times although no mark is set.
    for (int i = 0; i < 20; ++i)
        File_ReloadFormulaList(kAccount);
    // Must come before the join, as the reader loops until it sees this flag.
    stop = true;
    reader.join();
    EXPECT_EQ(broken, 0);
}

} // namespace
