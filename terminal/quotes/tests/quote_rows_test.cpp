/*
 * Checks the data side of the quote list without a window: formatting a tick into cells, choosing
 * the codes of a named market page, writing and reading a page's contract entries, and keeping
 * rows current. In the row tests a `QuoteRowTable` is registered, rows are added from the
 * catalogue, `Quote_DispatchTick` passes ticks to the table, and `ReadTick` returns a row's latest
 * tick with its version. Registration is by address, so each of those tests unregisters its table
 * before it goes out of scope.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "foundation/json_text.h"
#include "marketstore/tick_store.h"
#include "quotes_fixture.h"
#include "terminal/quotes/market_pages.h"
#include "terminal/quotes/quote_cells.h"
#include "terminal/quotes/quote_rows.h"

using namespace Qt::StringLiterals;

namespace quotes_test {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

// Sets just the code and the decimals. The other texts stay empty unless a test fills them in.
QuoteListRow Row(const char* code, int decimals) {
    QuoteListRow row;
    row.EnCode = code;
    row.codeText = QString::fromLatin1(code);
    row.nDecimal = decimals;
    return row;
}

// Cell 0 is the arrow, 3 the last price, 9 the change and 10 the change in percent. The direction
// comes from the last price against the previous settlement, and a tie counts as up.
TEST(QuoteCellsTest, DirectionPicksArrowAndPriceColour) {
    const QuotationColours colours;
    struct Case {
        double last, pre;
        const char16_t* arrow;
        ui::ColorRef colour;
        const char* change;
        const char* percent;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The percentage divides by the previous settlement: -1 / 3500 is -0.0286 %, shown as -0.03%,
    // and 105 / 3500 is 3.00%. A zero settlement gives "--" instead of a division. NaN fails each
    // comparison, so it gets the down arrow but the neutral colour.
    const Case cases[] = {
        {0, 0, u"↑", colours.m_up, "0", "--"}, // before the first tick
        {3500, 3500, u"↑", colours.m_up, "0", "0.00%"},
        {3499, 3500, u"↓", colours.m_dowm, "-1", "-0.03%"},
        {3605, 3500, u"↑", colours.m_up, "105", "3.00%"},
        {nan, 3500, u"↓", colours.m_text2, "nan", "nan%"},
    };
    for (const Case& c : cases) {
        const QuoteCells cells =
            Quote_FormatRow(Row("rb2405", 0), PriceTick("rb2405", c.last, c.pre), colours);
        EXPECT_EQ(cells[0].text, QString::fromUtf16(c.arrow)) << c.last;
        EXPECT_EQ(cells[0].colour, c.colour) << c.last;
        EXPECT_EQ(cells[3].colour, c.colour) << c.last;
        EXPECT_EQ(cells[9].text.toStdString(), c.change) << c.last;
        EXPECT_EQ(cells[10].text.toStdString(), c.percent) << c.last;
        // These two cells keep their own colours whichever way the price went.
        EXPECT_EQ(cells[16].colour, colours.m_text2);
        EXPECT_EQ(cells[8].colour, colours.m_text1);
    }
}

TEST(QuoteCellsTest, NumbersDecimalsTimeAndLongTexts) {
    const QuotationColours colours;
    QuoteListRow row = Row("au2406", 2);
    row.ZnCode = "AU2406";
    row.priceUnit = QString::fromUtf16(u"一二三四五六七八九十一二三四五六七八九十一"); // 21 characters
    // With two decimals, 480.5 - 478.02 shows as 2.48 in cell 9.
    TickRecord tick = PriceTick("au2406", 480.5, 478.02);
    // Open interest is rounded, 1234.9 to 1235, while its change is cut: 1234.9 - 1200 is 34.9 and
    // shows as 34. The bid volume 12.6 is rounded to 13.
    tick.openInterest = 1234.9;
    tick.preOpenInterest = 1200;
    tick.bidVolume[0] = 12.6;
    tick.open = 479.1;
    // Differs from `open` on purpose: cell 15 must show 479.10, which proves that it reads `open`
    // and not this field.
    tick.openPrice = 1;
    tick.preClose = 478;
    TickRecord_SetText(tick.exchange, "SHFE");
    // This is 03:00 UTC, so the expected text holds for a clock eight hours ahead. The fraction of
    // a second is dropped.
    tick.time = 1712718000.75; // 2024-04-10 11:00:00 local
    const QuoteCells cells = Quote_FormatRow(row, tick, colours);
    EXPECT_EQ(cells[1].text, u"AU2406"_s);
    EXPECT_EQ(cells[3].text, u"480.50"_s);
    EXPECT_EQ(cells[4].text, u"13"_s);
    EXPECT_EQ(cells[9].text, u"2.48"_s);
    EXPECT_EQ(cells[11].text, u"1235"_s);
    EXPECT_EQ(cells[12].text, u"34"_s);
    EXPECT_EQ(cells[15].text, u"479.10"_s);
    EXPECT_EQ(cells[16].text, u"478.00"_s);
    // The unit of 21 characters is cut to its first 15.
    EXPECT_EQ(cells[17].text, QString::fromUtf16(u"一二三四五六七八九十一二三四五"));
    EXPECT_EQ(cells[20].text, u"SHFE"_s);
    EXPECT_EQ(cells[21].text, u"11:00:00"_s);
}

// ---- market pages on the catalogue ----

using MarketPagesTest = QuotesTest;

TEST_F(MarketPagesTest, PageNamesChooseMarketsAndCodes) {
    const HqExchangeGroupList groups = CFuturesInstrumentInfo::GetHqListData();
    const std::vector<std::string> mine = {"ru2409", "IF2405"};
    struct Case {
        const char* name;
        std::vector<std::string> codes;
    };
    // A plain market page lists each product's continuous contract, where it has one, before the
    // dated ones; T has none. Names with 主连 keep just the continuous contracts and names with 主力
    // just the main ones. A known page without contracts gives an empty list.
    const Case cases[] = {
        {"上期所",
         {"auZL", "au2406", "au2412", "cuZL", "cu2404", "cu2405", "rbZL", "rb2405", "rb2410", "ruZL",
          "ru2405", "ru2409", "ru2501"}},
        {"中金所", {"IFZL", "IF2404", "IF2405", "IF2406", "T2406", "T2409"}},
        {"大商主连", {"iZL", "mZL"}},
        {"大商主力", {"i2405", "m2405"}},
        {"全部主力",
         {"IF2405", "SR405", "i2405", "m2405", "HSI2404", "au2406", "cu2405", "rb2405", "ru2409"}},
        {"全部主连期货", {"IFZL", "SRZL", "iZL", "mZL", "HSIZL", "auZL", "cuZL", "rbZL", "ruZL"}},
        {"香港恒指HKEX", {"HSIZL", "HSI2404", "HSI2405"}},
        {"纽约NYMEX", {}},
        {"国际金属期货", {}},
        {"自选", mine},
    };
    for (const Case& c : cases) {
        const auto codes = MarketPage_Codes(c.name, groups, mine);
        ASSERT_TRUE(codes) << Fun_GbkToUtf8(c.name);
        EXPECT_EQ(*codes, c.codes) << Fun_GbkToUtf8(c.name);
    }
    // An unknown name gives no value at all, which callers can tell apart from the empty list of a
    // known page.
    EXPECT_FALSE(MarketPage_Codes("上海", groups, mine));
}

// A market key may differ from the title of its page, as with CME and 芝加哥CME. A key without a page
// gives an empty name.
TEST(MarketPageNameTest, AMarketKeyNamesThePageThatShowsIt) {
    const std::pair<const char*, const char*> cases[] = {
        {"上海商品", "上期所"}, {"中金所", "中金所"},     {"香港交易所", "香港恒指HKEX"},
        {"CME", "芝加哥CME"},   {"纽约ICE", "纽约NYBOT"}, {"香港期货交易所", ""}};
    for (const auto& [key, page] : cases)
        EXPECT_EQ(MarketPage_NameOfMarket(key), page) << Fun_GbkToUtf8(key);
}

TEST(QuotePageTest, EntriesRoundTripAndNoRowsWriteNothing) {
    // With no rows the array isn't created, so a page object passed in gains no empty member.
    Json::Value empty(Json::objectValue);
    QuotePage_Write({}, empty);
    EXPECT_FALSE(empty.isMember("arryContract"));

    Json::Value page(Json::objectValue);
    QuotePage_Write({{"rb2405", "RB2405", "螺纹钢", 0}, {"au2406", "AU2406", "黄金", 2}}, page);
    EXPECT_EQ(page["arryContract"][1]["nDecimal"].asInt(), 2);
    EXPECT_EQ(page["arryContract"][0]["varietyName"].asString(), "螺纹钢");
    // Goes through text and back, so the codes are read from what would really be stored, in the
    // order in which they were written.
    Json::Value back;
    ASSERT_TRUE(Json_Parse(Json_WriteCompact(page), back));
    EXPECT_THAT(QuotePage_Codes(back), ElementsAre("rb2405", "au2406"));
    Json::Value odd;
    // A numeric code, a missing code and an entry that isn't an object are each skipped without
    // losing the good entry after them. An object in place of the array, tried next, gives no
    // codes.
    ASSERT_TRUE(Json_Parse(R"({"arryContract":[{"EnCode":5},{"ZnCode":"x"},"rb",{"EnCode":"m2405"}]})", odd));
    EXPECT_THAT(QuotePage_Codes(odd), ElementsAre("m2405"));
    ASSERT_TRUE(Json_Parse(R"({"arryContract":{"EnCode":"rb2405"}})", odd));
    EXPECT_THAT(QuotePage_Codes(odd), IsEmpty());
}

// ---- rows ----

using QuoteRowsTest = QuotesTest;

TEST_F(QuoteRowsTest, RowsTakeCatalogueTextsSubscribeOnceAndFollowTicks) {
    const std::uintptr_t owner = 0x5150;
    QuoteRowTable table(owner);
    Quote_RegisterTable(&table);
    // A second add of the same code is refused, so codes stay unique. A code the catalogue doesn't
    // know still gets a row, with an empty name and 0 decimals.
    EXPECT_TRUE(table.AddRow("au2406"));
    EXPECT_FALSE(table.AddRow("au2406"));
    EXPECT_TRUE(table.AddRow("zz9999"));
    EXPECT_TRUE(table.AddRow("rb2405"));
    EXPECT_THAT(table.Codes(), ElementsAre("au2406", "zz9999", "rb2405"));

    const QuoteListRow& au = table.Row(0);
    EXPECT_EQ(au.ZnCode, "AU2406");
    EXPECT_EQ(au.varietyName, QString::fromUtf16(u"黄金"));
    EXPECT_EQ(au.nDecimal, 2);
    EXPECT_EQ(au.priceUnit, QString::fromUtf16(u"元/克"));
    EXPECT_FALSE(au.subscriptionKey.empty());
    const QuoteListRow& unknown = table.Row(1);
    EXPECT_EQ(unknown.ZnCode, "");
    EXPECT_EQ(unknown.nDecimal, 0);
    EXPECT_EQ(table.Row(2).delistingDate, u"20240515"_s); // the listing end of rb2405

    Quote_DispatchTick(PriceTick("rb2405", 3500, 3490));
    TickRecord chartOnly = PriceTick("au2406", 480, 478);
    // The table ignores a tick marked this way: au2406 still reads 0 with version 0 below.
    chartOnly.filterType = 1;
    Quote_DispatchTick(chartOnly);
    TickRecord tick;
    std::uint64_t version = 0;
    // The version counts the ticks a row has taken, so one dispatch gives 1. A row that has had no
    // tick can still be read and gives version 0; false is kept for an index past the end.
    ASSERT_TRUE(table.ReadTick(2, tick, version));
    EXPECT_EQ(double(tick.last), 3500);
    EXPECT_EQ(version, 1u);
    ASSERT_TRUE(table.ReadTick(0, tick, version));
    EXPECT_EQ(double(tick.last), 0);
    EXPECT_EQ(version, 0u);

    EXPECT_TRUE(table.RemoveRow("zz9999"));
    EXPECT_FALSE(table.RemoveRow("zz9999"));
    // Removal closes the gap: rb2405 moves from index 2 to 1, must go on receiving its ticks
    // there, and index 2 can no longer be read.
    EXPECT_THAT(table.Codes(), ElementsAre("au2406", "rb2405"));
    Quote_DispatchTick(PriceTick("rb2405", 3501, 3490));
    ASSERT_TRUE(table.ReadTick(1, tick, version));
    EXPECT_EQ(double(tick.last), 3501);
    EXPECT_FALSE(table.ReadTick(2, tick, version));
    Quote_UnregisterTable(&table);
}

// A continuous row shows its main contract's quote: from the main contract's own ticks (the
// latest-tick answers, a page listing both) and from the alias copies of the tick road.
TEST_F(QuoteRowsTest, AContinuousRowFollowsItsMainContract) {
    QuoteRowTable table(0x5151);
    Quote_RegisterTable(&table);
    ASSERT_TRUE(table.AddRow("ru2405"));
    ASSERT_TRUE(table.AddRow("ruZL"));
    ASSERT_TRUE(table.AddRow("ru2409"));
    // A continuous row carries the code of its main contract; for a dated contract the field is
    // empty.
    EXPECT_EQ(table.Row(1).mainCode, "ru2409");
    EXPECT_EQ(table.Row(2).mainCode, "");
    const auto lastOf = [&](int index) {
        TickRecord tick;
        std::uint64_t version = 0;
        table.ReadTick(index, tick, version);
        return double(tick.last);
    };
    // One tick of ru2409 updates its own row and the continuous row, while ru2405 stays at 0
    // although it belongs to the same product.
    Quote_DispatchTick(PriceTick("ru2409", 14060, 14100));
    EXPECT_EQ(lastOf(0), 0) << "another contract of the product";
    EXPECT_EQ(lastOf(1), 14060);
    EXPECT_EQ(lastOf(2), 14060);
    // The link runs one way: a tick under the alias moves ruZL to 14065 and leaves ru2409 at
    // 14060.
    Quote_DispatchTick(PriceTick("ruZL", 14065, 14100));
    EXPECT_EQ(lastOf(1), 14065);
    EXPECT_EQ(lastOf(2), 14060);
    // A row removed before it leaves the continuous row following from its new place.
    ASSERT_TRUE(table.RemoveRow("ru2405"));
    Quote_DispatchTick(PriceTick("ru2409", 14070, 14100));
    EXPECT_EQ(lastOf(0), 14070);
    EXPECT_EQ(lastOf(1), 14070);
    Quote_UnregisterTable(&table);
}

} // namespace
} // namespace quotes_test
