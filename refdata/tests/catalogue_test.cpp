/*
 * Loads the product, holiday and main-contract tables of CFuturesInstrumentInfo from scripted
 * replies or cached files and checks what its queries then answer. The tables are static state, so
 * a test that needs a second fresh start calls ResetForTesting, and one that must show state
 * surviving leaves that call out. The dump helpers turn whole tables into text, to be compared
 * with a golden file or an earlier dump.
 */
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "refdata_fixture.h"

namespace refdata_test {
namespace {

using standin::Rule;
using testing::ElementsAre;
using testing::HasSubstr;

// Compares a dump (GBK) with a golden file kept in UTF-8 below tools/fixtures/refdata/golden/;
// REFDATA_UPDATE_GOLDEN=1 rewrites the file instead, for review in the diff.
void ExpectGolden(const std::string& name, const std::string& dumpGbk) {
    const std::string path = std::string(SUITE_SOURCE_DIR) + "/tools/fixtures/refdata/golden/" + name;
    // Any value of the variable counts, even 0. The file is written before the comparison, which
    // then reads back the text just written.
    if (std::getenv("REFDATA_UPDATE_GOLDEN")) platform::WriteFile(path, Fun_GbkToUtf8(dumpGbk));
    EXPECT_EQ(Fun_GbkToUtf8(dumpGbk), platform::ReadFile(path)) << "golden file " << name;
}

GoodsMap CopyGoods() {
    GoodsMap goods;
    ExchangeProductList exchanges;
    ProductKindMap kinds;
    CFuturesInstrumentInfo::CopyGoodsTables(goods, exchanges, kinds);
    return goods;
}

// Prints one line for each code in the map's own order, on which the golden file depends. An empty
// map gives an empty string, and the test without a server relies on that.
std::string DumpGoods() {
    std::ostringstream out;
    for (const auto& [code, g] : CopyGoods())
        out << code << " | " << g.exchangeName << " | " << g.exchangeCode << " | " << g.productName << " | "
            << g.displayName << "\n";
    return out.str();
}

// Keeps the codes for which IsOriginalCode is false, such as rbZL, and prints both lookups side by
// side, so a change in either one shows in the golden file.
std::string DumpAliases() {
    std::ostringstream out;
    for (const auto& entry : CopyGoods())
        if (!IsOriginalCode(entry.first))
            out << entry.first << " -> " << CFuturesInstrumentInfo::GetMainRealCode(entry.first) << " / "
                << CFuturesInstrumentInfo::GetRealCode(entry.first) << "\n";
    return out.str();
}

std::string DumpGroups() {
    std::ostringstream out;
    for (const HqExchangeGroup& group : CFuturesInstrumentInfo::GetHqListData()) {
        out << group.exchangeCode << " " << group.exchangeName << "\n";
        for (const HqProductRow& row : group.rows) {
            out << "  " << row.exchangeCode << " " << row.productCode << " " << row.productName
                << " contracts:";
            for (const HqContractRow& c : row.contracts)
                out << " " << c.displayName << "=" << c.contractCode;
            for (const HqMainRow& m : row.mains)
                out << " | main " << m.contract.displayName << "=" << m.contract.contractCode << " alias "
                    << m.aliasDisplayName << "=" << m.aliasCode;
            const InstrumentRecord& r = row.mainRecord;
            out << " | record " << r.code << " " << r.displayName << " " << r.minChangeText << " "
                << r.tickValue << " " << r.listingStart << "-" << r.listingEnd << "\n";
        }
    }
    return out.str();
}

TEST_F(RefdataTest, StartUpFromTheServerMatchesTheGoldenDumps) {
    LoadReferenceData();
    ExpectGolden("goods_map.txt", DumpGoods());
    ExpectGolden("alias_map.txt", DumpAliases());
    ExpectGolden("exchange_groups.txt", DumpGroups());
    // ElementsAre compares the whole list in order, so a step added, dropped or moved fails here
    // too.
    EXPECT_THAT(LogLines("CFuturesInstrumentInfo::Goods_Data_Init"),
                ElementsAre("Goods_Data_Init", "GetAndResolveGoods", "CalGoodsAndExchangeData", "HolidayInit",
                            "OneYearGoodsInit", "计算所有合约信息", "计算所有合约信息 end",
                            "Goods_Data_Init exit"));
    // The holiday range reaches past today.
    const auto holidays = server_.RequestsTo("/hy/RecWorkList.ashx");
    ASSERT_EQ(holidays.size(), 1u);
    EXPECT_EQ(holidays[0].query, "t=20190101-20260101&wtype=0&AppKey=0");
}

TEST_F(RefdataTest, CachedFilesAreReadWithoutAskingTheServer) {
    LoadReferenceData();
    for (const char* name : {"update/Instrument.json", "update/holiday.json", "update/OneYearGoods.json"})
        EXPECT_TRUE(std::filesystem::exists(File(name))) << name;
    const std::string before = DumpGoods();

    // The tables are dropped but the files stay. The server's request list is cleared as well; it
    // would otherwise still hold the first load's requests and fail the check for none below.
    CFuturesInstrumentInfo::ResetForTesting();
    server_.Reset();
    server_.Script({Rule::For("/hy/RecGoods.ashx").Status(503).Body("busy")});
    CFuturesInstrumentInfo::Goods_Data_Init();
    EXPECT_EQ(DumpGoods(), before);
    EXPECT_TRUE(server_.Requests().empty());
    // 20240212 was a Monday in the Spring Festival, so false cannot come from a weekend rule: the
    // holiday file was read as well.
    EXPECT_FALSE(CFuturesInstrumentInfo::IsValidTradeDay("rbZL", Fun_ParseDateCompact("20240212")));
}

TEST_F(RefdataTest, ASecondStartUpKeepsTheFirstExchangeGroups) {
    LoadReferenceData();
    const std::string first = DumpGroups();
    // The tables are not reset here. This text holds one exchange with one product, so groups
    // rebuilt from it could not equal the first dump.
    LoadGoodsText(R"({"SHFE":{"name":"x","source":1,"instrument":{"zn":{"name":"z","ZL":"zn2405"}}}})");
    CFuturesInstrumentInfo::Goods_Data_Init();
    EXPECT_EQ(DumpGroups(), first);
}

// A failed download must not end the start-up early: it still runs to its last step, and the
// queries cope with empty tables.
TEST_F(RefdataTest, WithoutServerAndFilesEveryStepRunsAndTheTablesStayEmpty) {
    server_.Stop();
    CFuturesInstrumentInfo::Goods_Data_Init();
    const auto steps = LogLines("CFuturesInstrumentInfo::Goods_Data_Init");
    ASSERT_FALSE(steps.empty());
    EXPECT_EQ(steps.back(), "Goods_Data_Init exit");
    EXPECT_THAT(LogLines("CFuturesInstrumentInfo::GetAndResolveGoods"),
                testing::Contains("警告警告警告警告警告警告:FILE_INSTRUMENT下载合约文件异常"));
    EXPECT_EQ(DumpGoods(), "");
    EXPECT_TRUE(CFuturesInstrumentInfo::GetHqListData().empty());
    std::vector<TickRecord> copies;
    TickRecord tick{};
    TickRecord_SetText(tick.code, "rb2405");
    TickRecord_SetText(tick.exchange, "SHFE");
    EXPECT_FALSE(CFuturesInstrumentInfo::MakeAliasTicks(tick, copies));
}

TEST_F(RefdataTest, BrokenRepliesLeaveThePreviousCacheInPlace) {
    // A stale main-contract file is renewed, but a cut or refused reply keeps it.
    LoadReferenceData();
    std::vector<MainContractSpan> first;
    CFuturesInstrumentInfo::LoadMainContractHistory("rbZL", first);
    const std::string cached = platform::ReadFile(File("update/code/allzl.json"));
    // Without this check two empty strings would compare equal in the loop and prove nothing.
    ASSERT_FALSE(cached.empty());
    const auto yesterday = std::chrono::file_clock::from_sys(clock_.Now() - std::chrono::hours(24));
    // The first body is JSON cut short. The empty string is a mark for the refused case, which
    // sends 503 with a whole JSON body, so that the status alone has to turn the reply down.
    for (const std::string& body : {std::string("{\"alldata\":[{\"prefix\":\"rbZL\""), std::string()}) {
        // Both steps are repeated in each round: the reset so that the spans come from the file
        // and not from memory, the date so that the file is stale when it is looked at.
        CFuturesInstrumentInfo::ResetForTesting();
        std::filesystem::last_write_time(File("update/code/allzl.json"), yesterday);
        if (body.empty())
            server_.Script({Rule::For("/hy/RecContractDay.ashx").Status(503).Body("{\"alldata\":[]}")});
        else
            server_.Script({Rule::For("/hy/RecContractDay.ashx").Body(body)});
        std::vector<MainContractSpan> spans;
        CFuturesInstrumentInfo::LoadMainContractHistory("rbZL", spans);
        EXPECT_EQ(platform::ReadFile(File("update/code/allzl.json")), cached);
        ASSERT_EQ(spans.size(), 3u);
        EXPECT_EQ(spans[1].hy, "rb2405");
        const auto entries = std::distance(std::filesystem::directory_iterator(File("update/code")), {});
        EXPECT_EQ(entries, 1); // no side file left
    }
    EXPECT_THAT(WholeLog(), HasSubstr("下载的数据不完整或不是预期的JSON,保留原有缓存"));

    // A missing holiday list that arrives cut is not cached and leaves the map as it was.
    CFuturesInstrumentInfo::ResetForTesting();
    std::filesystem::remove(File("update/holiday.json"));
    server_.Script({Rule::For("/hy/RecWorkList.ashx").Body(Fixture("holiday.json").substr(0, 200))});
    CFuturesInstrumentInfo::HolidayInit("20190101-20260101");
    EXPECT_FALSE(std::filesystem::exists(File("update/holiday.json")));
    // 20241001 is a Tuesday and China's National Day. It still counts as a trade day, which shows
    // that nothing of the cut list got into the map.
    EXPECT_TRUE(CFuturesInstrumentInfo::IsValidTradeDay("rbZL", Fun_ParseDateCompact("20241001")));
}

// The file on disk and the replies are both cut, so no attempt can succeed and fetching has to
// give up. The reply is longer than the file, which is how the last check tells that it was not
// written to disk.
TEST_F(RefdataTest, ABrokenGoodsFileIsFetchedAgainAtMostFourTimes) {
    platform::WriteFile(File("update/Instrument.json"), "{\"SHFE\":");
    server_.Script({Rule::For("/hy/RecGoods.ashx").Body("{\"SHFE\":{\"name\":")});
    CFuturesInstrumentInfo::GetAndResolveGoods();
    EXPECT_EQ(server_.RequestsTo("/hy/RecGoods.ashx").size(), 4u);
    EXPECT_EQ(platform::ReadFile(File("update/Instrument.json")), "{\"SHFE\":");

    // There is no reset before this second call: earlier failures must not keep a good reply from
    // being fetched and used.
    server_.Script({Rule::For("/hy/RecGoods.ashx").Body(Fixture("goods.json"))});
    CFuturesInstrumentInfo::GetAndResolveGoods();
    EXPECT_EQ(CFuturesInstrumentInfo::GetMainRealCode("rbZL"), "rb2405");
}

TEST_F(RefdataTest, KindsAndRowsFollowTheMembersOfEachProduct) {
    // AAA has a numeric source and members of several JSON types, BBB has no source, CCC has an
    // array in place of its products, and DDD is a number instead of an object.
    LoadGoodsText(R"({
        "AAA": {"name": "甲", "source": 7, "instrument": {
            "ag": {"name": "白银", "othername": "AG", "ZL": "", "valid_instrument": [], "minchange": 1,
                   "deliverymonth": "ag2405", "thisseason": "ag2406", "gzkw": "k", "odd": "o",
                   "spare": {"x": 1}, "sz": [1, 2]}}},
        "BBB": {"name": "乙", "instrument": {"zz": {"name": "白银", "othername": "ZZ", "ZL": "zz2405"}}},
        "CCC": {"name": "丙", "source": "x", "instrument": []},
        "DDD": 5})");
    const ExchangeList exchanges = CFuturesInstrumentInfo::CopyExchangeList();
    // DDD is skipped, while CCC stays without products. A numeric source becomes text and a
    // missing one reads "0".
    ASSERT_EQ(exchanges.size(), 3u);
    EXPECT_EQ(exchanges[0].source, "7");
    EXPECT_EQ(exchanges[1].source, "0");
    EXPECT_TRUE(exchanges[2].products.empty());
    std::vector<std::string> kinds;
    for (const ProductKind& kind : exchanges[0].products[0].kinds) {
        std::string line = kind.kindText + "/" + kind.key + ":";
        for (const std::string& v : kind.values)
            line += " " + v;
        kinds.push_back(line);
    }
    // The kinds stand in byte order of their keys, capitals first, not in the order of the JSON.
    // The name, the nested object and the array of numbers give no kind. An empty ZL still yields
    // the alias agZL with empty brackets, while thisseason ag2406 becomes agCL(ag2406).
    EXPECT_THAT(kinds, ElementsAre("主力合约/ZL: agZL()", "交割月份合约/deliverymonth: ag2405(ag2405)",
                                   "股指连续/gzkw: k", "minchange/minchange: 1", "/odd: o", "/othername: AG",
                                   "当季/thisseason: agCL(ag2406)", "有效合约/valid_instrument:"));
    EXPECT_EQ(CFuturesInstrumentInfo::GetMainRealCode("agZL"), "");

    GoodsMap goods;
    ExchangeProductList products;
    ProductKindMap table;
    CFuturesInstrumentInfo::CopyGoodsTables(goods, products, table);
    // Two exchanges with a product of one name: the later exchange's table stays.
    ASSERT_TRUE(table.count("白银"));
    EXPECT_EQ(table["白银"]["ZL"], std::vector<std::string>{"ZZ2405    zz2405"});
    // valid_instrument came with the first exchange's product alone, so its absence shows that the
    // table was replaced and not merged.
    EXPECT_FALSE(table["白银"].count("valid_instrument"));
    // Part of a name is enough for a match. A name that is not found comes back unchanged, so the
    // result need not be a product code.
    EXPECT_EQ(CFuturesInstrumentInfo::FindProductCodeByName(table, "白"), "zz");
    EXPECT_EQ(CFuturesInstrumentInfo::FindProductCodeByName(table, "黄金"), "黄金");
    EXPECT_EQ(CFuturesInstrumentInfo::FindProductCodeByName(table, ""), "");
}

TEST_F(RefdataTest, DisplayNamesAndProductCodes) {
    LoadReferenceData();
    GoodsMap goods;
    ExchangeProductList products;
    ProductKindMap kinds;
    CFuturesInstrumentInfo::CopyGoodsTables(goods, products, kinds);
    // A CZCE code carries one year digit: the decade comes from the current year.
    EXPECT_EQ(goods["SR405"].displayName, "SR2405");
    EXPECT_EQ(goods["SRZL"].displayName, "SR主连");
    EXPECT_EQ(goods["rbZL"].displayName, "RB主连");
    EXPECT_EQ(kinds["螺纹钢"]["连续合约"], std::vector<std::string>{"RB主连    rbZL"});
    EXPECT_EQ(CFuturesInstrumentInfo::FindProductCodeByName(kinds, "螺纹"), "rb");

    struct Case {
        int edition;
        const char* code;
        const char* product;
    };
    // In edition 0 rbZL and rb1505 are cut back to rb, while rbCL stays whole, in line with
    // IsOriginalCode calling it original below. In edition 1 CLZ5 loses its month letter and year
    // digit, and a bare CL gives an empty string.
    for (const Case& c : {Case{0, "rbZL", "rb"}, Case{0, "rb1505", "rb"}, Case{0, "rbCL", "rbCL"},
                          Case{0, "SR505", "SR"}, Case{1, "CLZ5", "CL"}, Case{1, "CL", ""}}) {
        Data_SetMarketEdition(c.edition);
        EXPECT_EQ(CFuturesInstrumentInfo::GetProductCode(c.code), c.product) << c.code;
    }
    // The edition is still 1 here, set by the last case of the loop.
    EXPECT_FALSE(IsOriginalCode("rbZL"));
    EXPECT_TRUE(IsOriginalCode("rbCL"));
    EXPECT_FALSE(IsOriginalCode(""));

    // The foreign edition writes the month out; any year of the 2020s reads CLZ5 as 2025.
    Data_SetMarketEdition(1);
    // The first and the last second of the decade: the digit 5 gives 2025 whether that year lies
    // ahead or behind. Z is the futures month letter for December.
    for (const char* now : {"20200101000000", "20291231235959"}) {
        SetNow(now);
        EXPECT_EQ(MakeDisplayName("CLZ5", "CL", "CL"), "CL 2025-12") << now;
    }
    // A is not one of the futures month letters, so the code comes back as it is.
    EXPECT_EQ(MakeDisplayName("CLA5", "CL", "CL"), "CLA5");
    Data_SetMarketEdition(0);
    EXPECT_EQ(MakeDisplayName("CLZ5", "CL", "CL"), "CLZ5");
}

TEST_F(RefdataTest, MinimumChangeTable) {
    LoadGoodsText(R"({"SHFE": {"name": "上期所", "source": 1, "instrument": {
        "aa": {"name": "a", "ZL": "aa2405", "minchange": "1", "unitworth": "10", "starttime": "21:00", "endtime": "15:00"},
        "bb": {"name": "b", "ZL": "bb2405", "minchange": "0.2", "unitworth": "60"},
        "cc": {"name": "c", "ZL": "cc2405", "minchange": "0.05", "unitworth": "5"},
        "dd": {"name": "d", "ZL": "dd2405", "minchange": "0.0005", "unitworth": "5"},
        "ee": {"name": "e", "ZL": "ee2405"},
        "ff": {"name": "f", "ZL": "ff2405", "minchange": "0", "unitworth": "10"}}}})");
    struct Case {
        const char* code;
        int decimals;
        double smallestUnit;
        int units;
        double tickValue;
    };
    // The tick value is unitworth divided by minchange: 60 / 0.2 = 300 for bb, 5 / 0.05 = 100 for
    // cc. The smallest unit is the last decimal place of minchange, so 0.2 makes 2 units of 0.1. A
    // missing or zero minchange gives 0 units and a tick value of 0 instead of a division by zero.
    for (const Case& c :
         {Case{"aaZL", 0, 1, 1, 10}, Case{"bbZL", 1, 0.1, 2, 300}, Case{"ccZL", 2, 0.01, 5, 100},
          Case{"ddZL", 4, 0.0001, 5, 10000}, Case{"eeZL", 0, 1, 0, 0}, Case{"ffZL", 0, 1, 0, 0}}) {
        InstrumentRecord r;
        EXPECT_TRUE(CFuturesInstrumentInfo::GetInstrumentInfo(c.code, r));
        EXPECT_EQ(r.decimals, c.decimals) << c.code;
        EXPECT_DOUBLE_EQ(r.smallestUnit, c.smallestUnit) << c.code;
        EXPECT_EQ(r.minChangeUnits, c.units) << c.code;
        EXPECT_DOUBLE_EQ(r.tickValue, c.tickValue) << c.code;
    }
    // Without a tick value margin and commissions come out 0: said once for each contract.
    EXPECT_THAT(LogLines("CFuturesInstrumentInfo::GetInstrumentInfo"),
                ElementsAre(HasSubstr("eeZL 最小变动价位"), HasSubstr("ffZL 最小变动价位")));
    EXPECT_DOUBLE_EQ(CFuturesInstrumentInfo::CalMargin("ffZL", 1, 4000), 0);
    InstrumentRecord a;
    CFuturesInstrumentInfo::GetInstrumentInfo("aaZL", a);
    // Times given without seconds get ":00" added. The start can be later than the end, as a
    // session may run past midnight.
    EXPECT_EQ(a.sessionStart, "21:00:00");
    EXPECT_EQ(a.sessionEnd, "15:00:00");
    EXPECT_DOUBLE_EQ(CFuturesInstrumentInfo::TicksToPrice("aaZL", 3), 3.0);
}

TEST_F(RefdataTest, ContractRecordsAndQueries) {
    EXPECT_EQ(CFuturesInstrumentInfo::GetExchangeCode("rb2405"), "CFFEX"); // before the table is built
    LoadReferenceData();

    InstrumentRecord listed;
    EXPECT_TRUE(CFuturesInstrumentInfo::GetInstrumentInfo("rb2405", listed));
    EXPECT_FALSE(listed.fromMainAlias);
    EXPECT_EQ(listed.productName, "螺纹钢");
    EXPECT_EQ(listed.listingStart, "20230516");
    EXPECT_EQ(listed.listingEnd, "20240515");
    EXPECT_DOUBLE_EQ(listed.marginRatio, 0.1);

    // An unlisted contract of a product with a main alias takes the alias's record.
    InstrumentRecord unlisted;
    // The first query answers false although it fills the record. The record is then kept, so the
    // same query answers true afterwards, and IsFilledFromMainAlias still tells it from a listed
    // contract.
    EXPECT_FALSE(CFuturesInstrumentInfo::GetInstrumentInfo("rb2409", unlisted));
    EXPECT_EQ(unlisted.code, "rb2409");
    EXPECT_EQ(unlisted.displayName, "RB2409");
    EXPECT_TRUE(unlisted.fromMainAlias);
    EXPECT_TRUE(CFuturesInstrumentInfo::GetInstrumentInfo("rb2409", unlisted));
    EXPECT_TRUE(CFuturesInstrumentInfo::IsFilledFromMainAlias("rb2409"));

    // For zz2405, whose product is not in the table, the answer is true and the caller's record is
    // left alone, so true does not prove that the record was filled.
    InstrumentRecord untouched;
    untouched.code = "kept";
    EXPECT_TRUE(CFuturesInstrumentInfo::GetInstrumentInfo("zz2405", untouched));
    EXPECT_EQ(untouched.code, "kept");

    EXPECT_EQ(CFuturesInstrumentInfo::DaysToLastDate("rb2405"), 34);
    // INT32_MAX stands for no known last date, so a check for few days left does not fire on an
    // unknown contract.
    EXPECT_EQ(CFuturesInstrumentInfo::DaysToLastDate("zz2405"), INT32_MAX);
    EXPECT_TRUE(CFuturesInstrumentInfo::IsShfeContract("rb2405"));
    EXPECT_FALSE(CFuturesInstrumentInfo::IsShfeContract("sc2406"));
    EXPECT_EQ(CFuturesInstrumentInfo::GetExchangeCode("sc2406"), "INE");
    // Once the table is built an unknown contract gives an empty string, not the CFFEX answered at
    // the top.
    EXPECT_EQ(CFuturesInstrumentInfo::GetExchangeCode("zz2405"), "");
    EXPECT_EQ(CFuturesInstrumentInfo::GetContractExchangeCode("m2409"), "DCE");
    EXPECT_EQ(CFuturesInstrumentInfo::GetContractExchangeCode("m2401"), "DCE");

    struct Night {
        const char* code;
        const char* now;
        bool night;
    };
    // At 22:00 the answer depends on the contract: true for rb2405, false for IF2404. At 03:00 it
    // is true for both, and by 05:00 the night part of rb2405 is over.
    for (const Night& n :
         {Night{"rb2405", "20240410220000", true}, Night{"rb2405", "20240410030000", true},
          Night{"rb2405", "20240410100000", false}, Night{"rb2405", "20240410050000", false},
          Night{"IF2404", "20240410030000", true}, Night{"IF2404", "20240410220000", false}}) {
        SetNow(n.now);
        EXPECT_EQ(CFuturesInstrumentInfo::IsNightPartNow(n.code), n.night) << n.code << " " << n.now;
    }
}

} // namespace
} // namespace refdata_test
