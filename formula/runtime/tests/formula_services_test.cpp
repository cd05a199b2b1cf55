// Inner fills, the trading-time gate, the daily close-out, the formula log and the time helpers.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "formula/runtime/tests/probe_formula.h"
#include "platform/process.h"
#include "platform/program_dir.h"

namespace {

// 2017-01-01 00:00:00 in the market's time zone (the tests run in Asia/Shanghai).
constexpr double kDay = 1483200000;
// Gives epoch seconds on the test day as a double, the form bar and quote times take. At(10, 0) is
// 1483200000 + 36000 = 1483236000.
constexpr double At(int hour, int minute, int second = 0) {
    return kDay + hour * 3600 + minute * 60 + second;
}
// Gives seconds since midnight, the form the trade settings' windows take. Clock(14, 50) is 53400,
// so a time from At must be reduced to its local time of day before the two can be compared.
constexpr std::int64_t Clock(int hour, int minute, int second = 0) {
    return hour * 3600 + minute * 60 + second;
}

// A probe with one bar of range 95-105 closing at 100.
struct FillHost {
    // AddBar makes a flat bar and runs a pass with no step set, so the range is widened only
    // afterwards. The quote's prices are left alone here; a test that wants a live quote calls
    // Quote.
    FillHost() {
        host.AddBar(100, At(10, 0));
        host.main().bars.back().high = 105;
        host.main().bars.back().low = 95;
        host.main().latest.time = At(10, 0);
        // Tick value times margin ratio is 1, so the margin of a fill is simply price times lots:
        // 2 lots at 100 come to 200.
        host.main().instrument.tickValue = 10;
        host.main().instrument.marginRatio = 0.1;
    }
    // Changes the quote without running a pass. Orders sent afterwards are bounded by these prices
    // instead of by the bar's range.
    void Quote(double last, double bid, double ask) {
        host.main().latest.close = last;
        host.main().latest.bidPrice = bid;
        host.main().latest.askPrice = ask;
    }
    ProbeHost host;
    // Bound to the formula that host owns, so host has to stay declared before it: members are
    // initialised in the order of declaration.
    ProbeFormula& f = host.formula();
};

// One order and what it should book. Type 4 closes lots of the long side and type 2 buys back lots
// of the short side. A bookedQuantity of 0 means that no fill is recorded, and bookedPrice is then
// not looked at.
struct FillCase {
    std::string name;
    int type;
    int quantity;
    double price;
    bool liveQuote; // last 100, bid 99.8, ask 100.2; otherwise no quote
    int longPosition;
    int shortPosition;
    int bookedQuantity;
    double bookedPrice;
};

// Test names carry the case name; the records print as that name too.
void PrintTo(const FillCase& c, std::ostream* out) {
    *out << c.name;
}

class InnerFillTest : public ::testing::TestWithParam<FillCase> {};

// Sends one order straight to InnerSendOrder, outside a pass, and checks its return value, the
// recorded fill and the funds against each other.
TEST_P(InnerFillTest, ClampsPriceAndQuantity) {
    const FillCase& c = GetParam();
    FillHost fill;
    if (c.liveQuote) fill.Quote(100, 99.8, 100.2);
    fill.f.m_logicPositionLongCount = c.longPosition;
    fill.f.m_logicPositionShortCount = c.shortPosition;
    // Known funds make the margin sum checkable. A long lot closed at 105 adds 105 x 1 x 10 x 0.1
    // = 105, which leaves 1105.
    fill.f.m_initialFunds = fill.f.m_availableFunds = 1000;

    EXPECT_EQ(fill.f.InnerSendOrder(c.type, c.quantity, c.price), c.bookedQuantity);
    // An order that books nothing must leave no trace: no fill record and the same funds. There is
    // no first fill to inspect, so the case ends here.
    if (c.bookedQuantity == 0) {
        EXPECT_TRUE(fill.f.m_fills.empty());
        EXPECT_EQ(fill.f.m_availableFunds, 1000);
        return;
    }
    ASSERT_EQ(fill.f.m_fills.size(), 1u);
    const FormulaFill& booked = fill.f.m_fills[0];
    EXPECT_EQ(booked.code, "rb1705");
    EXPECT_EQ(booked.type, c.type);
    EXPECT_DOUBLE_EQ(booked.price, c.bookedPrice);
    EXPECT_EQ(booked.quantity, c.bookedQuantity);
    EXPECT_EQ(booked.time, At(10, 0));
    // Funds grow by the booked quantity's margin: price x lots x tick value x margin ratio.
    EXPECT_DOUBLE_EQ(fill.f.m_availableFunds, 1000 + c.bookedPrice * c.bookedQuantity * 10 * 0.1);
    // The caller reduces the position itself.
    EXPECT_EQ(fill.f.m_logicPositionLongCount, c.longPosition);
}

// Without a quote the price is held within the bar, 95 to 105. With one, a buy-back is held
// between last and ask (99 becomes 100, 101 becomes 100.2) and a sale between bid and last (99
// becomes 99.8, 101 becomes 100). Lots are cut to those held on the side being closed: 5 against 2
// books 2, and 3 short lots do not help an order that closes longs.
INSTANTIATE_TEST_SUITE_P(
    Table, InnerFillTest,
    ::testing::Values(FillCase{"CloseLongAboveHighInHistory", 4, 1, 110, false, 1, 0, 1, 105},
                      FillCase{"CloseLongBelowLowInHistory", 4, 1, 90, false, 1, 0, 1, 95},
                      FillCase{"BuyBackBelowLastPrice", 2, 1, 99, true, 0, 1, 1, 100},
                      FillCase{"BuyBackAboveAsk", 2, 1, 101, true, 0, 1, 1, 100.2},
                      FillCase{"SellAboveLastPrice", 4, 1, 101, true, 1, 0, 1, 100},
                      FillCase{"SellBelowBid", 4, 1, 99, true, 1, 0, 1, 99.8},
                      FillCase{"MoreLotsThanHeld", 4, 5, 100, false, 2, 0, 2, 100},
                      FillCase{"NoPositionBooksNothing", 4, 1, 100, false, 0, 3, 0, 0},
                      FillCase{"NoLotsBooksNothing", 2, 0, 100, false, 0, 3, 0, 0}),
    [](const ::testing::TestParamInfo<FillCase>& info) { return info.param.name; });

// InnerSendOrder leaves the position count alone but does maintain the average price. It resets
// the average to 0 when the booked lots equal the whole side, as 5 lots cut to 2 do here, and
// keeps it otherwise.
TEST(InnerFillTest, AveragePriceFollowsTheClosedLots) {
    FillHost fill;
    fill.f.m_logicPositionLongCount = 2;
    fill.f.m_longAvgPrice = 98;
    EXPECT_EQ(fill.f.InnerSendOrder(4, 5, 100), 2);
    EXPECT_EQ(fill.f.m_longAvgPrice, 0); // the whole position closed

    fill.f.m_logicPositionShortCount = 3;
    fill.f.m_shortAvgPrice = 101;
    EXPECT_EQ(fill.f.InnerSendOrder(2, 1, 100), 1);
    EXPECT_EQ(fill.f.m_shortAvgPrice, 101); // a partial close keeps the average

    // The average is weighted by lots: (2 x 100 + 3 x 110) / 5 = 106. With no lots held before,
    // the new price alone counts, giving 50.
    EXPECT_EQ(FormulaBase::CalcAvgPrice(2, 3, 100, 110), 106);
    EXPECT_EQ(FormulaBase::CalcAvgPrice(0, 2, 0, 50), 50);
}

TEST(InnerFillTest, TradeSettingsOverrideLotsAndPrice) {
    FillHost fill;
    fill.f.m_logicPositionLongCount = 3;
    fill.f.m_logicPositionShortCount = 3;
    fill.f.m_tradeSettings.enabled = 1;
    fill.f.m_tradeSettings.nBuyNum = 1;
    fill.f.m_tradeSettings.dAddPrice = 0.5;
    EXPECT_EQ(fill.f.InnerSendOrder(4, 3, 100), 1);
    EXPECT_EQ(fill.f.InnerSendOrder(2, 3, 100), 1);
    ASSERT_EQ(fill.f.m_fills.size(), 2u);
    EXPECT_DOUBLE_EQ(fill.f.m_fills[0].price, 99.5); // selling gives the offset away
    EXPECT_DOUBLE_EQ(fill.f.m_fills[1].price, 100.5);

    // All 3 lots can still be closed, because the earlier order booked one without reducing
    // m_logicPositionLongCount.
    fill.f.m_tradeSettings.enabled = 0; // switched off, the settings do nothing
    EXPECT_EQ(fill.f.InnerSendOrder(4, 3, 100), 3);
}

struct WindowCase {
    std::string name;
    // A pointer to member, so that one test body can put the case's window into whichever field of
    // the settings the row names.
    TimeWindow FormulaTradeSettings::*window;
    std::uint8_t on;
    std::int64_t start;
    std::int64_t end;
    double fillTime;
    bool allowed;
};

// Test names carry the case name; the records print as that name too.
void PrintTo(const WindowCase& c, std::ostream* out) {
    *out << c.name;
}

class TradeTimeTest : public ::testing::TestWithParam<WindowCase> {};

// Checks the gate twice, by asking it directly and by sending an order that would otherwise book
// one lot. A closed gate makes InnerSendOrder return 0.
TEST_P(TradeTimeTest, GatesInnerFills) {
    const WindowCase& c = GetParam();
    FillHost fill;
    fill.f.m_logicPositionLongCount = 1;
    fill.f.m_tradeSettings.*c.window = TimeWindow{c.on, c.start, c.end};
    // The gate goes by the quote's time, not the bar's: the bar stays at 10:00 in each case while
    // this value moves the answer.
    fill.host.main().latest.time = c.fillTime;
    EXPECT_EQ(fill.f.IsTradeTimeAllowed(), c.allowed);
    EXPECT_EQ(fill.f.InnerSendOrder(4, 1, 100), c.allowed ? 1 : 0);
}

using S = FormulaTradeSettings;
// Both kinds of window include their end: 11:30:00 is still allowed and 10:15:00 still excluded,
// while 10:15:01 is free again. A start later than the end wraps past midnight, so 21:00 to 2:30
// holds 22:00 and 1:00 but not 3:00. An allowed window that is switched off restricts nothing.
INSTANTIATE_TEST_SUITE_P(
    Table, TradeTimeTest,
    ::testing::Values(
        WindowCase{"OutsideAllowedWindow", &S::allowed, 1, Clock(9, 0), Clock(11, 30), At(13, 0), false},
        WindowCase{"InsideAllowedWindow", &S::allowed, 1, Clock(9, 0), Clock(11, 30), At(11, 30), true},
        WindowCase{"AllowedWindowOff", &S::allowed, 0, Clock(9, 0), Clock(11, 30), At(13, 0), true},
        WindowCase{"AtExcludedWindowEnd", &S::excluded1, 1, Clock(10, 0), Clock(10, 15), At(10, 15), false},
        WindowCase{"AfterExcludedWindow", &S::excluded3, 1, Clock(10, 0), Clock(10, 15), At(10, 15, 1), true},
        // The close-out windows gate fills too, whatever non-zero value switches them on.
        WindowCase{"InsideCloseOutWindow", &S::closeOut, 2, Clock(14, 50), Clock(15, 0), At(14, 55), false},
        // A night session runs across midnight.
        WindowCase{"NightSessionAfterMidnight", &S::allowed, 1, Clock(21, 0), Clock(2, 30), At(1, 0), true},
        WindowCase{"NightSessionBeforeMidnight", &S::allowed, 1, Clock(21, 0), Clock(2, 30), At(22, 0), true},
        WindowCase{"OutsideNightSession", &S::allowed, 1, Clock(21, 0), Clock(2, 30), At(3, 0), false}),
    [](const ::testing::TestParamInfo<WindowCase>& info) { return info.param.name; });

// The formula log of this test program, and what was appended to it since construction.
class FormulaLogFile {
public:
    // Notes the log's present length, so construct this before the action under test. A log that
    // does not exist yet counts as length 0.
    FormulaLogFile() : path_(platform::ProgramDir() + "system/error/formula.txt") {
        std::filesystem::create_directories(platform::ProgramDir() + "system/error");
        std::error_code error;
        start_ = std::filesystem::exists(path_) ? std::filesystem::file_size(path_, error) : 0;
    }
    // Reopens the file on each call and reads from the noted length to the end, so a later call
    // returns the earlier text again plus whatever has been added. Binary mode keeps the \r\n
    // endings as written.
    std::string Appended() const {
        std::ifstream in(path_, std::ios::binary);
        in.seekg(static_cast<std::streamoff>(start_));
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

private:
    std::string path_;
    std::uintmax_t start_ = 0;
};

// Records what the runtime hands to the host's sound callback.
struct SoundRecorder {
    // Static, because the callback is handed just a flag and a name and has no way to reach a
    // recorder object. The list therefore outlives a test and has to be cleared before use.
    static inline std::vector<std::pair<int, std::string>> calls;
    static int Play(int flag, std::string name) {
        calls.emplace_back(flag, std::move(name));
        return 1;
    }
};

// No step is set on the probe, so the fills come from the runtime's own close-out during the pass.
// The callbacks and the context are declared before the host and so outlive it.
TEST(DailyCloseOutTest, ClosesBothSidesInsideTheWindowOnce) {
    FormulaLogFile log;
    FormulaHostCallbacks callbacks{nullptr, nullptr, &SoundRecorder::Play, nullptr};
    FormulaHostContext context;
    context.callbacks = &callbacks;
    SoundRecorder::calls.clear();
    ProbeHost host(&context);
    ProbeFormula& f = host.formula();
    f.m_runMode = REAL_DATA;
    // This window also shuts the gate for ordinary fills, as InsideCloseOutWindow expects above,
    // yet the close-out's own two orders are booked inside it.
    f.m_tradeSettings.closeOut = TimeWindow{1, Clock(14, 50), Clock(15, 0)};
    host.main().latest.time = At(14, 55);
    host.main().latest.close = 3017.25;
    host.main().latest.bidPrice = 3017;
    host.main().latest.askPrice = 3017.5;
    f.m_logicPositionLongCount = 3;
    f.m_logicPositionShortCount = 2;

    // The pass run by AddBar does the closing, so the settings, the quote and the positions must
    // be in place before it. Unlike a bare InnerSendOrder, the close-out also sets the position
    // counts to 0.
    host.AddBar(3017.25, At(14, 55));
    EXPECT_EQ(f.m_logicPositionLongCount, 0);
    EXPECT_EQ(f.m_logicPositionShortCount, 0);
    // The order of the records matters to the checks below: the long side is closed first, then
    // the short side.
    ASSERT_EQ(f.m_fills.size(), 2u);
    EXPECT_EQ(f.m_fills[0].type, 4);
    EXPECT_EQ(f.m_fills[0].quantity, 3);
    EXPECT_DOUBLE_EQ(f.m_fills[0].price, 3017); // the long side sells at the bid
    EXPECT_EQ(f.m_fills[1].type, 2);
    EXPECT_DOUBLE_EQ(f.m_fills[1].price, 3017.5); // the short side buys back at the ask
    ASSERT_FALSE(SoundRecorder::calls.empty());
    EXPECT_EQ(SoundRecorder::calls[0], (std::pair<int, std::string>(1, "")));

    host.main().latest.time = At(14, 56);
    host.AddBar(3017.25, At(14, 56));
    // Read after the second pass, so the text covers both. The close-out line has to show the
    // counts from before the closing, 3 and 2, and a repeat at 14:56 would show a count of 0.
    const std::string text = log.Appended();
    EXPECT_NE(text.find("策略内部 每日清仓  m_logicPositionLongCount=3,m_logicPositionShortCount=2   \r\n"),
              std::string::npos);
    EXPECT_EQ(text.find("策略内部 每日清仓  m_logicPositionLongCount=0"), std::string::npos)
        << "the later passes of the window do not close out again";
    EXPECT_NE(
        text.find("<FormulaBase::InnerSendOrder>:内部成功发单  count=3,price=3017.00  外部实际价格=3017.00 "
                  "方向=4 参数nBuyNum=0 参数dAddPrice=0.00\r\n"),
        std::string::npos);
}

// The close-out fires on the first pass at or after its time, once a day, for a time before the
// day session's end and for one in the night session (whose window runs to midnight).
TEST(DailyCloseOutTest, FiresOnceADayAtItsTimeBeforeOrAfterThreePm) {
    struct Pass {
        double quoteTime;
        bool closes;
    };
    struct Case {
        const char* name;
        TimeWindow window;
        std::vector<Pass> passes;
    };
    // Added to a time from At, this gives the same clock time a day later, since the zone's offset
    // does not change between these two days.
    constexpr double kNextDay = 86400;
    // The first two windows are clock times and come round again, so the next day's pass closes
    // once more; 14:54 on that day is still too early. The third holds full timestamps of a single
    // day, so the same clock time a day later does nothing. Its start is above 86400, which is how
    // the loop below knows to store it in endOfDay rather than closeOut.
    const Case cases[] = {
        {"afternoon",
         TimeWindow{1, Clock(14, 55), Clock(15, 0)},
         {{At(14, 50), false},
          {At(14, 55), true},
          {At(14, 58), false},
          {At(21, 0), false},
          {At(14, 54) + kNextDay, false},
          {At(14, 56) + kNextDay, true}}},
        {"night",
         TimeWindow{1, Clock(22, 55), Clock(23, 59, 59)},
         {{At(22, 50), false},
          {At(22, 55), true},
          {At(23, 30), false},
          {At(1, 0) + kNextDay, false},
          {At(9, 0) + kNextDay, false},
          {At(22, 56) + kNextDay, true}}},
        {"end of one day",
         TimeWindow{1, static_cast<std::int64_t>(At(22, 55)), static_cast<std::int64_t>(At(23, 59, 59))},
         {{At(22, 50), false}, {At(22, 57), true}, {At(23, 0), false}, {At(22, 57) + kNextDay, false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new host for each case, so that a close-out already done in one case cannot hold back
        // the next.
        ProbeHost host;
        ProbeFormula& f = host.formula();
        (c.window.start >= 86400 ? f.m_tradeSettings.endOfDay : f.m_tradeSettings.closeOut) = c.window;
        for (const Pass& pass : c.passes) {
            // The position is refilled before each pass. A count of 0 afterwards therefore means
            // that this very pass closed it, and 1 that it did not.
            f.m_logicPositionLongCount = 1;
            host.main().latest.time = pass.quoteTime;
            host.AddBar(100, pass.quoteTime);
            EXPECT_EQ(f.m_logicPositionLongCount, pass.closes ? 0 : 1) << static_cast<std::int64_t>(pass.quoteTime);
        }
    }
}

// A value of 2 switches closeOut on for the gate, but leaves endOfDay without effect. The window
// here is given in clock seconds, which endOfDay accepts as well as the full timestamps used in
// the test above.
TEST(DailyCloseOutTest, EndOfDayWindowActsOnlyOnTheValueOne) {
    ProbeHost host;
    ProbeFormula& f = host.formula();
    f.m_tradeSettings.endOfDay = TimeWindow{2, Clock(14, 50), Clock(15, 0)};
    host.main().latest.time = At(14, 55);
    f.m_logicPositionLongCount = 1;
    host.AddBar(100, At(14, 55));
    EXPECT_EQ(f.m_logicPositionLongCount, 1);
    f.m_tradeSettings.endOfDay.on = 1;
    // Only the bar's time moves on; the quote's time stays at 14:55, inside the window. The idle
    // pass before did not use up the day's close-out, so this one still closes the lot.
    host.AddBar(100, At(14, 56));
    EXPECT_EQ(f.m_logicPositionLongCount, 0); // history mode: booked against the bar's range
}

TEST(FormulaLogTest, LinesFollowTheSuiteLayout) {
    const std::string line = FormulaLog_Line("Probe::Run", "value=1\r\n");
    int thread = 0, year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, consumed = 0;
    // The %n stores how many characters were read and is not counted in the result, so seven
    // conversions are expected. It marks where the text after the time begins.
    ASSERT_EQ(std::sscanf(line.c_str(), "%d %4d-%2d-%2d %2d:%2d:%2d%n", &thread, &year, &month, &day, &hour,
                          &minute, &second, &consumed),
              7)
        << line;
    EXPECT_EQ(thread, platform::CurrentThreadId());
    EXPECT_EQ(line.substr(static_cast<std::size_t>(consumed)), " <Probe::Run>:value=1\r\n");
    EXPECT_EQ(line.substr(line.find(' ') + 1, 19).size(), 19u);
    // Five characters past the first space is the fifth character of the date, the dash after a
    // four-digit year.
    EXPECT_EQ(line[line.find(' ') + 5], '-');
    // The whole line, prefix included, is cut to 4999 characters, so a text of 6000 loses its end.
    EXPECT_EQ(FormulaLog_Line("T", std::string(6000, 'x')).size(), 4999u);
}

TEST(FormulaLogTest, WriteAppendsToTheProgramsFormulaLog) {
    // Created before the write, so the same probe line left in the log by an earlier run cannot
    // satisfy the search.
    FormulaLogFile log;
    ProbeHost host;
    host.formula().WriteFormulaLog("probe line 8125\r\n");
    EXPECT_NE(log.Appended().find("probe line 8125\r\n"), std::string::npos);
}

TEST(TimeTextTest, FormatsBarTimes) {
    const double t = At(13, 5, 9); // 1483247109
    // Indexed by format number. Formats 6 to 9 end in three more digits, which for this time are
    // the last three of 1483247109.
    const std::vector<std::string> expected = {"2017-01-01 13:05:09",
                                               "2017-01-01",
                                               "13:05:09",
                                               "20170101130509",
                                               "20170101",
                                               "130509",
                                               "2017-01-01 13:05:09.109",
                                               "13:05:09.109",
                                               "20170101130509109",
                                               "130509109"};
    // One span serves all the calls, so later formats run with what the earlier ones left in it.
    FormulaZoneSpan kept;
    for (int format = 0; format < 10; ++format)
        EXPECT_EQ(FormatBarTime(t, format, kept), expected[static_cast<std::size_t>(format)]) << format;
    // A format number outside 0 to 9 gives an empty text on either side of the range.
    EXPECT_EQ(FormatBarTime(t, 10, kept), "");
    EXPECT_EQ(FormatBarTime(t, -1, kept), "");
}

TEST(TimeTextTest, SplitsAsIfOneMoreSeparatorFollowed) {
    // The list starts with an entry of its own to show that SplitText appends and does not clear
    // what the caller already holds.
    const auto split = [](std::string_view text, std::string_view separator) {
        std::vector<std::string> pieces{"kept"};
        SplitText(text, separator, pieces);
        return pieces;
    };
    // The trailing separator yields a final empty piece, an empty text yields one empty piece, and
    // a longer separator is matched as a whole, so "4--6--9" gives three pieces.
    EXPECT_EQ(split("a:b:", ":"), (std::vector<std::string>{"kept", "a", "b", ""}));
    EXPECT_EQ(split("a::b", ":"), (std::vector<std::string>{"kept", "a", "", "b"}));
    EXPECT_EQ(split("", ":"), (std::vector<std::string>{"kept", ""}));
    EXPECT_EQ(split("4--6--9", "--"), (std::vector<std::string>{"kept", "4", "6", "9"}));
}

TEST(TimeTextTest, ReadsTheLastBarsClock) {
    ProbeHost host;
    // The quote's time is not set here, so the fields can come only from the bar.
    host.AddBar(1, At(21, 7, 33));
    FormulaZoneSpan kept;
    EXPECT_EQ(GetBarHour(host.main(), kept), 21);
    EXPECT_EQ(GetBarMinute(host.main(), kept), 7);
    EXPECT_EQ(GetBarSecond(host.main(), kept), 33);
}

// The fields read through a kept span are localtime_r's, in the market's zones and in zones
// whose offset changes (China's summers of 1986-1991, New York, Berlin, Lord Howe's half hour, a
// rule of the TZ text): on a walk forwards through the years around the changes, to the second
// around each change, and on jumps back and forth. Each zone starts with an empty span.
TEST(TimeTextTest, LocalFieldsReadAsTheLibraryGivesThemAcrossZoneChanges) {
    // Returns an empty text when the fields agree and otherwise the offending time, so results can
    // be appended to one list. The span is passed by reference because its carrying over from call
    // to call is what is being tested.
    const auto differs = [](std::int64_t t, FormulaZoneSpan& kept) -> std::string {
        const std::time_t tt = static_cast<std::time_t>(t);
        std::tm want{}, got{};
        localtime_r(&tt, &want);
        if (!FormulaTime_Local(static_cast<double>(t), got, kept)) return " no fields at " + std::to_string(t);
        const bool same = got.tm_year == want.tm_year && got.tm_mon == want.tm_mon && got.tm_mday == want.tm_mday &&
                          got.tm_hour == want.tm_hour && got.tm_min == want.tm_min && got.tm_sec == want.tm_sec &&
                          got.tm_wday == want.tm_wday && got.tm_yday == want.tm_yday &&
                          got.tm_isdst == want.tm_isdst && got.tm_gmtoff == want.tm_gmtoff &&
                          std::string(got.tm_zone ? got.tm_zone : "") == (want.tm_zone ? want.tm_zone : "");
        return same ? "" : " " + std::to_string(t);
    };
    const char* const before = std::getenv("TZ");
    // Copied into a string because the setenv calls below may invalidate the pointer getenv
    // returned.
    const std::optional<std::string> zoneBefore = before ? std::optional<std::string>(before) : std::nullopt;
    struct Zone {
        const char* name;
        bool changes; // within the walked years
    };
    for (const auto& [zone, changing] :
         {Zone{"Asia/Shanghai", true}, Zone{"Asia/Hong_Kong", false}, Zone{"ZEP-5", false},
          Zone{"America/New_York", true}, Zone{"Europe/Berlin", true}, Zone{"Australia/Lord_Howe", true},
          Zone{"EST5EDT,M3.2.0,M11.1.0", true}}) {
        // localtime_r need not look at TZ by itself, so tzset has to follow each change of the
        // variable. In this notation the sign is reversed: ZEP-5 lies five hours ahead of UTC.
        setenv("TZ", zone, 1);
        tzset();
        FormulaZoneSpan kept;
        std::string failures;
        int changes = 0;
        const auto offset = [](std::int64_t t) {
            const std::time_t tt = static_cast<std::time_t>(t);
            std::tm fields{};
            localtime_r(&tt, &fields);
            return fields.tm_gmtoff;
        };
        for (const auto& [from, to] : {std::pair<std::int64_t, std::int64_t>{473385600, 694224000}, // 1985-1992
                                       {1672531200, 1767225600}}) {                               // 2023-2025
            // Just under half an hour, so the sampled times slide by one second per step against
            // the half-hour marks instead of landing on the same ones.
            constexpr std::int64_t kStep = 1799;
            for (std::int64_t t = from; t < to && failures.size() < 200; t += kStep) {
                // A differing offset at the two ends means a change lies in between, and all the
                // seconds of the step are then compared. The check at t that follows also takes
                // the span back across the change. The limit of 200 is in characters of the
                // failure text, not in failures.
                if (offset(t) != offset(t + kStep)) {
                    ++changes;
                    for (std::int64_t s = t; s <= t + kStep && failures.size() < 200; ++s)
                        failures += differs(s, kept);
                }
                failures += differs(t, kept);
            }
        }
        // A fixed non-zero start makes the jumps the same on each run; the shifts and xors below
        // would turn 0 into 0 forever.
        std::uint64_t seed = 88172645463325252u;
        for (int i = 0; i < 20000 && failures.size() < 200; ++i) {
            seed ^= seed << 13, seed ^= seed >> 7, seed ^= seed << 17;
            // Times run from -2000000000 to 3999999999, roughly 1906 to 2096, so they include
            // negative values and values beyond 32 signed bits.
            failures += differs(static_cast<std::int64_t>(seed % 6'000'000'000u) - 2'000'000'000, kept);
        }
        EXPECT_EQ(failures, "") << zone;
        // Guards the walk itself: a zone marked as changing must really have shown a change, or
        // the second-by-second comparison would have been skipped unnoticed.
        EXPECT_EQ(changes > 0, changing) << zone << ": " << changes << " changes of offset met";
    }
    // Later tests in this process rely on the zone they started with. The loop uses EXPECT, which
    // does not leave the function, so a mismatch still reaches this point. An unset variable is
    // unset again rather than left empty.
    if (zoneBefore)
        setenv("TZ", zoneBefore->c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

// Offsets count back from the newest element, for the assignable NsLeft and BsLeft too: offset 0
// of {1, 2, 3} is the 3.
TEST(ScriptHelpersTest, SeriesReadsAndComparisons) {
    NumericSeries series{1, 2, 3};
    EXPECT_EQ(NsRight(series, 0), 3);
    EXPECT_EQ(Ns(series, 2), 1);
    EXPECT_TRUE(std::isnan(NsRight(series, 3)));
    NsLeft(series, 1) = 20;
    EXPECT_EQ(series, (NumericSeries{1, 20, 3}));
    NsLeft(series, 9) = 5; // a bar the series does not hold: nothing changes
    EXPECT_EQ(series, (NumericSeries{1, 20, 3}));
    EXPECT_TRUE(std::isnan(static_cast<double>(NsLeft(series, 9))));
    // Offset 2 is the oldest element, 1, and offset 0 the newest, so the value 1 is written over
    // the 3. The assignment has to copy the value rather than redirect the target.
    NsLeft(series, 0) = NsLeft(series, 2); // one target given another takes its value
    EXPECT_EQ(series, (NumericSeries{1, 20, 1}));
    BoolSeries flags{true, false};
    BsLeft(flags, 0) = true;
    EXPECT_TRUE(BsRight(flags, 0));
    BsLeft(flags, 4) = true;
    EXPECT_EQ(flags, (BoolSeries{true, true}));
    // Booleans have no NaN to signal a missing bar, so an offset outside the series reads as
    // false.
    EXPECT_FALSE(static_cast<bool>(BsLeft(flags, 4)));
    EXPECT_FALSE(Bs(flags, 5));

    // Values that differ by 0.000001 count as equal and thus not as greater, while a difference of
    // 0.1 counts. ERR_NUM is not less than or equal to 1, but is unequal to it.
    EXPECT_TRUE(Double_Compare(1.000001, 1, COMPARE_EQUAL));
    EXPECT_FALSE(Double_Compare(1.000001, 1, COMPARE_GREATER));
    EXPECT_TRUE(Double_Compare(1.1, 1, COMPARE_GREATER_EQUAL));
    EXPECT_TRUE(Double_Compare(0.9, 1, COMPARE_LESS));
    EXPECT_FALSE(Double_Compare(ERR_NUM, 1, COMPARE_LESS_EQUAL));
    EXPECT_TRUE(Double_Compare(ERR_NUM, 1, COMPARE_NOT_EQUAL));
    // Drops the fraction towards zero, so -2.7 gives -2, but a value a hair below a whole number
    // is taken as that number. ERR_NUM becomes 0.
    EXPECT_EQ(DoubleToInt(2.9999999), 3);
    EXPECT_EQ(DoubleToInt(2.7), 2);
    EXPECT_EQ(DoubleToInt(-2.7), -2);
    EXPECT_EQ(DoubleToInt(ERR_NUM), 0);
}

} // namespace

// A strategy's orders: without a quote (a history pass) a price beyond the bar fills at the
// bar's end; with a quote it stands.
TEST(StrategyOrderTest, WithoutAQuoteThePriceStaysWithinTheBar) {
    struct Case {
        const char* what;
        bool buy;
        double price;
        bool liveQuote;
        double booked;
    };
    // The bar's range is 95 to 105, so prices of 2 and -2 both book at 95 and 120 books at 105.
    // With a quote 120 is booked unchanged, unlike InnerSendOrder, which holds a closing price
    // within the quote as well.
    const Case cases[] = {
        {"buy at a quote of 0 plus ticks", true, 2, false, 95},   {"buy above the bar", true, 120, false, 105},
        {"buy inside the bar", true, 101, false, 101},          {"sell short at 0 minus ticks", false, -2, false, 95},
        {"buy with a quote", true, 120, true, 120},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FillHost fill;
        if (c.liveQuote) fill.Quote(100, 99.8, 100.2);
        if (c.buy)
            fill.f.Buy(1, c.price);
        else
            fill.f.SellShort(1, c.price);
        ASSERT_EQ(fill.f.m_fills.size(), 1u);
        EXPECT_DOUBLE_EQ(fill.f.m_fills[0].price, c.booked);
    }
}

// 对手价 in history: the quote's sides are the bar's close, so a buy at the ask plus two ticks
// and a sell at the bid minus two ticks fill apart, each within the bar (close 100, range 95-105,
// tick 0.5).
TEST(StrategyOrderTest, WithoutAQuoteTheQuoteSidesAreTheBarsClose) {
    struct Case {
        const char* what;
        bool buy;
        double ticks;
        double booked;
    };
    const Case cases[] = {
        {"buy at the ask plus 2 ticks", true, 2, 101},
        {"sell short at the bid minus 2 ticks", false, 2, 99},
        {"buy at the ask plus 20 ticks, beyond the bar", true, 20, 105},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FillHost fill;
        // The tick size must match the 0.5 used in the order prices below: 2 ticks make 101 and
        // 99, and 20 ticks make 110, which the bar's high cuts to 105.
        fill.host.main().instrument.minChange = 0.5;
        EXPECT_DOUBLE_EQ(fill.f.Q_AskPrice(0), 100);
        EXPECT_DOUBLE_EQ(fill.f.Q_BidPrice(0), 100);
        if (c.buy)
            fill.f.Buy(1, fill.f.Q_AskPrice(0) + c.ticks * 0.5);
        else
            fill.f.SellShort(1, fill.f.Q_BidPrice(0) - c.ticks * 0.5);
        ASSERT_EQ(fill.f.m_fills.size(), 1u);
        EXPECT_DOUBLE_EQ(fill.f.m_fills[0].price, c.booked);
    }
    // With a quote the sides are the quote's own.
    FillHost live;
    live.Quote(100, 99.8, 100.2);
    EXPECT_DOUBLE_EQ(live.f.Q_AskPrice(0), 100.2);
    EXPECT_DOUBLE_EQ(live.f.Q_BidPrice(0), 99.8);
}
