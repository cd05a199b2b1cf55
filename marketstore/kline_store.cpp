/*
 * Keeps shared K-line series in a table by text key and passes ticks, history batches and reads to
 * them. A call finds its holder under the store mutex, then takes the series' own lock; history
 * loads and block copies let go of the store mutex once they hold the series. Live series are also
 * indexed by contract through raw pointers, which must change together with the table that owns
 * them. Playback keeps two series in a separate table under its own mutex and writes them to bar
 * files, from which other periods are built. Kline_InitStore empties the store, so it comes before
 * any series is added.
 */
#include "marketstore/kline_store.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string_view>

#include "foundation/file_helpers.h"
#include "foundation/log_writer.h"
#include "foundation/program_files.h"
#include "foundation/request_paths.h"
#include "foundation/text_helpers.h"
#include "foundation/time_helpers.h"
#include "marketstore/code_hash.h"
#include "marketstore/kline_create.h"
#include "marketstore/tick_conversion.h"
#include "marketstore/tick_store.h"
#include "marketstore/trading_time_rules.h"
#include "refdata/history_files.h"
#include "refdata/periods.h"
#include "refdata/server_ticks.h"

namespace {

struct Store {
    std::recursive_mutex mutex;
    // The transparent comparison lets Kline_WithSeries look up a string_view without building a
    // string. Map nodes stay put, so a holder reference survives inserts of other keys.
    std::map<std::string, KLineHolder, std::less<>> entries;
    // The live series of each contract, so a tick visits only its own contract's series.
    marketstore::CodeMap<std::vector<KLine*>> liveByCode;
};

Store& TheStore() {
    static Store store;
    return store;
}

struct Playback {
    std::recursive_mutex mutex;
    bool running = false; // set up by Kline_CreatePlaybackSeries, torn down by Kline_ResetAll
    std::map<std::int32_t, KLineHolder> series;
};

Playback& ThePlayback() {
    static Playback playback;
    return playback;
}

// Must run while the holder still owns the series, because the pointer to erase is taken from it.
// A contract left without series loses its index entry, so its later ticks end at the lookup in
// Kline_AddData.
void Unindex(Store& store, const KLineHolder& holder) {
    if (holder.kind != kKlineLiveSeries || !holder.series) return;
    std::vector<KLine*>* found = store.liveByCode.Find(holder.code);
    if (found == nullptr) return;
    std::erase(*found, holder.series.get());
    if (found->empty()) store.liveByCode.Erase(holder.code);
}

KLineHolder MakeHolder(const std::string& code, std::int32_t period, std::int32_t priceKind,
                       std::int32_t kind, std::int32_t market) {
    KLineHolder holder;
    holder.series = std::make_shared<KLine>(code, period, priceKind, market);
    holder.period = period;
    holder.code = code;
    holder.kind = kind;
    holder.market = market;
    return holder;
}

bool WriteBars(const std::string& path, const std::vector<BarRecord>& bars) {
    std::error_code ec;
    // The error code is not looked at: when the folder cannot be made, the write below fails and
    // its result is what the caller gets.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    return File_WriteWholeAtomic(
        path, std::string_view(reinterpret_cast<const char*>(bars.data()), bars.size() * sizeof(BarRecord)));
}

// DataDir is a setting joined to the program folder: it may name a folder below it, never one
// outside it.
bool IsInsideProgramFolder(const std::string& relative) {
    if (!relative.empty() && relative.front() == '/') return false;
    std::vector<std::string> parts;
    Fun_SplitString(relative, "/", parts);
    // Only a part that is exactly ".." is refused: "data/../x" fails, while "data..old/x" passes.
    return std::none_of(parts.begin(), parts.end(), [](const std::string& part) { return part == ".."; });
}

} // namespace

BarRecord g_PlaybackBar{};

std::recursive_mutex& Kline_StoreLock() {
    return TheStore().mutex;
}

std::string Kline_MakeKey(const std::string& code, std::int32_t period, std::int32_t priceKind,
                          std::int32_t seriesKind, std::int32_t owner) {
    char key[512];
    // Live series are shared by all owners: rb2405 at 60 by last price for owner 7 gives
    // "rb2405_60_3_2_0", while the same as kind 1 gives "rb2405_60_3_1_7" and stays apart from
    // other owners' series.
    std::snprintf(key, sizeof key, "%s_%d_%d_%d_%d", code.c_str(), period, priceKind, seriesKind,
                  seriesKind == kKlineLiveSeries ? 0 : owner);
    return key;
}

void Kline_InitStore() {
    Kline_InitTradeTimeRule();
    Store& store = TheStore();
    {
        std::lock_guard guard(store.mutex);
        // Index and table are emptied in one hold of the mutex, so no tick can meet an index
        // pointer whose series is gone.
        store.liveByCode.Clear();
        store.entries.clear();
    }
    Data_SetKlineCreator(Kline_CreatKbarData);
    // Today's ticks from the data server come as bars: reference data turns them back with this.
    Data_SetKbarToTick(Data_KbarToTick);
}

std::string Kline_AddKLine(const std::string& code, std::int32_t period, std::int32_t priceKind,
                           std::int32_t seriesKind, std::int32_t market, std::int32_t owner) {
    const std::string key = Kline_MakeKey(code, period, priceKind, seriesKind, owner);
    Store& store = TheStore();
    std::lock_guard guard(store.mutex);
    const auto found = store.entries.find(key);
    if (found != store.entries.end()) {
        // The market is not part of the key: a repeat call with another market value gets the
        // existing series, which keeps the flag it was created with.
        ++found->second.refCount;
        return key;
    }
    KLineHolder& holder =
        store.entries.emplace(key, MakeHolder(code, period, priceKind, seriesKind, market)).first->second;
    if (seriesKind == kKlineLiveSeries) store.liveByCode[code].push_back(holder.series.get());
    return key;
}

bool Kline_DeleteKLine(const std::string& key) {
    if (key.empty()) return false;
    Store& store = TheStore();
    std::lock_guard guard(store.mutex);
    const auto found = store.entries.find(key);
    if (found == store.entries.end()) return false;
    // With a count of 2 the first call leaves 1 and returns false, and the second reaches 0 and
    // removes the series. False thus covers both an unknown key and a series that others still
    // hold.
    if (--found->second.refCount > 0) return false;
    Unindex(store, found->second);
    // This gives up only the store's share: a history load or block copy under way keeps the
    // series alive until it ends.
    store.entries.erase(found);
    return true;
}

void Kline_ClearData(const std::string& key) {
    if (key.empty()) return;
    Kline_WithSeries(key, [](KLine& series) { series.Reset(); });
}

void Kline_FillViewFromStore(marketstore::KlineDataSource& record, std::vector<BarRecord>& out) {
    Kline_UpdateKLine(record, out); // the store lock is re-entrant
}

void Kline_UpdateKLine(marketstore::KlineDataSource& record, std::vector<BarRecord>& out) {
    if (record.key.empty()) return;
    Kline_WithSeries(record.key, [&](KLine& series) { Kline_UpdateBoundBars(series, record, out); });
}

void Kline_CopyKLine(marketstore::KlineDataSource& record) {
    Store& store = TheStore();
    std::lock_guard guard(store.mutex);
    const auto found = store.entries.find(record.key);
    if (found == store.entries.end() || !found->second.series) return;
    // Both locks are held for the whole merge here, so one call gives a consistent record;
    // Kline_CopyKLineBlock holds the store mutex only for the lookup.
    std::lock_guard series(found->second.series->Lock());
    found->second.MergeToDataSource(record);
}

std::size_t Kline_CopyKLineBlock(const std::string& key, std::size_t from, BarRecord* out, std::size_t room,
                                 std::int32_t& historyCount, std::size_t& total) {
    Store& store = TheStore();
    std::unique_lock guard(store.mutex);
    const auto found = store.entries.find(key);
    if (found == store.entries.end() || !found->second.series) return 0;
    // The copy holds the series alone: the runners' loads of other series go on meanwhile.
    KLineHolder holder;
    holder.series = found->second.series;
    // Locked before the store mutex is released, so nobody changes the series in between. Being
    // declared after `holder`, the guard unlocks before the holder can drop the last reference, so
    // the mutex outlives its lock.
    std::lock_guard series(holder.series->Lock());
    guard.unlock();
    // Later blocks skip the merge and leave both outputs untouched. With 1200 bars and room for
    // 500, calls from 0, 500 and 1000 copy 500, 500 and 200. The lock is free between blocks, so
    // the series can change between them.
    if (from == 0) {
        holder.MergeOverlap();
        historyCount = static_cast<std::int32_t>(holder.series->HistoryBars().size());
        total = holder.series->HistoryBars().size() + holder.series->LiveBars().size();
    }
    return holder.CopyMerged(from, out, room);
}

bool Kline_AppendBar(const std::string& key, const BarRecord& bar) {
    Store& store = TheStore();
    std::lock_guard guard(store.mutex);
    const auto found = store.entries.find(key);
    if (found == store.entries.end() || !found->second.series) return false;
    std::lock_guard series(found->second.series->Lock());
    found->second.series->reset_code_time();
    found->second.series->AppendBar(bar);
    return true;
}

bool Kline_LendLiveBars(const std::string& key, std::vector<BarRecord>& borrower) {
    Store& store = TheStore();
    std::lock_guard guard(store.mutex);
    const auto found = store.entries.find(key);
    if (found == store.entries.end() || !found->second.series) return false;
    const KLineHolder& holder = found->second;
    KLine& series = *holder.series;
    std::lock_guard seriesLock(series.Lock());
    const std::vector<BarRecord>& live = series.LiveBars();
    // Lending drops the borrower's own bars, so the two lists must agree first: 3 bars against 4,
    // or equal counts with different last times, are refused. Two empty lists pass, and the empty
    // test stands before back(), which is undefined on an empty vector.
    if (holder.kind == kKlineLiveSeries || holder.kind == kKlinePlaybackSeries ||
        !series.HistoryBars().empty() || series.Borrower() != nullptr || borrower.size() != live.size() ||
        (!live.empty() && borrower.back().time != live.back().time))
        return false;
    series.LendLiveBars(borrower);
    return true;
}

void Kline_ReturnLiveBars(const std::string& key, std::vector<BarRecord>& borrower) {
    Kline_WithSeries(key, [&](KLine& series) {
        // Compared by address: a list with equal bars that is not the actual borrower changes
        // nothing.
        if (series.Borrower() == &borrower) series.TakeBackLiveBars();
    });
}

const std::vector<BarRecord>* Kline_LiveBarsBorrower(const std::string& key) {
    const std::vector<BarRecord>* borrower = nullptr;
    Kline_WithSeries(key, [&](KLine& series) { borrower = series.Borrower(); });
    return borrower;
}

bool Kline_FindByCode(const std::string& key, const std::function<void(std::vector<BarRecord>&)>& work) {
    return Kline_WithSeries(key, [&](KLine& series) {
        // The layout is forgotten even when `work` is empty, and a known key still gives true.
        series.reset_code_time();
        if (work) work(series.LiveBarsForUpdate());
    });
}

bool Kline_LastBarDayStart(const std::string& key, std::int64_t time, std::int64_t& dayStart) {
    dayStart = 0;
    std::int64_t midnight = 0;
    bool hasHistory = false;
    Kline_WithSeries(key, [&](KLine& series) {
        hasHistory = !series.HistoryBars().empty();
        // History is kept newest first, so back() is the oldest bar.
        if (hasHistory)
            midnight = Fun_GetDayStart(static_cast<std::int64_t>(series.HistoryBars().back().time));
    });
    if (!hasHistory) return false;
    // With the oldest bar at 10:30 on the 9th, a time of 09:00 on the 9th gives true and dayStart
    // 0. A time of 21:00 on the 8th, or midnight itself, gives false and that midnight.
    if (time > midnight) return true;
    dayStart = midnight;
    return false;
}

void Kline_AddData(const TickRecord& tick) {
    BarRecord bar{};
    // Converted once, before the lock is taken; each series of the contract then gets the same
    // bar.
    Data_TickToKbar(tick, bar);
    Store& store = TheStore();
    std::lock_guard guard(store.mutex);
    // The raw pointers are valid for this loop because the index and the table that owns the
    // series change only under this mutex.
    const std::vector<KLine*>* found = store.liveByCode.Find(BarRecord_Code(bar));
    if (found == nullptr) return;
    for (KLine* series : *found) {
        std::lock_guard seriesLock(series->Lock());
        series->OnTick(bar);
    }
}

void Kline_PlaybackFeedKind1(const BarRecord& bar) {
    Store& store = TheStore();
    std::lock_guard guard(store.mutex);
    // Playback series are not in the contract index, so the whole table is walked. The bar's code
    // is not compared here. The two series of the playback table are fed by Kline_PlaybackOnTick
    // instead.
    for (auto& [key, holder] : store.entries)
        if (holder.kind == kKlinePlaybackSeries && holder.series) {
            std::lock_guard series(holder.series->Lock());
            holder.series->OnTick(bar);
        }
}

void Kline_AddHisDataPlayback() {
    Kline_PlaybackFeedKind1(g_PlaybackBar);
}

void Kline_Release() {
    Store& store = TheStore();
    {
        std::lock_guard guard(store.mutex);
        File_Log("Kline_Release", "释放掉所有的内存");
        // Reference counts play no part: keys that callers still hold are dropped too, and later
        // lookups of them fail.
        store.liveByCode.Clear();
        store.entries.clear();
    }
    File_Log("Kline_Release", "exit_kbartime_logic");
    Kline_ReleaseTradeTimeRules();
    // Outside the store lock: the tick store calls the adapter, whose data thread holds its own
    // lock while it feeds this store.
    File_Log("Kline_Release", "Tv_DeleteTickStore");
    Tv_DeleteTickStore();
    File_Log("Kline_Release", "Kline_Release 退出");
}

bool Kline_CopySeriesInfo(const std::string& key, marketstore::KlineSeriesInfo& out) {
    Store& store = TheStore();
    std::lock_guard guard(store.mutex);
    const auto found = store.entries.find(key);
    if (found == store.entries.end() || !found->second.series) return false;
    std::lock_guard series(found->second.series->Lock());
    out.refCount = found->second.refCount;
    out.kind = found->second.kind;
    // Full copies made under both locks, so they match each other and do not follow later changes;
    // the cost grows with the length of the series.
    out.liveBars = found->second.series->LiveBars();
    out.historyBars = found->second.series->HistoryBars();
    return true;
}

bool Kline_WithSeries(std::string_view key, const std::function<void(KLine&)>& work) {
    Store& store = TheStore();
    std::lock_guard guard(store.mutex);
    const auto found = store.entries.find(key);
    if (found == store.entries.end() || !found->second.series) return false;
    std::lock_guard series(found->second.series->Lock());
    // Both locks stay held while `work` runs. It may call back into the store on the same thread,
    // as the mutexes are recursive, but a slow one holds up every other user of the store. The
    // reference is not protected after the call.
    work(*found->second.series);
    return true;
}

bool Kline_AddHistory(const std::string& key, const BarRecord* bars, std::size_t count, bool fix) {
    Store& store = TheStore();
    std::unique_lock guard(store.mutex);
    const auto found = store.entries.find(key);
    if (found == store.entries.end() || !found->second.series) return false;
    // Held by the series' own lock alone: a load does not wait for another series' load.
    const std::shared_ptr<KLine> series = found->second.series;
    // The same handover as in Kline_CopyKLineBlock: the series is locked before the store mutex is
    // freed, and the shared pointer, declared first, outlives the guard even if the key is deleted
    // meanwhile.
    std::lock_guard seriesLock(series->Lock());
    guard.unlock();
    if (fix)
        series->AddHisDataFix(bars, static_cast<std::int32_t>(count));
    else
        series->AddHisData(bars, static_cast<std::int32_t>(count));
    return true;
}

std::size_t Kline_SeriesCount() {
    Store& store = TheStore();
    std::lock_guard guard(store.mutex);
    return store.entries.size();
}

void Kline_CreatePlaybackSeries(const std::string& code) {
    Playback& playback = ThePlayback();
    std::lock_guard guard(playback.mutex);
    const std::int32_t market = Data_GetMarketEdition();
    // Assigning new holders discards the bars of an earlier playback. These series never enter the
    // store's table, so calls by key do not find them.
    for (std::int32_t period : {60, 3600})
        playback.series.insert_or_assign(period,
                                         MakeHolder(code, period, kPriceLast, kKlinePlaybackSeries, market));
    playback.running = true;
}

void Kline_PlaybackOnTick() {
    Playback& playback = ThePlayback();
    std::lock_guard guard(playback.mutex);
    if (!playback.running) return;
    // No series lock is needed: the series of this table are reached only under the playback
    // mutex.
    for (auto& [period, holder] : playback.series)
        holder.series->OnTick(g_PlaybackBar);
}

void Kline_ResetAll() {
    Playback& playback = ThePlayback();
    std::lock_guard guard(playback.mutex);
    // The emptied series stay in the table, so Kline_PlaybackBars still finds them, while the
    // cleared flag stops ticks and file writes until the next Kline_CreatePlaybackSeries.
    for (auto& [period, holder] : playback.series)
        holder.series->Reset();
    playback.running = false;
}

std::vector<BarRecord> Kline_PlaybackBars(std::int32_t period) {
    Playback& playback = ThePlayback();
    std::lock_guard guard(playback.mutex);
    const auto found = playback.series.find(period);
    return found == playback.series.end() ? std::vector<BarRecord>{} : found->second.series->LiveBars();
}

std::string Kline_DataDirFilePath(std::int32_t period) {
    std::string dataDir = File_GetSysSetValue("DataDir");
    // Must come before the folder check, which splits at "/" only: a "..\x" left as it is would
    // count as one ordinary name.
    Fun_ReplaceAll(dataDir, "\\", "/");
    if (!IsInsideProgramFolder(dataDir)) {
        File_Log("Kline_WriteDataDirFile", "DataDir=%s 不在程序目录下", dataDir.c_str());
        return {};
    }
    std::int32_t count = 0;
    char letter = 0;
    Data_GetPeriodUnit(period, count, letter);
    if (letter == 0) return {};
    char path[1024];
    // No separator is added before the letter, so DataDir brings its own: "data/" with letter M
    // and period 60 ends in "data/M/60_file.dat".
    std::snprintf(path, sizeof path, "%s%s%c/%d_file.dat", File_GetAppPath().c_str(), dataDir.c_str(), letter,
                  period);
    return path;
}

std::string Kline_WriteDataDirFile(const std::string& code, std::int32_t period) {
    Playback& playback = ThePlayback();
    std::lock_guard guard(playback.mutex);
    if (!playback.running) return {};
    // A period of 300 is built from the 60 series and 7200 from the 3600 series; 60 and 3600 are
    // their own base and need no conversion.
    const std::int32_t base = period < 3600 ? 60 : 3600;
    const auto found = playback.series.find(base);
    if (found == playback.series.end()) return {};
    const std::string basePath = Kline_DataDirFilePath(base);
    // The base file is written anew on each call, and before the conversion, which reads its bars
    // from that file and not from the series.
    if (basePath.empty() || !WriteBars(basePath, found->second.series->LiveBars())) return {};
    if (period == base) return basePath;
    const std::string periodPath = Kline_DataDirFilePath(period);
    // The conversion takes the store mutex while the playback mutex is held; code that takes them
    // the other way round could deadlock with this.
    if (periodPath.empty() || !Kline_CreatKbarData(code, period, basePath, periodPath)) return {};
    return periodPath;
}
