/*
 * Feeds made-up ticks, bars and history batches to KLine series and compares the bars that come
 * out, mostly as one text per bar so that a mismatch shows time, prices and volume together. Ticks
 * carry a running total of volume, so a live bar sums the differences between ticks, while bars
 * handed in as bars bring their own volume. Live bars run oldest first and history newest first;
 * the later tests merge the two into a data source and then keep such a record up to date. The
 * fixture reinstalls the trading-time rules and empties the log before a test, and the
 * session-edge and log expectations rely on that.
 */
#include "marketstore/kline.h"

#include <gmock/gmock.h>

#include "kline_fixture.h"

namespace kline_test {
namespace {

using testing::ElementsAre;

// One tick of a test table. The time is a local YYYYMMDDhhmmss and the volume is the total so far,
// not the amount of this tick: totals of 10 and then 12 put 2 into the bar.
struct Tick {
    const char* time;
    double last;
    double volume;
};

// A bar as "time open close high low volume".
std::string Describe(const BarRecord& bar) {
    const double time = bar.time;
    char text[160];
    // %g prints 100.0 as "100", which keeps the expected texts short. It also rounds to six
    // significant digits, so test values need to stay small enough for a difference to show.
    std::snprintf(text, sizeof text, "%s %g %g %g %g %g", Text(static_cast<std::int64_t>(time)).c_str(),
                  static_cast<double>(bar.open), static_cast<double>(bar.close),
                  static_cast<double>(bar.high), static_cast<double>(bar.low),
                  static_cast<double>(bar.volume));
    return text;
}

std::vector<std::string> Describe(const std::vector<BarRecord>& bars) {
    std::vector<std::string> texts;
    for (const BarRecord& bar : bars)
        texts.push_back(Describe(bar));
    return texts;
}

// Starts from TickBar with the close as its price, so the quotes follow the close (ask one above,
// bid one below); open, high and low are then overwritten and the close stays.
BarRecord Bar(const std::string& code, const std::string& compact, double open, double close, double high,
              double low, double volume) {
    BarRecord bar = TickBar(code, compact, close, volume);
    bar.open = open;
    bar.high = high;
    bar.low = low;
    return bar;
}

class KlineSeriesTest : public KlineTest {
protected:
    // Gives the ticks the series' own code, so none is turned away for its code, and returns all
    // live bars the series holds, including those of earlier calls.
    static std::vector<std::string> Feed(KLine& series, const std::vector<Tick>& ticks) {
        for (const Tick& t : ticks)
            series.OnTick(TickBar(series.Code(), t.time, t.last, t.volume));
        return Describe(series.LiveBars());
    }
};

// The first tick of a series only sets the volume to count from, hence the bars with volume 0. A
// dropped tick still moves that count: in the first case the 10:20 tick raises the total to 15, so
// the 10:30 bar gets 16 - 15 = 1 and not 16 - 12 = 4.
TEST_F(KlineSeriesTest, LiveBarsAroundSessionEdges) {
    struct Case {
        const char* name;
        const char* code;
        // In seconds: 60 is a minute, 3600 an hour and 86400 a trading day.
        std::int32_t period;
        std::vector<Tick> ticks;
        std::vector<std::string> bars;
    };
    const std::vector<Case> cases = {
        {"the 10:15 break: the closing second joins 10:14, a break tick is dropped",
         "rb2405",
         60,
         {{"20240409101410", 100, 10},
          {"20240409101500", 101, 12},
          {"20240409102000", 105, 15},
          {"20240409103005", 102, 16}},
         {"20240409101400 100 101 101 100 2", "20240409103000 102 102 102 102 1"}},
        {"a lone tick at a night-session end of the table updates the bar before it",
         "rb2405",
         60,
         {{"20240408225830", 100, 10}, {"20240408230000", 103, 13}, {"20240409090010", 104, 14}},
         {"20240408225800 100 103 103 100 3", "20240409090000 104 104 104 104 1"}},
        {"the same for the 01:00 end before May 2016",
         "rb1510",
         60,
         {{"20150505005830", 100, 10}, {"20150505010000", 99, 13}},
         {"20150505005800 100 99 100 99 3"}},
        {"a lone closing tick of the day opens the day's last bar",
         "rb2405",
         60,
         {{"20240409145810", 100, 10}, {"20240409150000", 101, 11}},
         {"20240409145800 100 100 100 100 0", "20240409145900 101 101 101 101 1"}},
        {"midnight inside the night session",
         "au2406",
         60,
         {{"20240409235950", 500, 1}, {"20240410000010", 501, 2}, {"20240410000050", 499, 4}},
         {"20240409235900 500 500 500 500 0", "20240410000000 501 499 501 499 3"}},
        {"the weekend: Friday's close, Friday night (Monday's day), Monday morning",
         "rb2405",
         60,
         {{"20240412145930", 100, 10},
          {"20240412210030", 101, 11},
          {"20240413100000", 109, 12},
          {"20240415090030", 102, 13}},
         {"20240412145900 100 100 100 100 0", "20240412210000 101 101 101 101 1",
          "20240415090000 102 102 102 102 1"}},
        {"a daily series takes Friday night into Monday's bar",
         "rb2405",
         86400,
         {{"20240412100000", 100, 10}, {"20240412213000", 101, 11}, {"20240415093000", 99, 13}},
         {"20240412000000 100 100 100 100 0", "20240415000000 101 99 101 99 3"}},
        {"an hour bar takes the ticks of the break it runs over",
         "rb2405",
         3600,
         {{"20240409100500", 100, 10},
          {"20240409102000", 103, 11},
          {"20240409104500", 98, 12},
          {"20240409110000", 99, 14}},
         {"20240409100000 100 98 103 98 2", "20240409110000 99 99 99 99 2"}},
    };
    for (const Case& c : cases) {
        // A new series for each case, so no bar, layout or volume total carries over from the case
        // before.
        KLine series(c.code, c.period, kPriceLast, 0);
        EXPECT_EQ(Feed(series, c.ticks), c.bars) << c.name;
    }
}

// The same four ticks under different price kinds. With market 0 the 09:00:10 tick is skipped
// because its total is still 100, so the high is 11 and not 12. The falling total at 09:00:20 adds
// no volume but still moves the price to 9, which leaves the volume at 130 - 100 = 30.
TEST_F(KlineSeriesTest, PriceKindsAndVolumeChanges) {
    // Unchanged total volume at 09:00:10, a falling one (a new day's count) at 09:00:20.
    const std::vector<Tick> ticks = {{"20240409090005", 10, 100},
                                     {"20240409090010", 12, 100},
                                     {"20240409090015", 11, 130},
                                     {"20240409090020", 9, 90}};
    struct Case {
        std::int32_t kind;
        std::int32_t market;
        const char* bar;
    };
    // Ask and bid rows are the last-price row shifted by one, since TickBar quotes one above and
    // one below. Kind 7 leaves the prices at 0 but still counts the volume.
    const Case cases[] = {
        {kPriceLast, 0, "20240409090000 10 9 11 9 30"},
        {kPriceLast, 1, "20240409090000 10 9 12 9 30"}, // the unchanged volume still moves the bar
        {kPriceVolumeChange, 0, "20240409090000 0 0 30 0 30"},
        {kPriceAsk, 0, "20240409090000 11 10 12 10 30"},
        {kPriceBid, 0, "20240409090000 9 8 10 8 30"},
        {kPriceAskVolume, 0, "20240409090000 5 5 5 5 30"},
        {kPriceBidVolume, 0, "20240409090000 7 7 7 7 30"},
        {7, 0, "20240409090000 0 0 0 0 30"},
    };
    for (const Case& c : cases) {
        KLine series("rb2405", 60, c.kind, c.market);
        EXPECT_THAT(Feed(series, ticks), ElementsAre(c.bar)) << "kind " << c.kind << " market " << c.market;
    }
    // Quotes and interest follow the last tick; ticks of another code or without time do nothing.
    KLine series("rb2405", 60, kPriceLast, 0);
    Feed(series, ticks);
    series.OnTick(TickBar("rb2410", "20240409090025", 50, 200));
    // Where local time is eight hours ahead of UTC this is second 0 of the epoch, which stands for
    // a tick without a time.
    series.OnTick(TickBar("rb2405", "19700101080000", 50, 200));
    ASSERT_EQ(series.LiveBars().size(), 1u);
    const BarRecord bar = series.LiveBars().front();
    const double ask = bar.askPrice, bid = bar.bidPrice, interest = bar.openInterest;
    // 9 + 1 from the 09:00:20 tick. Had either of the two refused ticks been taken, the ask would
    // be 51.
    EXPECT_EQ(ask, 10);
    EXPECT_EQ(bid, 8);
    EXPECT_EQ(interest, 1000);
}

TEST_F(KlineSeriesTest, ATickForABarTheSeriesHasAfterANewLayoutUpdatesThatBar) {
    KLine series("rb2405", 60, kPriceLast, 0);
    Feed(series, {{"20240409090005", 100, 10}});
    // After this call the series no longer knows which bar it was filling, though it keeps the
    // bars and the last volume total: the next tick still adds 12 - 10 = 2.
    series.reset_code_time(); // as the store's step back does
    Feed(series, {{"20240409090030", 105, 12}});
    EXPECT_THAT(Describe(series.LiveBars()), ElementsAre("20240409090000 100 105 105 100 2"));
    // The attempt to insert a bar time that is already there is logged once, and the tick goes
    // into the existing bar instead of making a second one for 09:00.
    EXPECT_THAT(LogLines("KLine::insert_k_bar"), ElementsAre("插入K线时间重复了!!!"));
}

// Unlike ticks, incoming bars have their volumes added as they are: five minutes of 10 make 50.
// The open comes from the first minute, the close from the last, and high and low are the
// extremes, so minutes 0 to 4 give 100, 105, 109 and 91.
TEST_F(KlineSeriesTest, BarsOfOnePeriodBuildBarsOfAnother) {
    KLine fiveMinutes("rb2405", 300, kPriceLast, 0);
    for (int i = 0; i < 10; ++i)
        fiveMinutes.OnBar(
            Bar("rb2405", Text(At("20240409090000") + i * 60), 100 + i, 101 + i, 105 + i, 95 - i, 10));
    // Joins the 09:05 bar, whose volume becomes 5 * 10 + 5 = 55 and whose close, high and low
    // become 2, 300 and 1.
    fiveMinutes.OnBar(Bar("rb2405", "20240409090900", 1, 2, 300, 1, 5)); // the same minute again joins it
    EXPECT_THAT(Describe(fiveMinutes.LiveBars()),
                ElementsAre("20240409090000 100 105 109 91 50", "20240409090500 105 2 300 1 55"));

    // Hour bars from minutes before and after the 10:15 break.
    KLine hours("rb2405", 3600, kPriceLast, 0);
    for (const char* minute : {"20240409100000", "20240409101400", "20240409103000", "20240409105900"})
        hours.OnBar(Bar("rb2405", minute, 100, 101, 102, 99, 1));
    hours.OnBar(Bar("rb2405", "20240409110000", 100, 101, 102, 99, 1));
    EXPECT_THAT(BarTimes(hours.LiveBars()), ElementsAre("20240409100000", "20240409110000"));

    // Minutes of Friday's close, Friday night and Monday's morning: each trading day is laid out
    // in turn, and the close joins the day's last bar.
    KLine across("rb2405", 300, kPriceLast, 0);
    for (const char* minute : {"20240412145800", "20240412145900", "20240412150000", "20240412210000",
                               "20240412210100", "20240415090000"})
        across.OnBar(Bar("rb2405", minute, 100, 101, 102, 99, 1));
    EXPECT_THAT(Describe(across.LiveBars()),
                ElementsAre("20240412145500 100 101 102 99 3", "20240412210000 100 101 102 99 2",
                            "20240415090000 100 101 102 99 1"));
    // Four minutes of volume 1 from both sides of the break; the 11:00 minute opened the next bar.
    const double volume = hours.LiveBars().front().volume;
    EXPECT_EQ(volume, 4);
}

TEST_F(KlineSeriesTest, HistoryBatchesGoFurtherBackInTime) {
    // Builds n one-minute bars, oldest first, starting `first` minutes after 09:00. The series
    // turns a batch around when it stores it.
    auto batch = [](int first, int n) {
        std::vector<BarRecord> bars;
        for (int i = first; i < first + n; ++i)
            bars.push_back(Bar("rb2405", Text(At("20240409090000") + i * 60), 1, 1, 1, 1, 1));
        return bars;
    };
    // History as minutes after 09:00, in the order held, which is newest first.
    auto minutes = [](const KLine& series) {
        std::vector<int> m;
        for (const BarRecord& bar : series.HistoryBars())
            m.push_back(static_cast<int>(
                (static_cast<double>(bar.time) - static_cast<double>(At("20240409090000"))) / 60));
        return m;
    };
    KLine series("rb2405", 60, kPriceLast, 0);
    auto b = batch(10, 3);
    // A later batch must end before the oldest bar held. With 10 to 12 held, 11 to 13 is refused
    // as a whole and 5 to 7 is taken; a count of 0 changes nothing.
    series.AddHisData(b.data(), 3);
    b = batch(11, 3); // overlaps: refused
    series.AddHisData(b.data(), 3);
    b = batch(5, 3);
    series.AddHisData(b.data(), 3);
    series.AddHisData(b.data(), 0);
    EXPECT_THAT(minutes(series), ElementsAre(12, 11, 10, 7, 6, 5));
    b = batch(4, 3); // ends after the oldest bar held: only the lenient intake takes it
    series.AddHisData(b.data(), 3);
    EXPECT_EQ(series.HistoryBars().size(), 6u);
    // Needs only a start before the oldest bar: 4 is before 5, so the whole batch goes in. Bars
    // already held are not filtered out, which is why 6 and 5 appear twice and the times no longer
    // fall steadily.
    series.AddHisDataFix(b.data(), 3);
    EXPECT_THAT(minutes(series), ElementsAre(12, 11, 10, 7, 6, 5, 6, 5, 4));
    b = batch(4, 1); // does not start before the oldest: refused
    series.AddHisDataFix(b.data(), 1);
    EXPECT_EQ(series.HistoryBars().size(), 9u);
    series.Reset();
    EXPECT_TRUE(series.HistoryBars().empty());
    // Reset gives the memory back as well; clearing the vector alone would leave its capacity.
    EXPECT_EQ(series.HistoryBars().capacity(), 0u);
}

// Where history and live bars overlap, the live ones decide: history at or after the first live
// bar is cut off, apart from what a shared bar takes from it. In the last case history 09:01
// vanishes although no live bar has that time.
TEST_F(KlineSeriesTest, MergingHistoryAndLiveBarsIntoADataSource) {
    struct Case {
        const char* name;
        std::vector<const char*> history; // oldest first, hhmm of 2024-04-09
        std::vector<const char*> live;
        std::vector<const char*> merged;
        // How many leading bars of the merged list count as history; the live part begins at this
        // index. With no live bars one history bar is given up to it, so three bars give 2.
        std::int32_t historyCount;
    };
    const std::vector<Case> cases = {
        {"no history", {}, {"0900", "0901"}, {"0900", "0901"}, 0},
        {"no live bars: the newest history bar goes live",
         {"0857", "0858", "0859"},
         {},
         {"0857", "0858", "0859"},
         2},
        {"history before the live bars", {"0857", "0858"}, {"0900"}, {"0857", "0858", "0900"}, 2},
        {"one shared bar", {"0858", "0859"}, {"0859", "0900"}, {"0858", "0859", "0900"}, 1},
        {"history reaching past the first live bar",
         {"0858", "0859", "0900", "0901"},
         {"0900", "0902"},
         {"0858", "0859", "0900", "0902"},
         2},
    };
    auto at = [](const char* hhmm) { return std::string("20240409") + hhmm + "00"; };
    for (const Case& c : cases) {
        KLineHolder holder;
        holder.series = std::make_unique<KLine>("rb2405", 60, kPriceLast, 0);
        std::vector<BarRecord> history;
        for (const char* t : c.history)
            history.push_back(Bar("rb2405", at(t), 10, 11, 15, 5, 100));
        if (!history.empty())
            holder.series->AddHisData(history.data(), static_cast<std::int32_t>(history.size()));
        // Written straight into the live list, so neither the session rules nor volume differences
        // shape these bars.
        for (const char* t : c.live)
            holder.series->LiveBarsForUpdate().push_back(Bar("rb2405", at(t), 20, 21, 22, 8, 7));
        marketstore::KlineDataSource record;
        holder.MergeToDataSource(record);
        std::vector<std::string> expected;
        for (const char* t : c.merged)
            expected.push_back(at(t));
        EXPECT_EQ(BarTimes(record.bars), expected) << c.name;
        EXPECT_EQ(record.historyCount, c.historyCount) << c.name;
    }
    // The shared bar: the history's open and extremes against the live close and volume.
    KLineHolder holder;
    holder.series = std::make_unique<KLine>("rb2405", 60, kPriceLast, 0);
    const BarRecord old = Bar("rb2405", "20240409085900", 10, 11, 15, 5, 100);
    holder.series->AddHisData(&old, 1);
    holder.series->LiveBarsForUpdate().push_back(Bar("rb2405", "20240409085900", 20, 21, 22, 8, 7));
    marketstore::KlineDataSource record;
    holder.MergeToDataSource(record);
    // Open 10 from history and close 21 from the live bar, high max(15, 22) = 22, low min(5, 8) =
    // 5. The volume is the live 7, not the sum 107.
    EXPECT_THAT(Describe(record.bars), ElementsAre("20240409085900 10 21 22 5 7"));
}

// The series and its record are brought together in steps: the call reports what is missing in
// `out` and the caller stores it, as the test does by hand. Code and period must both match,
// otherwise the call returns false and adds nothing.
TEST_F(KlineSeriesTest, BoundRecordsGetTheBarsTheyLack) {
    KLine series("rb2405", 60, kPriceLast, 0);
    marketstore::KlineDataSource record;
    record.code = "rb2405";
    record.period = 60;
    std::vector<BarRecord> out;
    EXPECT_FALSE(Kline_UpdateBoundBars(series, record, out)); // no live bars yet
    Feed(series, {{"20240409090005", 100, 10}, {"20240409090105", 101, 11}, {"20240409090205", 102, 12}});

    marketstore::KlineDataSource other = record;
    other.period = 300;
    EXPECT_FALSE(Kline_UpdateBoundBars(series, other, out));
    other = record;
    other.code = "rb2410";
    EXPECT_FALSE(Kline_UpdateBoundBars(series, other, out));
    EXPECT_TRUE(out.empty());

    // An empty record takes every live bar.
    EXPECT_TRUE(Kline_UpdateBoundBars(series, record, out));
    // A flag rather than a count: it is 1 here for three bars and 1 again below for two, meaning
    // that `out` is to be appended.
    EXPECT_EQ(record.newBars, 1);
    record.bars = out;
    EXPECT_EQ(record.bars.size(), 3u);

    // The open bar moved on and two bars opened: the record's last bar is completed and the
    // two appended.
    Feed(series, {{"20240409090230", 105, 14}, {"20240409090305", 103, 15}, {"20240409090405", 104, 16}});
    out.clear();
    EXPECT_TRUE(Kline_UpdateBoundBars(series, record, out));
    EXPECT_EQ(record.newBars, 1);
    // Changed inside the record by the call itself, not through `out`. The volume is (12 - 11) +
    // (14 - 12) = 3.
    EXPECT_EQ(Describe(record.bars.back()), "20240409090200 102 105 105 102 3");
    EXPECT_THAT(BarTimes(out), ElementsAre("20240409090300", "20240409090400"));
    // The caller's half of the update; without it the next call would find the record still ending
    // at 09:02.
    record.bars.insert(record.bars.end(), out.begin(), out.end());

    // Up to date: only the open bar, which replaces the record's last.
    Feed(series, {{"20240409090435", 108, 17}});
    out.clear();
    EXPECT_TRUE(Kline_UpdateBoundBars(series, record, out));
    // 0 tells the caller to overwrite its last bar with the one in `out`; appending it would hold
    // 09:04 twice.
    EXPECT_EQ(record.newBars, 0);
    EXPECT_THAT(Describe(out), ElementsAre("20240409090400 104 108 108 104 2"));
}

} // namespace
} // namespace kline_test
