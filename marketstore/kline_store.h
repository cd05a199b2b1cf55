#pragma once

// The terminal's K-line store: every K-line series the charts, indicators and strategies use,
// shared by key and counted by reference under one lock, fed from live ticks; the history
// playback's two series in a table of their own with a lock of their own; and the bar files
// the playback writes. Lock order: the playback lock before the store lock.

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "marketstore/kline.h"
#include "records/bar_record.h"
#include "records/tick_record.h"

// Series kinds: fed by the playback bar, fed by every live tick (owner 0 in the key); any other
// kind only takes history.
inline constexpr std::int32_t kKlinePlaybackSeries = 1;
inline constexpr std::int32_t kKlineLiveSeries = 2;

// "<code>_<period>_<price kind>_<series kind>_<owner>", owner 0 for live series.
std::string Kline_MakeKey(const std::string& code, std::int32_t period, std::int32_t priceKind,
                          std::int32_t seriesKind, std::int32_t owner);

// Login pre-initialisation: the built-in night-session table, an empty store, and the store's
// bar-file builder and the bar-to-tick conversion installed for reference data.
void Kline_InitStore();

std::string Kline_AddKLine(const std::string& code, std::int32_t period, std::int32_t priceKind,
                           std::int32_t seriesKind, std::int32_t market, std::int32_t owner);
// True when this release destroyed the series.
bool Kline_DeleteKLine(const std::string& key);
void Kline_ClearData(const std::string& key);
// The live bars a bound record lacks (see Kline_UpdateBoundBars); nothing for an unknown key.
void Kline_UpdateKLine(marketstore::KlineDataSource& record, std::vector<BarRecord>& out);
// The same for a caller that holds the store lock already.
void Kline_FillViewFromStore(marketstore::KlineDataSource& record, std::vector<BarRecord>& out);
// Fills a record with the series' history and live bars.
void Kline_CopyKLine(marketstore::KlineDataSource& record);
// The series' history and live bars as Kline_CopyKLine gives them, a block at a time: up to
// `room` bars from bar `from` on into `out`, the number copied. The block at 0 merges the series
// first and tells `historyCount` and `total`, the history bars and all bars of the series.
std::size_t Kline_CopyKLineBlock(const std::string& key, std::size_t from, BarRecord* out, std::size_t room,
                                 std::int32_t& historyCount, std::size_t& total);
// Appends a finished bar to the series' live bars, after forgetting its bar-time layout so the
// next quote lays it out anew; false for an unknown key.
bool Kline_AppendBar(const std::string& key, const BarRecord& bar);
// Lends the live bars of a series to `borrower` (see KLine::LendLiveBars) when only the strategy
// engine uses the series (neither a live nor a playback series), it holds no history, it is lent
// to no other list and `borrower` is up to date with it (as many bars, the same last bar time):
// the borrower's copy is dropped and it holds the series' own bars from then on. False, leaving
// both alone, otherwise.
bool Kline_LendLiveBars(const std::string& key, std::vector<BarRecord>& borrower);
// Takes the bars lent to `borrower` back into the series, leaving it empty; nothing otherwise.
void Kline_ReturnLiveBars(const std::string& key, std::vector<BarRecord>& borrower);
// The list the series' live bars are lent to; null when they are not lent or the key is unknown.
const std::vector<BarRecord>* Kline_LiveBarsBorrower(const std::string& key);
// Runs `work` on the series' live bars under the store lock, after forgetting its bar-time
// layout so the next bar is laid out anew; false for an unknown key.
bool Kline_FindByCode(const std::string& key, const std::function<void(std::vector<BarRecord>&)>& work);
// False with dayStart 0 when `time` lies after the local midnight of the oldest history bar's
// day; otherwise false with dayStart that midnight. Unknown keys and series without history
// also give false.
bool Kline_LastBarDayStart(const std::string& key, std::int64_t time, std::int64_t& dayStart);
// Every live series of the tick's contract takes it (the tick store's K-line sink).
void Kline_AddData(const TickRecord& tick);
// Every playback-view series (kind 1) takes the current playback bar.
void Kline_AddHisDataPlayback();
void Kline_PlaybackFeedKind1(const BarRecord& bar);
// Destroys every series, frees the trading-time rule caches and releases the tick store.
void Kline_Release();

namespace marketstore {

// A copy of a series' state for readers outside the lock; false for an unknown key.
struct KlineSeriesInfo {
    std::int32_t refCount = 0;
    std::int32_t kind = 0;
    std::vector<BarRecord> liveBars;
    std::vector<BarRecord> historyBars; // newest first
};

} // namespace marketstore
bool Kline_CopySeriesInfo(const std::string& key, marketstore::KlineSeriesInfo& out);
// Runs `work` on the series under the store lock and its own (history intake, direct feeds of the
// strategy engine); false for an unknown key.
bool Kline_WithSeries(std::string_view key, const std::function<void(KLine&)>& work);
// A batch of history bars into the series (AddHisDataFix with `fix`, else AddHisData), under
// the series' own lock; false when the store has no such series.
bool Kline_AddHistory(const std::string& key, const BarRecord* bars, std::size_t count, bool fix);
std::size_t Kline_SeriesCount();
// The store lock, for callers that feed series directly.
std::recursive_mutex& Kline_StoreLock();

// --- History playback ---------------------------------------------------------------------
// The playback thread's current bar, read by both playback feeds.
extern BarRecord g_PlaybackBar;

// The one-minute and one-hour last-price series of the playback contract, replacing the last
// playback's.
void Kline_CreatePlaybackSeries(const std::string& code);
void Kline_PlaybackOnTick();
void Kline_ResetAll();
// Writes the playback series of the period's base (60 under an hour, else 3600) into its bar
// file, and for another period builds that period's file from it; the path of the period's
// file, empty when no playback runs or a file cannot be written.
std::string Kline_WriteDataDirFile(const std::string& code, std::int32_t period);
// The bar file of a period: program folder + DataDir + unit letter + "/" + seconds + "_file.dat";
// empty when DataDir would lead outside the program folder.
std::string Kline_DataDirFilePath(std::int32_t period);
// A copy of the playback series' live bars of the period (60 or 3600).
std::vector<BarRecord> Kline_PlaybackBars(std::int32_t period);
