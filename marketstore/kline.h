#pragma once

// One K-line series: the bars of one contract at one period, built from live ticks by one
// price kind, beside a list of history bars. The series has no lock: its owner serialises
// every call (the K-line store under its lock, a strategy model on its own thread).

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "marketstore/bar_time_keys.h"
#include "records/bar_record.h"

// Which value of a tick a bar follows.
enum KlinePriceKind : std::int32_t {
    kPriceAsk = 1,
    kPriceBid = 2,
    kPriceLast = 3,
    kPriceVolumeChange = 4,
    kPriceAskVolume = 5,
    kPriceBidVolume = 6,
};

class KLine {
public:
    // `market` non-zero: a tick whose total volume did not change still moves the bar.
    KLine(const std::string& code, std::int32_t period, std::int32_t priceKind, std::int32_t market);
    ~KLine();
    KLine(const KLine&) = delete;
    KLine& operator=(const KLine&) = delete;

    // Live intake of a bar made from a tick (cumulative volume, level-1 quotes).
    void OnTick(const BarRecord& bar);
    // A finished bar appended as it is.
    void AppendBar(const BarRecord& bar);
    // Intake of a bar of another period (conversion of bar files).
    void OnBar(const BarRecord& bar);
    // History batches, oldest first: AddHisData takes a batch wholly older than the history
    // held, AddHisDataFix one that starts before it.
    void AddHisData(const BarRecord* bars, std::int32_t n);
    void AddHisDataFix(const BarRecord* bars, std::int32_t n);
    // Back to the created state (texts, period, price kind and market flag kept).
    void Reset();
    // Forgets the bar-time layout only, so the next time lays it out anew.
    void reset_code_time();

    // Makes sure the layout covers `time`; false when the time belongs to no bar.
    bool make_code_time(std::int32_t period, std::int64_t time, bool live);
    bool find_code_time(std::int64_t time, std::int64_t& barTime, std::int64_t& from, std::int64_t& to);

    const std::string& Code() const { return m_strCode; }
    const std::string& DataCode() const { return m_strDataCode; }
    const std::string& Exchange() const { return m_strExchange; }
    const std::string& Product() const { return m_strProduct; }
    std::int32_t Period() const { return m_nPeriod; }
    const std::vector<BarRecord>& LiveBars() const { return *m_live; }
    std::vector<BarRecord>& LiveBarsForUpdate() { return *m_live; }

    // The live bars may be lent to one outside list (a bound record of the strategy engine),
    // which is then where they live: the series reads and writes them there, and the borrower
    // reads them in place. Lending swaps the lists, so the borrower's own bars are dropped. Whoever
    // touches the borrower outside the owner's lock must be the series' only user.
    void LendLiveBars(std::vector<BarRecord>& borrower);
    // Back into the series; the borrower is left empty. Nothing when they are not lent.
    void TakeBackLiveBars();
    const std::vector<BarRecord>* Borrower() const { return m_live == &m_KLine_Vec ? nullptr : m_live; }
    const std::vector<BarRecord>& HistoryBars() const { return m_KLine_his_data; }
    std::vector<BarRecord>& HistoryBarsForUpdate() { return m_KLine_his_data; }
    const marketstore::CodeTimeMap& CodeTimes() const { return m_codeTimeMap; }

    // Guards the bars: the store takes it for every use of a series, so a history load of one
    // series does not wait for another's.
    std::recursive_mutex& Lock() const { return m_lock; }

private:
    void update_k_bar(std::int64_t t, std::int64_t delta, std::int64_t interest, double value, double ask,
                      double bid);
    void update_k_bar_ohlc(std::int64_t t, std::int64_t volume, std::int64_t interest, double open,
                           double close, double high, double low, double ask, double bid);
    bool insert_k_bar(std::int64_t barTime, std::int64_t delta, std::int64_t interest, double value);
    bool LastBarHasTime(std::int64_t barTime) const;
    // The layout of the day that holds `time`, anew; whether a bar holds the time.
    bool LayOutCodeTimes(std::int32_t period, std::int64_t time);
    // Takes the layout's end from its last entry, after every change of the layout.
    void NoteLayoutEnd();

    std::string m_strExchange;
    std::string m_strCode;
    std::string m_strProduct;
    std::string m_strDataCode;
    std::int32_t m_nPeriod;
    std::int32_t m_nPriceKind;
    std::int32_t m_nMarket;
    // Capacity for `wanted` live bars, growing at least twofold.
    void MakeRoom(std::size_t wanted);
    std::vector<BarRecord>& Bars() { return *m_live; }
    const std::vector<BarRecord>& Bars() const { return *m_live; }

    std::vector<BarRecord> m_KLine_Vec; // live bars, oldest first, unless lent
    std::vector<BarRecord>* m_live = &m_KLine_Vec;
    std::vector<BarRecord> m_KLine_his_data; // history bars, newest first
    std::int64_t m_tHisOldest = 0;
    std::int64_t m_tHisNewest = 0;
    marketstore::CodeTimeMap m_codeTimeMap;
    std::int64_t m_tCodeTimeDay = 0;
    // What the layout's last entry gives, read once per layout rather than per tick: the end
    // of its interval (0 while the layout is empty), or that it has none (no time fits).
    std::int64_t m_tLayoutEnd = 0;
    bool m_bLayoutOpenEnded = false;
    std::int64_t m_tBarEnd = 0;
    std::int64_t m_nLastVolume = -1;
    mutable std::recursive_mutex m_lock;
};

namespace marketstore {

// What the store reads and writes of a formula data-source record: its series key, contract,
// period, bar list (history first), history count and new-bars flag. The texts are the record's,
// seen for the call.
struct KlineDataSource {
    std::string_view key;
    std::string_view code;
    std::int32_t period = 0;
    std::vector<BarRecord> bars;
    std::int32_t historyCount = 0;
    std::uint8_t newBars = 0;
};

} // namespace marketstore

// The store's entry: one series, shared by reference count.
struct KLineHolder {
    // Shared so that a history load holding only the series' own lock keeps it while the store
    // drops it.
    std::shared_ptr<KLine> series;
    std::int32_t refCount = 1;
    std::int32_t period = 0;
    std::string code;
    std::int32_t kind = 0;
    std::int32_t market = 0;

    // Fills the record with the history bars (oldest first) and then the live bars; the newest
    // history bar is joined with or dropped for the live bars it overlaps.
    void MergeToDataSource(marketstore::KlineDataSource& record);
    // The join or drop of the newest history bar that the merge makes, done in place.
    void MergeOverlap();
    // Copies up to `room` bars of the merged series, oldest first, from its bar `from` on; the
    // number copied.
    std::size_t CopyMerged(std::size_t from, BarRecord* out, std::size_t room) const;
};

// The live bars a bound record lacks, into `out`; false when the record is of another period
// or code or the series has no live bars. The record's new-bars flag tells whether `out` is to
// be appended (1) or replaces the record's last bar (0).
bool Kline_UpdateBoundBars(const KLine& series, marketstore::KlineDataSource& record,
                           std::vector<BarRecord>& out);
