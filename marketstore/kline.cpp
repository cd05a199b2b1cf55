/*
 * Builds the bars of one contract and period from ticks or from bars, holds the history beside
 * them and joins the two into one record. A record enters through OnTick or OnBar, passes
 * make_code_time, which lays out bar intervals when the cached layout does not reach its time, and
 * ends in an update step that opens a bar or joins the last one; m_tBarEnd decides which. Live
 * bars run oldest first and history newest first, so the merging code reads history backwards.
 * KLineHolder merges once, and Kline_UpdateBoundBars then finds what the record lacks by counting
 * bars.
 */
#include "marketstore/kline.h"

#include <algorithm>
#include <cmath>

#include "foundation/debug_print.h"
#include "foundation/log_writer.h"
#include "foundation/text_helpers.h"
#include "foundation/time_helpers.h"
#include "marketstore/trading_time_rules.h"
#include "platform/large_pages.h"
#include "refdata/instrument_info.h"

namespace {

// A double cut to a whole number; NaN and values beyond 64 bits become 0 rather than undefined.
std::int64_t Whole(double value) {
    // The bound lies just below 2^63, about 9.22e18, so the cast fits on both sides of zero. The
    // cast drops the fraction: 12.9 gives 12 and -12.9 gives -12.
    if (!std::isfinite(value) || std::fabs(value) >= 9.2e18) return 0;
    return static_cast<std::int64_t>(value);
}

// The value of a tick that a bar of the price kind follows; 0 for an unknown kind.
double ValueOf(std::int32_t priceKind, const BarRecord& bar, std::int64_t delta) {
    if (priceKind == kPriceAsk) return bar.askPrice;
    if (priceKind == kPriceBid) return bar.bidPrice;
    if (priceKind == kPriceLast) return bar.close;
    // A tick's volume field is a running total, so the amount traded has to come from the caller's
    // difference.
    if (priceKind == kPriceVolumeChange) return static_cast<double>(delta);
    if (priceKind == kPriceAskVolume) return bar.askVolume;
    if (priceKind == kPriceBidVolume) return bar.bidVolume;
    return 0;
}

} // namespace

// The exchange found here is handed to Kline_BuildCodeTimes, so a product without one gets its
// intervals laid out under CFFEX.
KLine::KLine(const std::string& code, std::int32_t period, std::int32_t priceKind, std::int32_t market)
    : m_strExchange(CFuturesInstrumentInfo::GetExchangeCode(code)), m_strCode(code),
      m_strProduct(CFuturesInstrumentInfo::GetProductCode(code)), m_strDataCode(code), m_nPeriod(period),
      m_nPriceKind(priceKind), m_nMarket(market) {
    if (m_strExchange.empty()) m_strExchange = "CFFEX"; // the goods table lacks the product
    Reset();
}

// The bars are swapped out of a borrower before the series goes, which leaves that vector empty. A
// borrower must therefore outlive the loan, since m_live points straight at it.
KLine::~KLine() {
    TakeBackLiveBars();
}

// Moves the live bars into the borrower by swapping, without copying one, and appends there from
// then on. What the borrower held before is dropped. Lending to the same vector again does
// nothing, and an earlier borrower is emptied first.
void KLine::LendLiveBars(std::vector<BarRecord>& borrower) {
    if (m_live == &borrower) return;
    TakeBackLiveBars();
    m_KLine_Vec.swap(borrower);
    std::vector<BarRecord>().swap(m_KLine_Vec);
    m_live = &borrower;
}

// Room is made before the push, so the vector grows through MakeRoom rather than by its own
// reallocation.
void KLine::AppendBar(const BarRecord& bar) {
    MakeRoom(Bars().size() + 1);
    Bars().push_back(bar);
}

void KLine::MakeRoom(std::size_t wanted) {
    std::vector<BarRecord>& bars = Bars();
    // Growth at least doubles the present size, so appending one bar at a time does not reallocate
    // on each call: a full vector of 1,000 bars asks for 2,000, not 1,001.
    if (wanted <= bars.capacity()) return;
    // A long series fills fresh memory: large pages spare most of its page faults.
    platform::ReserveLargePages(bars, std::max(wanted, 2 * bars.size()));
}

// After the swap the borrower holds the series' own spare vector, and the second swap releases
// that storage too. Does nothing when no loan is open.
void KLine::TakeBackLiveBars() {
    if (m_live == &m_KLine_Vec) return;
    m_KLine_Vec.swap(*m_live);
    std::vector<BarRecord>().swap(*m_live);
    m_live = &m_KLine_Vec;
}

// Swapping with an empty vector frees the memory, which clear() would keep. A loan stays in force:
// Bars() is emptied where it lies. The volume of -1 means that no tick has been seen yet.
void KLine::Reset() {
    std::vector<BarRecord>().swap(Bars());
    std::vector<BarRecord>().swap(m_KLine_his_data);
    m_tHisOldest = 0;
    m_tHisNewest = 0;
    m_nLastVolume = -1;
    m_codeTimeMap = marketstore::CodeTimeMap(); // releases its storage
    m_tCodeTimeDay = 0;
    m_tBarEnd = 0;
    NoteLayoutEnd();
}

// Drops only the layout and keeps the bars. With m_tBarEnd at 0 the next record looks its interval
// up again, and if the last bar already has that bar time, the record joins it.
void KLine::reset_code_time() {
    m_codeTimeMap.clear();
    m_tCodeTimeDay = 0;
    m_tBarEnd = 0;
    NoteLayoutEnd();
}

bool KLine::find_code_time(std::int64_t time, std::int64_t& barTime, std::int64_t& from, std::int64_t& to) {
    return Kline_FindCodeTime(m_codeTimeMap, time, barTime, from, to);
}

// Caches the end of the last interval so that make_code_time can decide on two plain members. It
// must run after each change to m_codeTimeMap, or ticks would be tested against an old layout.
void KLine::NoteLayoutEnd() {
    m_bLayoutOpenEnded = !m_codeTimeMap.empty() && !m_codeTimeMap.back().HasInterval();
    m_tLayoutEnd = m_codeTimeMap.empty() || m_bLayoutOpenEnded ? 0 : m_codeTimeMap.back().to;
}

bool KLine::make_code_time(std::int32_t period, std::int64_t time, bool live) {
    // A last entry without interval has no end to compare a time with, so records are refused
    // until the layout is reset.
    if (m_bLayoutOpenEnded) return false;
    if (m_tCodeTimeDay != 0 && time <= m_tLayoutEnd) return true; // every covered tick ends here
    if (!m_codeTimeMap.empty() && live && m_tCodeTimeDay == 0) {
        const marketstore::CodeTimeEntry first = m_codeTimeMap.front();
        if (!first.HasInterval() || time < first.from) return false;
    }
    // Up to one hour ahead of the local clock is tolerated. The test comes before laying out, so a
    // stray stamp cannot replace the present layout with that of a later day.
    if (Fun_GetCurTime() + 3600 < time) return false; // stamped in the future: dropped
    const bool covered = LayOutCodeTimes(period, time);
    // Needed after a failure as well, because the layout has then been cleared and the cached end
    // must go back to 0.
    NoteLayoutEnd();
    return covered;
}

bool KLine::LayOutCodeTimes(std::int32_t period, std::int64_t time) {
    // The local calendar is asked only when laying out: every covered tick stays cheap.
    const std::int64_t day0 = Fun_GetDayStart(time);
    const char* kind = "";
    std::int32_t count = 1;
    const bool laidOut = Kline_PeriodKind(period, kind, count);
    std::int64_t day = day0;
    // The bound leaves room for a weekend: a Friday tick that no interval of Friday covers tries
    // Saturday, Sunday and then Monday as the fourth attempt. It also ends a search that steps
    // back and forth between two days.
    for (int attempts = 0; attempts < 5; ++attempts) {
        m_codeTimeMap.clear();
        if (laidOut)
            Kline_BuildCodeTimes(m_strExchange, m_strCode, Fun_TimeToString(day, kTimeCompactDate), kind,
                                 m_codeTimeMap, count);
        std::int64_t barTime = 0;
        std::int64_t from = 0;
        std::int64_t to = 0;
        if (Kline_FindCodeTime(m_codeTimeMap, time, barTime, from, to)) {
            m_tBarEnd = from; // the next update opens the bar
            m_tCodeTimeDay = day0;
            // Room for the day's bars at once, so a day of ticks leaves no growth slack; short
            // periods, which sparse ticks never fill, grow as usual past the first 1,024.
            MakeRoom(Bars().size() + std::min<std::size_t>(m_codeTimeMap.size(), 1024));
            return true;
        }
        // A day without sessions (no layout, or a long-period entry without interval): try the
        // next day, so a Friday-night tick reaches Monday whatever the period.
        if (m_codeTimeMap.empty() || !m_codeTimeMap.front().HasInterval()) {
            day += 86400;
            continue;
        }
        const std::int64_t first = m_codeTimeMap.front().from;
        if (time >= first) {
            day += 86400;
        } else if (Fun_GetDayStart(first) == day) {
            // The time lies before the first interval of the day tried, so it may belong to a
            // session that ran past midnight: 02:00 on Tuesday is tried with Tuesday first and
            // then with Monday.
            day -= 86400;
            File_Log("KLine::make_code_time", "%lld 外盘0点到5点的数据算前一天,减去一天",
                     static_cast<long long>(time));
        } else {
            // The first interval starts on another day than the one tried and still after this
            // time, so the record is refused. Clearing the layout makes the next record lay out
            // afresh.
            m_codeTimeMap.clear();
            File_Log("KLine::make_code_time", "%lld 垃圾数据", static_cast<long long>(time));
            return false;
        }
    }
    // No day matched. The layout stays empty and its cached end becomes 0, so the next record
    // searches again instead of passing as covered.
    m_codeTimeMap.clear();
    Sys_DebugPrintW(L"KLine::make_code_time %lld 没有找到时间区间\n", static_cast<long long>(time));
    m_tCodeTimeDay = day0;
    return true;
}

void KLine::OnTick(const BarRecord& bar) {
    const double time = bar.time;
    if (BarRecord_Code(bar) != m_strCode || time == 0) return;
    const std::int64_t volume = Whole(bar.volume);
    if (volume == m_nLastVolume && m_nMarket == 0) return; // nothing traded since the last tick
    // Ticks carry the running total, and a bar needs the increase. Totals of 100, 130, 20 and 25
    // give 0, 30, 0 and 5: the first tick has nothing to compare with, and a total that starts
    // over must not count as negative.
    const std::int64_t delta = m_nLastVolume == -1 ? 0 : std::max<std::int64_t>(volume - m_nLastVolume, 0);
    // Stored before the time is checked, so a tick dropped below still sets the total from which
    // the next increase is counted.
    m_nLastVolume = volume;
    const double value = ValueOf(m_nPriceKind, bar, delta);
    const std::int64_t t = Whole(time);
    if (!make_code_time(m_nPeriod, t, true)) return;
    update_k_bar(t, delta, Whole(bar.openInterest), value, bar.askPrice, bar.bidPrice);
}

// Only the last bar is compared, which is enough while bars are appended in time order.
bool KLine::LastBarHasTime(std::int64_t barTime) const {
    if (Bars().empty()) return false;
    const double last = Bars().back().time;
    return std::fabs(last - static_cast<double>(barTime)) < 1e-5;
}

bool KLine::insert_k_bar(std::int64_t barTime, std::int64_t delta, std::int64_t interest, double value) {
    if (LastBarHasTime(barTime)) {
        File_Log("KLine::insert_k_bar", "插入K线时间重复了!!!");
        return false;
    }
    BarRecord bar{};
    // The code is cut to one byte less than the field, which leaves space for a terminating zero.
    BarRecord_SetCode(bar, m_strCode.substr(0, sizeof bar.code - 1));
    bar.time = static_cast<double>(barTime);
    bar.open = bar.close = bar.high = bar.low = value;
    bar.volume = static_cast<double>(delta);
    bar.openInterest = static_cast<double>(interest);
    Bars().push_back(bar);
    return true;
}

void KLine::update_k_bar(std::int64_t t, std::int64_t delta, std::int64_t interest, double value, double ask,
                         double bid) {
    // The end of a bar is exclusive: with an interval from 09:00 to 09:01, a tick at 09:00:59
    // joins the bar and one at 09:01:00 looks for the next. The lookup writes the new end straight
    // into m_tBarEnd.
    if (Bars().empty() || t >= m_tBarEnd) {
        std::int64_t barTime = 0;
        std::int64_t from = 0;
        // A tick that ends the night session opens no bar of its own; it goes on to the test
        // below, where it can only join the last bar.
        if (find_code_time(t, barTime, from, m_tBarEnd) && !Kline_IsNightSessionEndTick(t, m_strProduct)) {
            // A bar time the series already has (a layout laid out anew) updates that bar
            // instead of losing the tick.
            if (insert_k_bar(barTime, delta, interest, value)) return;
        }
    }
    // Tested again because the lookup may have moved m_tBarEnd. A time still at or past the end
    // has no interval here and is left out rather than added to an older bar.
    if (Bars().empty() || t >= m_tBarEnd) return;
    BarRecord& last = Bars().back();
    last.close = value;
    last.volume = last.volume + static_cast<double>(delta);
    last.openInterest = static_cast<double>(interest);
    if (value > last.high) last.high = value;
    if (value < last.low) last.low = value;
    last.askPrice = ask;
    last.bidPrice = bid;
}

// Takes finished bars instead of ticks. Their volume is the bar's own amount, so it is added
// whole, and m_nLastVolume is neither read nor changed.
void KLine::OnBar(const BarRecord& bar) {
    const double time = bar.time;
    if (BarRecord_Code(bar) != m_strCode || time == 0) return;
    const std::int64_t t = Whole(time);
    if (!make_code_time(m_nPeriod, t, false)) return;
    update_k_bar_ohlc(t, Whole(bar.volume), Whole(bar.openInterest), bar.open, bar.close, bar.high, bar.low,
                      bar.askPrice, bar.bidPrice);
}

void KLine::update_k_bar_ohlc(std::int64_t t, std::int64_t volume, std::int64_t interest, double open,
                              double close, double high, double low, double ask, double bid) {
    if (Bars().empty() || t >= m_tBarEnd) {
        std::int64_t barTime = 0;
        std::int64_t from = 0;
        // A bar time the series already has is joined into that bar, never appended twice.
        if (find_code_time(t, barTime, from, m_tBarEnd) && !LastBarHasTime(barTime)) {
            BarRecord bar{};
            BarRecord_SetCode(bar, m_strCode.substr(0, sizeof bar.code - 1));
            bar.time = static_cast<double>(barTime);
            bar.open = open;
            bar.close = close;
            bar.high = high;
            bar.low = low;
            bar.volume = static_cast<double>(volume);
            bar.openInterest = static_cast<double>(interest);
            Bars().push_back(bar);
            return;
        }
    }
    if (Bars().empty() || t >= m_tBarEnd) return;
    BarRecord& last = Bars().back();
    // Joining bars with volumes 10 and 15 gives 25, while the open stays that of the first bar and
    // the close becomes that of the latest.
    last.volume = last.volume + static_cast<double>(volume);
    last.openInterest = static_cast<double>(interest);
    last.close = close;
    if (high > last.high) last.high = high;
    if (low < last.low) last.low = low;
    last.askPrice = ask;
    last.bidPrice = bid;
}

// Takes blocks that run oldest first and arrive from the newest block back. Each is appended in
// reverse, which keeps the whole history newest first: times 5, 6, 7 and then 2, 3, 4 are held as
// 7, 6, 5, 4, 3, 2.
void KLine::AddHisData(const BarRecord* bars, std::int32_t n) {
    if (bars == nullptr || n <= 0) return;
    const std::int64_t first = Whole(bars[0].time);
    const std::int64_t last = Whole(bars[n - 1].time);
    if (m_tHisOldest != 0 && m_tHisOldest <= last) return; // overlaps the history held
    if (m_tHisNewest == 0) m_tHisNewest = last;
    m_tHisOldest = first;
    for (std::int32_t i = n - 1; i >= 0; --i)
        m_KLine_his_data.push_back(bars[i]);
}

// Differs from AddHisData only in the test: the block must start earlier but may reach into the
// history held. With history from time 5, a block from 3 to 6 is refused there and appended whole
// here.
void KLine::AddHisDataFix(const BarRecord* bars, std::int32_t n) {
    if (bars == nullptr || n <= 0) return;
    const std::int64_t first = Whole(bars[0].time);
    const std::int64_t last = Whole(bars[n - 1].time);
    if (m_tHisOldest != 0 && m_tHisOldest <= first) return; // does not start before the history held
    if (m_tHisNewest == 0) m_tHisNewest = last;
    m_tHisOldest = first;
    for (std::int32_t i = n - 1; i >= 0; --i)
        m_KLine_his_data.push_back(bars[i]);
}

// Changes both vectors of the series so that the newest history bar ends up older than the first
// live bar, and no bar time appears on both sides of the join.
void KLineHolder::MergeOverlap() {
    std::vector<BarRecord>& history = series->HistoryBarsForUpdate(); // newest first
    std::vector<BarRecord>& live = series->LiveBarsForUpdate();
    Sys_DebugPrintW(L"MergeToDataSource 历史=%zu 实时=%zu\n", history.size(), live.size());
    const double firstHistory = history.empty() ? 0.0 : static_cast<double>(history.front().time);
    const double firstLive = live.empty() ? 0.0 : static_cast<double>(live.front().time);
    Sys_DebugPrintW(L"MergeToDataSource 历史时间=%.0f 实时时间=%.0f\n", firstHistory, firstLive);
    if (!history.empty()) {
        if (live.empty()) {
            // The newest history bar becomes the first live one, which gives Kline_UpdateBoundBars
            // a live bar to work with; it returns false when there is none.
            live.push_back(history.front());
            history.erase(history.begin());
        } else if (Fun_CompareDouble(kCompareEqual, history.front().time, live.front().time)) {
            // One bar: the history's open, the live close and volume, both extremes.
            BarRecord joined = history.front();
            const BarRecord& first = live.front();
            const double liveHigh = first.high, liveLow = first.low;
            if (liveHigh > joined.high) joined.high = liveHigh;
            if (liveLow < joined.low) joined.low = liveLow;
            joined.close = first.close;
            joined.volume = first.volume;
            live.front() = joined;
            history.erase(history.begin());
            Sys_DebugPrintW(L"2 时间有重叠的\r\n");
        } else if (Fun_CompareDouble(kCompareGreater, history.front().time, live.front().time)) {
            // Live bars win over history bars of the same or a later time.
            const std::int64_t liveStart = Whole(live.front().time);
            auto keep = history.begin();
            while (keep != history.end() && Whole(keep->time) >= liveStart)
                ++keep;
            // With history times 7, 6, 5, 4 and live bars from 6 on, 7 and 6 are erased and 5 and
            // 4 remain.
            history.erase(history.begin(), keep);
            Sys_DebugPrintW(L"3 历史时间大于现在时间的\r\n");
        }
    }
}

// The overlap must go first, since historyCount is taken from what is left. Bars are appended to
// the record, so Kline_UpdateBoundBars' count comes out right only if the record was empty before.
void KLineHolder::MergeToDataSource(marketstore::KlineDataSource& record) {
    MergeOverlap();
    const std::vector<BarRecord>& history = series->HistoryBars();
    const std::vector<BarRecord>& live = series->LiveBars();
    platform::ReserveLargePages(record.bars, record.bars.size() + history.size() + live.size());
    record.bars.insert(record.bars.end(), history.rbegin(), history.rend());
    record.bars.insert(record.bars.end(), live.begin(), live.end());
    record.historyCount = static_cast<std::int32_t>(history.size());
}

// Copies a window of the merged sequence without building it, and returns how many bars were
// written; 0 means that `from` is past the end. It joins no overlap itself, so MergeOverlap has to
// have run before.
std::size_t KLineHolder::CopyMerged(std::size_t from, BarRecord* out, std::size_t room) const {
    const std::vector<BarRecord>& history = series->HistoryBars(); // newest first
    const std::vector<BarRecord>& live = series->LiveBars();
    std::size_t n = 0;
    for (std::size_t i = from; i < history.size() && n < room; ++i)
        out[n++] = history[history.size() - 1 - i];
    // Position in the live bars, or 0 while the window starts within the history. With 3 history
    // bars, from 2 copies one of them and goes on at live 0, while from 5 starts at live 2.
    const std::size_t liveFrom = from + n - std::min(from + n, history.size());
    for (std::size_t i = liveFrom; i < live.size() && n < room; ++i)
        out[n++] = live[i];
    return n;
}

// Puts into `out` the bars that the record lacks, or the last live bar again when it lacks none.
// The record's own vector does not grow here; at most its last bar is refreshed.
bool Kline_UpdateBoundBars(const KLine& series, marketstore::KlineDataSource& record,
                           std::vector<BarRecord>& out) {
    const std::vector<BarRecord>& live = series.LiveBars();
    if (record.period != series.Period() || record.code != series.DataCode() || live.empty()) return false;
    const auto r = static_cast<std::int64_t>(record.bars.size());
    const std::int64_t h = record.historyCount;
    const auto n = static_cast<std::int64_t>(live.size());
    // With 100 history bars, 5 live ones and 103 in the record, 2 are missing. The record's last
    // bar is then live bar 5 - 2 - 1 = 2, and live bars 3 and 4 go to `out`.
    const std::int64_t missing = h + n - r;
    const double lastTime = r == 0 ? 0.0 : static_cast<double>(record.bars.back().time);
    const double liveLast = live.back().time;
    if (missing > 0 && lastTime != liveLast && n >= missing) {
        // The bar that was open when the record was last brought up to date is now complete.
        if (r > 0 && n - missing - 1 >= 0)
            record.bars.back() = live[static_cast<std::size_t>(n - missing - 1)];
        out.insert(out.end(), live.begin() + (n - missing), live.end());
        // A flag and not a count: it is 1 for several new bars too.
        record.newBars = 1;
        return true;
    }
    out.push_back(live.back());
    // 0 tells that the bar in `out` is a newer state of the record's last bar; an empty record has
    // none to replace, so there it counts as new.
    record.newBars = r == 0 ? 1 : 0;
    return true;
}
