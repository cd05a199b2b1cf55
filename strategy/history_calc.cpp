#include "strategy/history_calc.h"

#include <fcntl.h>

#include <cstdio>
#include <optional>
#include <set>

#include "foundation/log_writer.h"
#include "foundation/mem_pool.h"
#include "foundation/time_helpers.h"
#include "marketstore/tick_store.h"
#include "platform/debug_output.h"
#include "platform/fd_io.h"
#include "platform/large_pages.h"
#include "refdata/chunk_cache.h"
#include "refdata/history_download.h"
#include "refdata/periods.h"
#include "refdata/playback_history.h"
#include "strategy/policy_engine.h"
#include "strategy/progress_map.h"
#include "strategy/view_manager.h"

namespace {

// One series to load for a view: what the binding was when the files were chosen.
struct SeriesLoad {
    ViewKey key = 0;
    int position = 0;
    std::string code;
    std::int32_t period = 0;
    std::int32_t entryKind = 0;
    std::string seriesKey;
    std::vector<std::string> files;
};

std::int32_t ProgressKey(ViewKey key) {
    return static_cast<std::int32_t>(key);
}

std::string SeriesKeyOf(const DataSourceRecord& record) {
    return record.kind != 0 ? record.text3 : record.text2;
}

// The entry's series as bound now; nothing when it holds no data or its chart series already
// reaches the end day.
std::optional<SeriesLoad> PlanLoad(ViewKey key, int position, const std::string& end) {
    PmViewLockGuard lock(key, L"history");
    const PolicyInfo* entry = Pm_FindEntry(key, position);
    if (!entry || !Pm_EntryHasData(*entry, 1) || entry->bound.empty()) return std::nullopt;
    const DataSourceRecord& main = *entry->bound[0];
    SeriesLoad load{key, position, main.code, main.kind, entry->kind, SeriesKeyOf(main), {}};
    if (load.seriesKey.empty()) return std::nullopt;
    if (main.kind != 0 && entry->kind == 2)
        if (const auto store = Pm_KlineStore();
            store && store->LastBarDayStart(load.seriesKey, Fun_ParseDateCompact(end)))
            return std::nullopt;
    return load;
}

// Chooses and downloads the files of the series; runs without the engine lock.
void FetchFiles(SeriesLoad& load, std::int32_t bars, const std::string& start, const std::string& end) {
    const std::int32_t progress = ProgressKey(load.key);
    if (load.period == 0) {
        Data_GetMainPlaybackData(1, 't', end, bars, load.files, progress, load.code);
        return;
    }
    std::int32_t count = 0;
    char letter = 'f';
    Data_GetPeriodUnit(load.period, count, letter);
    const std::int32_t wanted = Pm_RequestSize(load.period, bars);
    if (start == end && load.entryKind == 2)
        Data_LoadHisDayFile(count, letter, wanted, load.files, load.code);
    else if (bars == 0)
        Data_GetDataFromServerFromStartTime(count, letter, start, end, load.files, progress, load.code);
    else
        Data_GetMainPlaybackData(count, letter, end, wanted, load.files, progress, load.code);
    if (const auto store = Pm_KlineStore()) {
        const std::string own = store->WriteDataDirFile(load.code, load.period);
        if (!own.empty()) load.files.push_back(own);
    }
}

bool FillStore(const std::string& seriesKey, std::int32_t period, const std::vector<std::string>& files,
               bool fix, const char* caller) {
    if (files.empty()) {
        platform::DebugOutput("========== 服务器可能没有这个合约的数据 ==============\r\n");
        return false;
    }
    // Without a buffer the series would stay empty: wait for one, or fail the load.
    foundation::PoolBuffer buffer(CMemPoolFix::Instance(), caller, CMemPoolFix::kReaderWait);
    if (!buffer) {
        File_Log(caller, "没有可用的缓冲区, 历史数据未载入\r\n");
        return false;
    }
    auto* bars = reinterpret_cast<BarRecord*>(buffer.get());
    const std::size_t room =
        static_cast<std::size_t>(CMemPoolFix::Instance().BlockSize()) / sizeof(BarRecord) - 1;
    const auto store = Pm_KlineStore();
    for (auto file = files.rbegin(); file != files.rend(); ++file) {
        // Read through the descriptor: a stdio stream's open and close take the C library's one
        // lock of all streams, which the runners loading their days side by side would share.
        const platform::UniqueFd in(::open(file->c_str(), O_RDONLY | O_CLOEXEC));
        while (in.Valid()) {
            const std::ptrdiff_t read =
                platform::FdReadFull(in.Get(), buffer.get(), room * sizeof(BarRecord));
            const std::size_t n = read > 0 ? static_cast<std::size_t>(read) / sizeof(BarRecord) : 0;
            if (n == 0) break;
            if (period != 0) {
                if (store) store->AddHisData(seriesKey, bars, n, fix);
            } else {
                Tv_TickStore().AddHisData(bars, n, seriesKey);
            }
        }
    }
    return true;
}

// A K-line entry calculated after a formula of its view over the same series shows that
// formula's record, which holds every bar already, in place of a second copy of them. Live and
// playback series are fed by other threads and keep their own copy.
bool ShowCalculatedBars(ViewKey key, PolicyInfo& entry) {
    if (!entry.IsKlineEntry() || entry.kind == 1 || entry.kind == 2 || !entry.info ||
        entry.info->outputCount < 1)
        return false;
    const std::string& series = SeriesKeyOf(*entry.bound[0]);
    if (series.empty()) return false;
    for (int position : Pm_LivePositions(key)) {
        PolicyInfo* other = Pm_FindEntry(key, position);
        if (other == &entry) return false; // only formulas calculated before it
        if (!other || other->IsKlineEntry() || other->kind != entry.kind || other->bound.empty() ||
            other->lentBars || !Pm_EntryHasData(*other, 1))
            continue;
        DataSourceRecord& shown = *other->bound[0];
        if (SeriesKeyOf(shown) != series || shown.bars.empty()) continue;
        Pm_KeepSpareBars(entry.bound[0]->bars);
        entry.bound[0]->counter = shown.counter;
        entry.info->outputs[0].kline = &shown.bars;
        entry.showsLentBars = true;
        return true;
    }
    return false;
}

} // namespace

std::int32_t Pm_RequestSize(std::int32_t period, std::int32_t bars) {
    std::int32_t count = 0;
    char letter = 'f';
    Data_GetPeriodUnit(period, count, letter);
    const std::int32_t h = bars > 1000 ? bars : 1000;
    const std::int32_t d = bars > 1000 ? 3 : 2;
    if (letter == 's') return 2 * h;
    if (letter != 'f' || count < 5) return bars;
    if (count < 10) return d * h;
    if (count < 30) return 2 * d * h;
    return 3 * d * h;
}

std::string Pm_UseHisCalPolicy(std::int32_t kind, std::int32_t bars, const std::string& start,
                               const std::string& end, ViewKey key) {
    platform::DebugOutput("Pm_UseHisCalPolicy startTime=" + start + " endTime=" + end + "\r\n");
    Pm_CalcViewFromHis(key, start, end, kind, bars);
    Pm_CalcViewFromHis(kImportViewKey, start, end, kind, bars);
    return start;
}

void Pm_CalcViewFromHis(ViewKey key, const std::string& start, const std::string& end, std::int32_t kind,
                        std::int32_t bars) {
    Pm_LoadViewHisData(key, kind, bars, start, end);
    PmViewLockGuard lock(key, L"history");
    if (!Pm_HasView(key)) return;
    Pm_ScaleMapCount(ProgressKey(key), 0.75);
    const std::int32_t mode = Pm_GetPolicyRunMode(key);
    Pm_SetPolicyRunMode(key, HIS_DATA);
    for (int position : Pm_LivePositions(key))
        Pm_RecalcPolicyFromStore(kind, key, position);
    Pm_ScaleMapCount(ProgressKey(key), 0.87);
    Pm_SetPolicyRunMode(key, mode);
}

std::string Pm_LoadViewHisData(ViewKey key, std::int32_t kind, std::int32_t bars, const std::string& start,
                               const std::string& end) {
    int first = -1;
    {
        PmViewLockGuard lock(key, L"history");
        for (int position : Pm_LivePositions(key))
            if (const PolicyInfo* entry = Pm_FindEntry(key, position);
                entry && entry->kind == kind && entry->valid) {
                first = position;
                break;
            }
    }
    std::set<std::string> loaded;
    if (first >= 0) Pm_LoadPolicyHisData(key, first, loaded, bars, start, end);
    return start;
}

void Pm_LoadPolicyHisData(ViewKey key, int position, std::set<std::string>& loaded, std::int32_t bars,
                          const std::string& start, const std::string& end) {
    std::optional<SeriesLoad> load = PlanLoad(key, position, end);
    if (!load || loaded.count(load->seriesKey)) return;
    // The files are chosen and fetched without the engine lock: live passes go on meanwhile.
    FetchFiles(*load, bars, start, end);
    // Nobody rebinds a runner's entry while its thread loads it; the store has a lock of its own.
    PmViewLockGuard lock(key, L"history");
    const PolicyInfo* entry = Pm_FindEntry(key, position);
    if (!entry || !entry->valid || entry->bound.empty() || SeriesKeyOf(*entry->bound[0]) != load->seriesKey)
        return; // rebound meanwhile: the files are not this series'
    std::int32_t count = 0;
    char letter = 'f';
    if (load->period != 0) Data_GetPeriodUnit(load->period, count, letter);
    const bool stored = letter == 'h' || letter == 'm' || letter == 'w'
                            ? Pm_GetHisDataToStoreFix(load->seriesKey, load->period, load->files)
                            : Pm_GetHisDataToStore(load->seriesKey, load->period, load->files);
    if (stored) loaded.insert(load->seriesKey);
}

bool Pm_RequestHisData(std::vector<std::string>& target, std::int32_t period, const std::string& code,
                       const std::string& start, const std::string& end) {
    char line[256];
    std::snprintf(line, sizeof line, "\r\n=====向服务器申请数据 合约=%s startTime=%s endTime=%s 周期=%d\r\n",
                  code.c_str(), start.c_str(), end.c_str(), period);
    platform::DebugOutput(line);
    std::int32_t count = 0;
    char letter = 'f';
    Data_GetPeriodUnit(period, count, letter);
    Data_GetDataFromServer(count, letter, target, true, code, start, end);
    return true;
}

std::string Pm_UseHisCalPolicyFromKbarNum(std::int64_t time, std::int32_t bars, std::int32_t kind,
                                          ViewKey key) {
    if (key == 0) return "";
    platform::DebugOutput("Pm_UseHisCalPolicyFromKbarNum\r\n");
    const std::int64_t at = time != 0 ? (kind == 1 ? time - 86400 : time) : Fun_GetCurTime();
    const std::string day = Fun_TimeToString(at, kTimeCompactDate);
    if (Pm_GetViewBarCount(key) >= 10000) return day;
    Pm_UseHisCalPolicy(kind, bars == 0 ? 1000 : bars, day, day, key);
    return day;
}

bool Pm_RecalcPolicyFromStore(std::int32_t kind, ViewKey key, int position) {
    PmViewLockGuard lock(key, L"history");
    PolicyInfo* entry = Pm_FindEntry(key, position);
    if (!entry || !Pm_EntryHasData(*entry, 1) || entry->kind != kind || entry->bound.empty()) return false;
    Pm_ReturnLentBars(key, *entry);
    DataSourceRecord& main = *entry->bound[0];
    Pm_ClearFormula(*entry);
    main.bars.clear();
    main.counter = 0;
    main.newBar = 1;
    if (ShowCalculatedBars(key, *entry)) return true;
    // Each bar is appended and calculated in turn; the series takes its room once per
    // calculation: its own from an earlier run (a runner's), the engine's spare list where it is
    // large enough (its pages are there already), else fresh, mapped in on a thread of its own
    // ahead of the calculation. Fresh room is not advised for large pages: on the virtual
    // machines measured, a large page costs more to fault in than the small pages it spares.
    std::optional<platform::PagesFaultedInAhead> ahead;
    const auto take = [&](const BarRecord* bars, std::size_t n, std::size_t total) {
        if (total > main.bars.capacity() && !Pm_TakeSpareBars(main.bars, total))
            platform::ReserveFaultedInAhead(main.bars, total, ahead);
        const strategy::ExecuteRun execute(*entry);
        for (const BarRecord* bar = bars; bar != bars + n; ++bar) {
            main.bars.push_back(*bar);
            main.latest = *bar;
            // The formula sees no quotes in history, so its fills take the bar's range.
            main.latest.askPrice = 0;
            main.latest.bidPrice = 0;
            if (!execute.empty()) execute();
        }
    };
    const auto store = main.kind != 0 ? Pm_KlineStore() : nullptr;
    if (store && store->ReadKLine(main, take)) return true;
    DataSourceRecord scratch;
    scratch.code = main.code;
    scratch.kind = main.kind;
    scratch.priceSource = main.priceSource;
    scratch.text2 = main.text2;
    scratch.text3 = main.text3;
    if (store)
        store->CopyKLine(scratch);
    else if (main.kind == 0)
        Tv_TickStore().FillDataSource(scratch.text2, scratch.bars, scratch.counter);
    main.counter = scratch.counter;
    take(scratch.bars.data(), scratch.bars.size(), scratch.bars.size());
    return true;
}

bool Pm_GetHisDataToStore(const std::string& seriesKey, std::int32_t period,
                          const std::vector<std::string>& files) {
    return FillStore(seriesKey, period, files, false, "Pm_GetHisDataToStore");
}

bool Pm_GetHisDataToStoreFix(const std::string& seriesKey, std::int32_t period,
                             const std::vector<std::string>& files) {
    return FillStore(seriesKey, period, files, true, "Pm_GetHisDataToStoreFix");
}

void Pm_LimitPlaybackEnd(const std::string& start, std::string& end, std::int32_t n) {
    const std::int64_t from = Fun_ParseDateCompact(start);
    std::int64_t to = Fun_ParseDateCompact(end);
    const std::int64_t limit = n == 0             ? 15552000
                               : n == 1 || n == 2 ? 31104000
                               : n >= 3 && n < 30 ? 46656000
                                                  : 0;
    if (to >= from && limit != 0 && to - from > limit) to = from + limit;
    end = Fun_TimeToString(to, kTimeCompactDate);
}
