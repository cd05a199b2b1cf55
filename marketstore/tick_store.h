#pragma once

// The terminal's register of who wants quotes of which contract, and its store of ticks.
// Subscribers get a series key back and release with it. Live ticks of wanted contracts are
// filed as bars of the contract's series <code>_2_0 and queued for the strategy data thread.
//
// One store lock guards the series, the filter counts, the type map and its cache; every
// operation holds it for its whole work, except that the adapter is called, and the tick FIFO
// is filled, after it has been released. Readers get copies, never pointers into the store.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "marketstore/code_hash.h"
#include "marketstore/tick_fifo.h"
#include "quoteport/hq_api.h"
#include "records/bar_record.h"
#include "records/tick_record.h"

// Which consumers want a contract's ticks.
enum HqFilterType : std::int32_t {
    kHqFilterNone = 0,
    kHqFilterOthers = 1, // charts, strategies or order windows
    kHqFilterList = 2,   // only the quotes list
    kHqFilterBoth = 3,
};

// The only series type that reaches the adapter and whose owner number is always 0.
inline constexpr std::int32_t kLiveSeriesType = 2;

// The live bars a series keeps, newest last: what a tick chart shows and a strategy's tick feed
// reads between two passes, many times over. Older ones are dropped (about 2 MB per series), so a
// contract on a page costs no more the longer the session runs; readers of the whole day have
// taken the older ones already, and the history files hold them.
inline constexpr std::size_t kLiveBarsBound = 20000;

struct TickSeries {
    std::int32_t count = 0;
    std::int64_t firstTime = 0; // set by history intake only
    std::int64_t lastTime = 0;
    std::string code;       // the real contract
    std::string subscribed; // the code as subscribed
    std::int32_t type = kLiveSeriesType;
    // Arrival order. Kept in blocks: a day's ticks never move when the next one is appended,
    // so no append on the adapter's delivery thread copies the day's earlier ones.
    std::deque<BarRecord> liveBars;
    std::int64_t droppedLive = 0;       // live bars dropped from the front for the bound
    std::vector<BarRecord> historyBars; // newest first
};

class TickStore {
public:
    // Maps a continuous or main alias to its current contract; other codes come back unchanged.
    using RealCodeFn = std::function<std::string(const std::string& code)>;

    // Without a resolver the reference data's alias tables are asked.
    explicit TickStore(RealCodeFn realCode = {});

    // The adapter's subscription exports, bound by the terminal once the adapter is loaded;
    // null pointers unbind them (the calls then only log).
    void BindAdapter(Hq_Sub_CodeFunc sub, Hq_UnSub_CodeFunc unsub);

    // --- Subscriptions ----------------------------------------------------------------------
    // `owner` is the subscriber's identity (0: none, which does not count for the filter type).
    std::string SubDataType(std::uintptr_t owner, const std::string& code, std::uint8_t listFlag,
                            std::int32_t type);
    // Returns the contract's new filter type when an owner is given, else 0.
    std::int32_t UnSubDataType(std::uintptr_t owner, const std::string& key, std::uint8_t listFlag);
    std::string SubHqListData(const std::string& code, std::uintptr_t owner);
    std::string SubHqData(std::uintptr_t owner, const std::string& code, std::int32_t type);
    std::int32_t UnSubHqListData(std::uintptr_t owner, const std::string& key);
    void UnSubHqData(std::uintptr_t owner, const std::string& key);

    // Forward to the adapter with the real contract, which they return.
    std::string HqSubCode(const std::string& code);
    std::string HqUnSubCode(const std::string& code);

    // --- Filter counts ----------------------------------------------------------------------
    void FilterCodeAddData(const std::string& code, std::uint8_t listFlag);
    std::int32_t FilterCodeDelData(const std::string& code, std::uint8_t listFlag);
    std::int32_t FilterCodeCalData(const std::string& code);
    std::int32_t FilterCodeGetType(const TickRecord& tick);

    // --- Live ticks -------------------------------------------------------------------------
    // False when nobody wants the contract; otherwise files the tick (see the filter rules) and
    // queues a copy.
    bool OnDataDepth(const TickRecord& tick);
    // The strategy data thread's intake: the next queued tick that somebody still wants, with
    // its filter type written into byte 0; false when the FIFO is empty.
    bool TakeTick(TickRecord& out);
    // Every queued tick that somebody still wants, appended to `out` with its filter type, the
    // FIFO's and the store's lock each taken once; waiting up to `timeout` for the first when
    // asked to (QueueWaits::kUntilArrival: with no limit). How many were appended.
    std::size_t TakeTicks(std::vector<TickRecord>& out, std::chrono::milliseconds timeout = {});
    // The taker's pause after a pass (QueueWaits::PauseAfterPass): the intake's ticks end it.
    void PauseTaker(QueueWaits::Clock::duration length, QueueWaits::Clock::duration stretch) {
        fifo_.PauseAfterPass(length, stretch);
    }
    void WakeTakers() { fifo_.Wake(); }
    bool TakerWaits() const { return fifo_.TakerWaits(); }
    std::size_t QueuedTicks() const { return fifo_.Size(); }

    // --- Clearing ---------------------------------------------------------------------------
    void ClearAllData();
    bool ClearTickData(const std::string& key);
    // Unsubscribes and removes everything (the terminal stopped passing ticks first).
    void DeleteTickStore();

    // --- History and strategy feeds ---------------------------------------------------------
    bool OnHisDataDepth(const std::string& key, const BarRecord& bar);
    // `bars` oldest first.
    bool AddHisData(const BarRecord* bars, std::size_t count, const std::string& key);
    static std::string GetSeriesKey(const std::string& code, std::int32_t type, std::uintptr_t owner);
    // The live bar `index` places from the newest of <code>_<type>_0.
    bool GetLiveBar(const std::string& code, std::int32_t type, std::size_t index, BarRecord& out) const;
    bool GetLastTickBar(const std::string& code, BarRecord& out) const;
    // Appends the series' bars with per-tick volumes to `bars` (emptied by the caller) and sets
    // `historyCount` to the number of history bars (and of the live bars dropped for the bound).
    bool FillDataSource(const std::string& key, std::vector<BarRecord>& bars,
                        std::int32_t& historyCount) const;
    // Appends to `newBars` the live bars a data source (`bars`, `historyCount`) has not seen;
    // `updated` tells whether there were any.
    bool UpdateDataSource(const std::string& key, std::int32_t historyCount,
                          const std::vector<BarRecord>& bars, std::uint8_t& updated,
                          std::vector<BarRecord>& newBars) const;
    bool GetSeriesTimeRange(const std::string& key, std::int64_t& first, std::int64_t& last) const;
    // Local dates "YYYYMMDD" of the range; empty texts for 0 and for a key without a series.
    bool GetTickDateRange(const std::string& key, std::string& first, std::string& last) const;

    // --- Reading for tests and status -------------------------------------------------------
    std::optional<TickSeries> CopySeries(const std::string& key) const;
    std::optional<std::int32_t> FilterCount(const std::string& filterKey) const;
    std::int32_t StoredType(const std::string& code) const;

private:
    struct FilterEntry {
        std::int32_t count = 0;
        std::uint8_t listFlag = 0;
    };
    using SeriesMap = std::map<std::string, TickSeries, std::less<>>;

    std::string RealCode(const std::string& code) const;
    std::string ForwardToAdapter(const std::string& code, bool subscribe);
    // Drops one reference of `key`; true when the adapter is to be told, with the code in `code`.
    bool DropSeriesRef(const std::string& key, std::string& code);
    void FilterAddLocked(const std::string& code, std::uint8_t listFlag);
    std::int32_t FilterDelLocked(const std::string& code, std::uint8_t listFlag);
    std::int32_t FilterCalLocked(const std::string& code);
    std::int32_t TypeOfLocked(std::string_view code) { return EntryOfLocked(code).type; }
    static void EmptySeries(TickSeries& series);
    static void AppendLive(TickSeries& series, const BarRecord& bar);

    RealCodeFn realCode_;
    std::atomic<Hq_Sub_CodeFunc> sub_{nullptr};
    std::atomic<Hq_UnSub_CodeFunc> unsub_{nullptr};

    mutable std::mutex mutex_; // the store lock
    SeriesMap series_;
    std::map<std::string, FilterEntry, std::less<>> filters_;
    // What a live tick needs of its contract, found by one lookup of its code: the filter type
    // and the contract's live series <code>_2_0 (a map node, which never moves; null while the
    // series does not exist). Every live series is entered here when it is made. The type is
    // written under the store lock and read there too, except by the strategy data thread's
    // take, which reads it alone so as never to hold up the adapter's delivery of the next ticks.
    struct CodeEntry {
        std::atomic<std::int32_t> type{kHqFilterNone};
        TickSeries* live = nullptr;
    };
    // Entries never move either, so the one-entry cache keeps a pointer.
    CodeEntry& EntryOfLocked(std::string_view code);
    TickSeries& MakeLiveSeriesLocked(std::string_view code, CodeEntry& entry);

    marketstore::CodeMap<CodeEntry> codes_; // the type map
    bool filterTouched_ = false;
    std::string cachedCode_;
    CodeEntry* cached_ = nullptr;

    // The ticks queued for the strategy data thread, guarded by a lock of its own that is never
    // held while the store lock is taken. Each carries its contract's entry, so the taker reads
    // the type as it is then without looking the code up again.
    marketstore::TickFifo<const CodeEntry*> fifo_;
};

// The terminal's one store and the free functions the other subsystems call on it.
TickStore& Tv_TickStore();
std::string Tv_SubHqListData(const std::string& code, std::uintptr_t owner);
std::string Tv_SubHqData(std::uintptr_t owner, const std::string& code, std::int32_t type);
std::int32_t Tv_UnSubHqListData(std::uintptr_t owner, const std::string& key);
void Tv_UnSubHqData(std::uintptr_t owner, const std::string& key);
std::string Tv_Hq_Sub_Code(const std::string& code);
std::string Tv_Hq_UnSub_Code(const std::string& code);
std::int32_t Tv_FilterCodeGetType(const TickRecord& tick);
bool Tv_ClearTickData(const std::string& key);
void Tv_DeleteTickStore();
bool Tv_GetLastTickBar(const std::string& code, BarRecord& out);
bool Tv_GetTickDateRange(const std::string& key, std::string& first, std::string& last);

// The adapter's callbacks. The data callback runs on the adapter's data thread: while the
// terminal runs it files every alias copy of the tick and then the tick itself, and hands each
// accepted one to the K-line sink.
// A plain function: the data thread reads it per tick without a lock.
using TickSink = void (*)(const TickRecord& tick);
void Tv_SetTickIntake(bool running, TickSink klineSink);
void Tv_Hq_DataCallBack(const TickRecord* tick);
void Tv_Hq_MsgCallBack(const std::int32_t* statusCode);
