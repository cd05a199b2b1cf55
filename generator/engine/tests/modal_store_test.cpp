// The quick-strategy store on AutoFormula.db and userformula.db made from the shipped templates.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <regex>

#include "editor/store/script_file.h"
#include "generator/engine/tests/generator_fixture.h"
#include "platform/clock.h"
#include "platform/tests/temp_dir.h"

namespace {

using namespace generator;
using generator_test::GeneratorTest;
using generator_test::kCataloguePath;
using generator_test::kStorePath;

// A display name with its parameter values. The fixture adds "XA demo" with two "%s" in its call
// template, which the two values here match.
constexpr const char* kXa = "XA demo(5,10)";

class ModalStoreTest : public GeneratorTest {
protected:
    std::vector<std::string> StoreRows(const std::string& sql) { return Rows(kStorePath, sql); }
    std::vector<std::string> CatalogueRows(const std::string& sql) { return Rows(kCataloguePath, sql); }
    // An ASSERT in a helper ends only the helper: a refused condition is recorded as a failure,
    // but the calling test goes on.
    void Add(const char* group, const char* condition) {
        IndicatorAndOptonData entry;
        ASSERT_EQ(Engine().AddCondition(group, kXa, condition, entry), AutoCreatIndicator::kConditionAdded);
    }
    // A second engine, as the next start of the program.
    void Restart() {
        // The old engine is destroyed before the next is made, so whatever it held only in memory
        // is gone and later checks see what was really stored.
        engine_.reset();
        Engine();
    }
};

// Follows the starting settings through three cases: the template's values, the values saved last,
// and the record's own defaults when UserSetting has no row.
TEST_F(ModalStoreTest, ANewStrategyIsRegisteredAndStartsWithTheLastSavedSettings) {
    ASSERT_TRUE(Engine().CreatNewPolicy(L"均线策略"));
    EXPECT_TRUE(Engine().IsPolicyOpen());
    EXPECT_EQ(Engine().GetCurPolicyName(), L"均线策略");
    const std::vector<std::string> rows =
        CatalogueRows("select funcname, type, filename, compiled, para_type, para_name, \"return\", "
                      "sub_type, isMain, detailInfo "
                      "from Function where displayname='均线策略'");
    ASSERT_EQ(rows.size(), 1u);
    std::smatch match;
    // The columns come joined by "|": type 3, compiled 0, empty para_type and para_name, return 4,
    // sub_type 5, isMain 1 and an empty detailInfo. The name ends in 14 digits, and the captured
    // stem of the filename must equal funcname.
    ASSERT_TRUE(std::regex_match(rows[0], match,
                                 std::regex(R"(junxiancel[a-z]*_(\d{14})\|3\|(\w+)\.zep\|0\|\|\|4\|5\|1\|)")))
        << rows[0];
    EXPECT_EQ(match[2].str(), rows[0].substr(0, rows[0].find('|')));
    // The template's starting settings (1, 1, 1, 1, 0), no conditions, no password.
    EXPECT_EQ(StoreRows("select openCloseVol, addPrice, marketPriceType, usePreBar, tipType, longBuyOption, "
                        "passWord, longSellSameFlag from ModalOption where modalName='均线策略'"),
              std::vector<std::string>{"1|1|1|1|0|||0"});
    EXPECT_FALSE(Engine().CreatNewPolicy(L"均线策略")) << "a catalogue row of the name exists";

    // All five values differ from the template's 1, 1, 1, 1, 0, so the "3|2|0|0|1" read for the
    // second strategy can only come from this save.
    ModalOptionInfo record;
    record.openCloseVol = 3;
    record.addPrice = 2;
    record.marketPriceType = 0;
    record.usePreBar = 0;
    record.tipType = 1;
    ASSERT_TRUE(Engine().SetModalOption(record));
    ASSERT_TRUE(Engine().CreatNewPolicy(L"第二个"));
    EXPECT_EQ(StoreRows("select openCloseVol, addPrice, marketPriceType, usePreBar, tipType from ModalOption "
                        "where modalName='第二个'"),
              std::vector<std::string>{"3|2|0|0|1"});

    // Without a row in UserSetting the record's defaults serve, and nothing is kept for the next.
    Sql(kStorePath, "delete from UserSetting");
    ASSERT_TRUE(Engine().CreatNewPolicy(L"第三个"));
    // This save has no UserSetting row to update. The fourth strategy then starts with 1|1|1|1|0
    // and not with 3|2|0|0|1, which shows that the save did not create the row.
    ASSERT_TRUE(Engine().SetModalOption(record));
    ASSERT_TRUE(Engine().CreatNewPolicy(L"第四个"));
    EXPECT_EQ(StoreRows("select openCloseVol, addPrice, marketPriceType, usePreBar, tipType from ModalOption "
                        "where modalName='第四个'"),
              std::vector<std::string>{"1|1|1|1|0"});
}

TEST_F(ModalStoreTest, AStrategyReopensWithItsSettingsConditionsAndPasswordNeverInClear) {
    ASSERT_TRUE(Engine().CreatNewPolicy(L"往返"));
    Add(kOpenLongGroup, "A上穿B");
    Add(kOpenLongGroup, "A>1");
    Add(kCloseShortGroup, "A向下");
    ModalOptionInfo record;
    record.openCloseVol = 4;
    record.addPrice = 3;
    record.marketPriceType = 0;
    record.usePreBar = 0;
    record.tipType = 2;
    record.longSellSameFlag = 1;
    // The "|" in the text is deliberate: the same character separates stored conditions, and the
    // description must still come back whole.
    record.content = "说明|文字";
    record.passWord = "秘密pw1";
    ASSERT_TRUE(Engine().SetModalOption(record));
    EXPECT_TRUE(record.passWord.empty()) << "the typed password is not kept";

    const std::vector<std::string> stored =
        StoreRows("select passWord from ModalOption where modalName='往返'");
    ASSERT_EQ(stored.size(), 1u);
    // The scrambled form is worked out here so that the stored text can be checked for it as well
    // as for the clear password.
    std::string scrambled;
    Formula_Enciphering("秘密pw1", std::string("秘密pw1").size(), scrambled);
    EXPECT_EQ(stored[0].find("秘密pw1"), std::string::npos);
    EXPECT_EQ(stored[0].find(scrambled), std::string::npos);

    Restart();
    ModalOptionInfo read;
    ASSERT_EQ(Engine().OpenPolicy(L"往返", read), AutoCreatIndicator::kOpened);
    EXPECT_EQ(read.openCloseVol, 4);
    EXPECT_EQ(read.addPrice, 3);
    EXPECT_EQ(read.marketPriceType, 0);
    EXPECT_EQ(read.usePreBar, 0);
    EXPECT_EQ(read.tipType, 2);
    EXPECT_EQ(read.longSellSameFlag, 1);
    EXPECT_EQ(read.shortSellSameFlag, 0);
    EXPECT_EQ(read.content, "说明|文字");
    // "A>1" comes back ahead of "A上穿B" although it was added second, so the joined text does not
    // follow the order of adding.
    EXPECT_EQ(read.longBuyOption, std::string(kXa) + ":A>1|" + kXa + ":A上穿B");
    EXPECT_EQ(read.shortSellOption, std::string(kXa) + ":A向下");
    EXPECT_EQ(Engine().JoinConditionMap(kOpenLongGroup), read.longBuyOption);
    EXPECT_TRUE(AutoCreatIndicator::PasswordMatches(read, "秘密pw1"));
    EXPECT_FALSE(AutoCreatIndicator::PasswordMatches(read, "秘密pw2"));
    // Once a strategy has a password, an empty entry must not open it.
    EXPECT_FALSE(AutoCreatIndicator::PasswordMatches(read, ""));

    // Opening the open strategy again keeps what was not saved.
    Add(kOpenShortGroup, "B<A");
    EXPECT_EQ(Engine().OpenPolicy(L"往返", read), AutoCreatIndicator::kAlreadyOpen);
    EXPECT_EQ(Engine().JoinConditionMap(kOpenShortGroup), std::string(kXa) + ":B<A");

    // A row read for a missing name leaves the record as it was.
    ModalOptionInfo untouched;
    untouched.openCloseVol = 9;
    bool found = true;
    // The call succeeds although there is no such row, so `found` is the only sign of a missing
    // name. The 9 set above shows that the record was not overwritten.
    EXPECT_TRUE(Engine().GetModalOptionFromPolicyName("没有", untouched, &found));
    EXPECT_FALSE(found);
    EXPECT_EQ(untouched.openCloseVol, 9);
}

// Puts a scrambled password straight into the row, as the older store held it, and expects opening
// the strategy to accept it and convert it.
TEST_F(ModalStoreTest, APasswordOfTheOlderScrambledStoreStillOpensAndIsRewrittenAsAHash) {
    ASSERT_TRUE(Engine().CreatNewPolicy(L"旧库"));
    std::string scrambled;
    Formula_Enciphering("old123", 6, scrambled);
    // The bytes go in as an SQL blob literal, X'...'. Sql converts its text from GBK to UTF-8,
    // which could alter raw scrambled bytes, while hex digits are ASCII and pass through
    // unchanged.
    std::string hex;
    for (unsigned char c : scrambled) {
        static const char digits[] = "0123456789ABCDEF";
        hex += digits[c >> 4];
        hex += digits[c & 15];
    }
    Sql(kStorePath, "update ModalOption set passWord=X'" + hex + "' where modalName='旧库'");
    // Needed because the strategy is still open in the first engine, which would answer
    // kAlreadyOpen and not read the changed row.
    Restart();
    ModalOptionInfo read;
    ASSERT_EQ(Engine().OpenPolicy(L"旧库", read), AutoCreatIndicator::kOpened);
    EXPECT_TRUE(AutoCreatIndicator::PasswordMatches(read, "old123"));
    const std::vector<std::string> stored =
        StoreRows("select passWord from ModalOption where modalName='旧库'");
    ASSERT_EQ(stored.size(), 1u);
    // No save was called after the update, so the hash in the row was written by OpenPolicy itself
    // and must equal the one it handed back.
    EXPECT_EQ(stored[0], read.passWordHash);
    EXPECT_EQ(stored[0].rfind("pbkdf2-sha256$", 0), 0u) << stored[0];
}

// Covers a missing name, a group whose indicator is unknown and a group with a malformed
// condition. After each of them no strategy may count as open.
TEST_F(ModalStoreTest, OpeningFailuresLeaveNoStrategyOpen) {
    ModalOptionInfo read;
    EXPECT_EQ(Engine().OpenPolicy(L"不存在", read), AutoCreatIndicator::kMissing);
    EXPECT_FALSE(Engine().IsPolicyOpen());

    // A stored group naming an indicator the catalogue lost, in any group, fails the open.
    ASSERT_TRUE(Engine().CreatNewPolicy(L"丢失"));
    Add(kOpenLongGroup, "A>B");
    Add(kCloseLongGroup, "A<B");
    ModalOptionInfo record;
    ASSERT_TRUE(Engine().SetModalOption(record));
    // Only the open-long group is damaged. The close-long group is still valid, yet the strategy
    // must fail as a whole and not open with part of its conditions.
    Sql(kStorePath, "update ModalOption set longBuyOption='Gone(1):A>B' where modalName='丢失'");
    Restart();
    EXPECT_EQ(Engine().OpenPolicy(L"丢失", read), AutoCreatIndicator::kStoreError);
    EXPECT_FALSE(Engine().IsPolicyOpen());
    // A stored condition that would put other text into the script fails the same way.
    Sql(kStorePath, "update ModalOption set longBuyOption='XA demo(5,10):A>B);x(' where modalName='丢失'");
    EXPECT_EQ(Engine().OpenPolicy(L"丢失", read), AutoCreatIndicator::kStoreError);
    EXPECT_FALSE(Engine().IsPolicyOpen());
}

// The store row alone must be enough to bring a strategy back: opening it registers the name in
// the catalogue again and keeps the saved settings and conditions.
TEST_F(ModalStoreTest, AStoredStrategyThatLostItsCatalogueRowIsRegisteredAgainWithItsConditions) {
    ASSERT_TRUE(Engine().CreatNewPolicy(L"重登"));
    Add(kOpenLongGroup, "A>B");
    ModalOptionInfo record;
    record.openCloseVol = 7;
    ASSERT_TRUE(Engine().SetModalOption(record));
    Sql(kCataloguePath, "delete from Function where displayname='重登'");
    Restart();
    ModalOptionInfo read;
    ASSERT_EQ(Engine().OpenPolicy(L"重登", read), AutoCreatIndicator::kOpened);
    EXPECT_EQ(read.openCloseVol, 7);
    EXPECT_EQ(Engine().JoinConditionMap(kOpenLongGroup), std::string(kXa) + ":A>B");
    // Sub-type 5 marks it as a quick strategy again, and compiled 0 means that it counts as not
    // yet built.
    EXPECT_EQ(CatalogueRows("select sub_type, compiled from Function where displayname='重登'"),
              std::vector<std::string>{"5|0"});
    // Generating works only if the new row leads to a usable script path, so this tests the
    // registration beyond its columns.
    EXPECT_EQ(Engine().GeneratePolicy(), AutoCreatIndicator::kGenerateWritten);
}

TEST_F(ModalStoreTest, DeletingChecksFirstThenRemovesRowsAndFilesTogether) {
    ASSERT_TRUE(Engine().CreatNewPolicy(L"删除"));
    Add(kOpenLongGroup, "A>B");
    ASSERT_EQ(Engine().GeneratePolicy(), AutoCreatIndicator::kGenerateWritten);
    std::string text, settings, plugin;
    const std::string script = Engine().GetPolicyFilePath(L"删除", text, settings, plugin);
    // Writes the three sibling files by hand, so that together with the generated script all four
    // exist before the deletion.
    for (const std::string* path : {&text, &settings, &plugin})
        platform::WriteFile(*path, "x");
    ASSERT_TRUE(std::filesystem::exists(script));
    // Starts out empty, so the "1" read after the deletion shows that the update notice was
    // written.
    WriteFile("system/user/u1/UpdatePolicy", "");

    // A strategy of another kind keeps both its rows.
    Sql(kCataloguePath, "update Function set sub_type=4 where displayname='删除'");
    // Sub-type 4 is not the 5 that quick strategies are registered with. The store row is counted
    // afterwards to show that the refusal comes before the first delete, not between the two.
    EXPECT_FALSE(Engine().DeletePolicy(L"删除"));
    EXPECT_EQ(StoreRows("select count(*) from ModalOption where modalName='删除'"),
              std::vector<std::string>{"1"});
    Sql(kCataloguePath, "update Function set sub_type=5 where displayname='删除'");

    ASSERT_TRUE(Engine().DeletePolicy(L"删除"));
    EXPECT_EQ(StoreRows("select count(*) from ModalOption where modalName='删除'"),
              std::vector<std::string>{"0"});
    EXPECT_EQ(CatalogueRows("select count(*) from Function where displayname='删除'"),
              std::vector<std::string>{"0"});
    for (const std::string& path : {script, text, settings, plugin})
        EXPECT_FALSE(std::filesystem::exists(path)) << path;
    EXPECT_EQ(ReadFile("system/user/u1/UpdatePolicy"), "1");
    EXPECT_FALSE(Engine().IsPolicyOpen()) << "the deleted strategy is closed, so no save writes it back";
    // Nothing is left under the name, so a second deletion reports failure.
    EXPECT_FALSE(Engine().DeletePolicy(L"删除"));
}

TEST_F(ModalStoreTest, TheListCommonIndicatorsAndIndicatorSettings) {
    ASSERT_TRUE(Engine().CreatNewPolicy(L"甲"));
    ASSERT_TRUE(Engine().CreatNewPolicy(L"乙"));
    Sql(kCataloguePath, "update Function set compiled=1 where displayname='乙'");
    std::vector<std::string> list;
    ASSERT_EQ(Engine().GetModalList(list), 1);
    // The suffix follows the compiled column: 乙 was set to 1 by the update above, while 甲 keeps
    // the 0 of its registration.
    EXPECT_EQ(list, (std::vector<std::string>{"甲(未编译)", "乙(已编译)"}));

    platform::FakeClock clock(std::chrono::system_clock::from_time_t(1700000000));
    platform::SetClockForTesting(&clock);
    // One second passes after each mark, so all twelve have different times. The list holds the
    // ten newest, newest first: 12 down to 3, with 1 and 2 dropped.
    for (int i = 1; i <= 12; ++i) {
        ASSERT_TRUE(Engine().SeCommonIndicator("指标" + std::to_string(i)));
        clock.Advance(std::chrono::seconds(1));
    }
    ASSERT_TRUE(Engine().GetCommonIndicator(list));
    EXPECT_EQ(list, (std::vector<std::string>{"指标12", "指标11", "指标10", "指标9", "指标8", "指标7",
                                              "指标6", "指标5", "指标4", "指标3"}));
    // The clock now stands 12 seconds past its start, one later than the mark of 指标12. 指标1
    // therefore returns to the front, and the list stays at ten.
    ASSERT_TRUE(Engine().SeCommonIndicator("指标1"));
    ASSERT_TRUE(Engine().GetCommonIndicator(list));
    EXPECT_EQ(list.front(), "指标1");
    EXPECT_EQ(list.size(), 10u);
    // The fake clock is a local of this test, so it has to be taken out of use before it goes out
    // of scope.
    platform::SetClockForTesting(nullptr);

    ASSERT_TRUE(Engine().SetIndicatorSetting("XA demo", {"5", "10"}));
    ASSERT_TRUE(Engine().SetIndicatorSetting("XA demo", {"6", "11"}));
    ASSERT_TRUE(Engine().SetIndicatorSetting("XC", {}));
    // The second save for "XA demo" replaced the first, leaving one row per indicator. The first
    // "|" in each line separates the columns; the one in "6|11" belongs to varVec. An empty list
    // is stored as empty text.
    EXPECT_EQ(StoreRows("select indicatorName, varVec from IndicatorSetting order by indicatorName"),
              (std::vector<std::string>{"XA demo|6|11", "XC|"}));
}

TEST_F(ModalStoreTest, MissingDatabasesCloseOnlyWhatTheyServe) {
    // The file must go before the first Engine() call, which creates the engine on demand.
    std::filesystem::remove(PathOf(kStorePath));
    ModalOptionInfo read;
    EXPECT_EQ(Engine().OpenPolicy(L"任何", read), AutoCreatIndicator::kStoreError);
    std::vector<std::string> list;
    // GetModalList returns 0 when the store cannot serve and 1 when it can, as the later check
    // shows.
    EXPECT_EQ(Engine().GetModalList(list), 0);
    // The strategy is still registered, without a store row.
    EXPECT_TRUE(Engine().CreatNewPolicy(L"无库"));
    EXPECT_EQ(CatalogueRows("select count(*) from Function where displayname='无库'"),
              std::vector<std::string>{"1"});
    // Drops the engine that started without a store, so the next Engine() call makes one that
    // finds the files as they are arranged below.
    engine_.reset();

    // Without formula.db the store serves, and no condition can be checked or added.
    CopyBuiltTo("resource/Template/AutoFormula.db", kStorePath);
    std::filesystem::remove(PathOf(generator_test::kFormulaDbPath));
    ASSERT_TRUE(Engine().CreatNewPolicy(L"无公式库"));
    EXPECT_EQ(Engine().GetModalList(list), 1);
    IndicatorAndOptonData entry;
    // Parameters and condition are well formed here; the refusal comes from having no formula.db
    // to look the indicator up in. The query below answers -1 for the same reason.
    EXPECT_EQ(Engine().AddCondition(kOpenLongGroup, kXa, "A>B", entry),
              AutoCreatIndicator::kConditionRefused);
    IndicatorCallInfo info;
    EXPECT_EQ(Engine().QryIndicatorData("XA demo", info), -1);
}

} // namespace
