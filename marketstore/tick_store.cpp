/*
 * Counts subscriptions per series, passes them on to the quote adapter, and files the ticks of
 * wanted contracts as bars that are read back later. A subscription creates or reuses a series,
 * and one with an owner also raises a filter count; a code's filter counts decide in OnDataDepth
 * whether its ticks are kept. An accepted tick goes to the live series first and then to the FIFO,
 * whose takers drop it if its type has become none meanwhile. Stored bars carry cumulative
 * volumes, which FillDataSource and UpdateDataSource turn into per-tick ones. Callers of the
 * Locked helpers must already hold the store lock, which one thread cannot take twice.
 */
#include "marketstore/tick_store.h"

#include <algorithm>
#include <cinttypes>

#include "foundation/log_writer.h"
#include "foundation/time_helpers.h"
#include "marketstore/tick_conversion.h"
#include "refdata/instrument_info.h"

namespace {

// Must equal what GetSeriesKey appends for kLiveSeriesType and owner 0, or ticks and subscriptions
// would file into different series. UnSubDataType also relies on its length of 4.
constexpr std::string_view kLiveSuffix = "_2_0";
// Found anywhere in a subscribed code, this marks it as an alias in DropSeriesRef.
constexpr std::string_view kMainAlias = "ZL";

std::string LiveKey(std::string_view code) {
    std::string key(code);
    key += kLiveSuffix;
    return key;
}

// The flag is an 8-bit integer, which std::to_string writes as a number, so a code has at most the
// two keys <code>_0 and <code>_1 that FilterCalLocked looks up.
std::string FilterKey(const std::string& code, std::uint8_t listFlag) {
    return code + "_" + std::to_string(listFlag);
}

// Per-tick volume of a fed bar from the cumulative day volumes; a fall is a new day.
double FedVolume(double stored, double previous, bool clampLarge) {
    // Stored 130 after 100 gives 30; stored 12 after 5000 gives 12, the new day's volume so far.
    // With clampLarge a step of 1000 still passes, while 1001 becomes 0.
    const double d = stored - previous;
    if (d < 0) return stored;
    if (clampLarge && d > 1000) return 0;
    return d;
}

} // namespace

TickStore::TickStore(RealCodeFn realCode) : realCode_(std::move(realCode)) {}

// The two pointers are stored one after the other, not as a pair, so a concurrent call may see one
// new and one old.
void TickStore::BindAdapter(Hq_Sub_CodeFunc sub, Hq_UnSub_CodeFunc unsub) {
    sub_.store(sub);
    unsub_.store(unsub);
}

// A resolver that knows no contract may return an empty text; the code then stands for itself.
// Both callers run this without the store lock, so a slow resolver delays no tick.
std::string TickStore::RealCode(const std::string& code) const {
    std::string real = realCode_ ? realCode_(code) : CFuturesInstrumentInfo::GetRealCode(code);
    return real.empty() ? code : real;
}

// ---- Subscriptions ------------------------------------------------------------------------

std::string TickStore::SubDataType(std::uintptr_t owner, const std::string& code, std::uint8_t listFlag,
                                   std::int32_t type) {
    if (code.empty()) return {};
    // Live series always use owner 0, so all subscribers of a code share one series and one count.
    // Other types get a series for each owner.
    const std::string key = GetSeriesKey(code, type, type == kLiveSeriesType ? 0 : owner);
    const std::string real = RealCode(code);
    std::int32_t count = 0;
    {
        std::lock_guard lock(mutex_);
        auto [it, created] = series_.try_emplace(key);
        TickSeries& series = it->second;
        // A series can already exist here, either from an earlier subscription or because a tick
        // made it with count 0. Its codes then stay as they are and only the count rises.
        if (created) {
            series.code = real;
            series.subscribed = code;
            series.type = type;
            if (type == kLiveSeriesType) EntryOfLocked(code).live = &series;
        }
        count = ++series.count;
    }
    // Each live subscription is forwarded, not just the first, whereas a release reaches the
    // adapter only when the count runs out. The call must stay outside the lock block above.
    if (type == kLiveSeriesType) HqSubCode(code);
    File_Log("TickStore::SubDataType", "~~~订阅合约=%s,计数=%d", code.c_str(), count);
    if (owner != 0) FilterCodeAddData(code, listFlag);
    return key;
}

// The series stays in the map after its last release, emptied and with count 0, so the pointers in
// the type map and the caller's iterator remain valid.
bool TickStore::DropSeriesRef(const std::string& key, std::string& code) {
    auto it = series_.find(key);
    if (it == series_.end()) return false;
    TickSeries& series = it->second;
    if (--series.count > 0) return false;
    // A surplus release, or one on a series that a tick made, takes the count to -1. Back at 0,
    // the next subscription counts as 1 again.
    series.count = std::max(series.count, 0);
    EmptySeries(series);
    // Only live series ever reached the adapter.
    if (series.type != kLiveSeriesType) return false;
    code = series.subscribed;
    const auto stillWanted = [this](const std::string& liveKey) {
        auto other = series_.find(liveKey);
        return other != series_.end() && other->second.count >= 1;
    };
    // Suppose cuZL stands for cu2405 and both are subscribed once. Releasing cuZL finds cu2405_2_0
    // with count 1 and returns false; releasing cu2405 afterwards finds no alias with a count left
    // and returns true.
    if (code.find(kMainAlias) != std::string::npos) {
        // An alias never unsubscribes a contract still subscribed under its own code.
        return !stillWanted(LiveKey(series.code));
    }
    // Nor does the contract silence an alias that still stands for it.
    for (const auto& [otherKey, other] : series_) {
        // Compares the real contract of the other series with the released code; the test on the
        // subscribed code keeps the series from matching itself.
        if (other.type == kLiveSeriesType && other.count >= 1 && other.code == code &&
            other.subscribed != code)
            return false;
    }
    return true;
}

std::int32_t TickStore::UnSubDataType(std::uintptr_t owner, const std::string& key, std::uint8_t listFlag) {
    // Fallback for a key without a series: cutting the four characters of the live suffix leaves
    // the code, so the filter count below can still be released.
    std::string code = key.size() > kLiveSuffix.size() ? key.substr(0, key.size() - 4) : key;
    bool tellAdapter = false;
    std::int32_t count = 0;
    {
        std::lock_guard lock(mutex_);
        auto it = series_.find(key);
        // Read before the drop, because DropSeriesRef returns early while references remain and
        // then leaves the code untouched.
        if (it != series_.end()) code = it->second.subscribed;
        tellAdapter = DropSeriesRef(key, code);
        if (it != series_.end()) count = it->second.count;
    }
    if (tellAdapter) HqUnSubCode(code);
    File_Log("TickStore::UnSubDataType", "***取消订阅合约=%s,计数=%d", code.c_str(), count);
    // The list flag has to match the one used to subscribe, since each flag has its own count.
    return owner != 0 ? FilterCodeDelData(code, listFlag) : 0;
}

// Counts under list flag 1, so it is released with UnSubHqListData; SubHqData counts under flag 0
// and pairs with UnSubHqData.
std::string TickStore::SubHqListData(const std::string& code, std::uintptr_t owner) {
    if (code.empty()) return {};
    return SubDataType(owner, code, 1, kLiveSeriesType);
}

std::string TickStore::SubHqData(std::uintptr_t owner, const std::string& code, std::int32_t type) {
    File_Log("Tv_SubHqData", "Tv_SubHqData strSubCode=%s", code.c_str());
    if (code.empty()) return {};
    return SubDataType(owner, code, 0, type);
}

std::int32_t TickStore::UnSubHqListData(std::uintptr_t owner, const std::string& key) {
    return key.empty() ? 0 : UnSubDataType(owner, key, 1);
}

void TickStore::UnSubHqData(std::uintptr_t owner, const std::string& key) {
    if (!key.empty()) UnSubDataType(owner, key, 0);
}

std::string TickStore::ForwardToAdapter(const std::string& code, bool subscribe) {
    const std::string real = RealCode(code);
    if (subscribe) {
        File_Log("Tv_Hq_Sub_Code", "==========发送到适配器订阅  strCode=%s=========\r", code.c_str());
        // The pointer is loaded once into a local, so an unbind between the test and the call
        // cannot turn it into null.
        if (Hq_Sub_CodeFunc sub = sub_.load()) sub(real.c_str());
    } else {
        File_Log("Tv_Hq_UnSub_Code", "==========发送到适配器取消订阅   strCode=%s========\r", code.c_str());
        if (Hq_UnSub_CodeFunc unsub = unsub_.load()) unsub(real.c_str());
    }
    return real;
}

std::string TickStore::HqSubCode(const std::string& code) {
    return ForwardToAdapter(code, true);
}

std::string TickStore::HqUnSubCode(const std::string& code) {
    return ForwardToAdapter(code, false);
}

// ---- Filter counts ------------------------------------------------------------------------

void TickStore::FilterCodeAddData(const std::string& code, std::uint8_t listFlag) {
    std::lock_guard lock(mutex_);
    FilterAddLocked(code, listFlag);
}

std::int32_t TickStore::FilterCodeDelData(const std::string& code, std::uint8_t listFlag) {
    std::lock_guard lock(mutex_);
    return FilterDelLocked(code, listFlag);
}

std::int32_t TickStore::FilterCodeCalData(const std::string& code) {
    std::lock_guard lock(mutex_);
    return FilterCalLocked(code);
}

// The type is recalculated after the count has changed, so the next tick of the code already sees
// the new subscriber.
void TickStore::FilterAddLocked(const std::string& code, std::uint8_t listFlag) {
    const std::string key = FilterKey(code, listFlag);
    FilterEntry& entry = filters_[key];
    ++entry.count;
    entry.listFlag = listFlag;
    filterTouched_ = true;
    File_Log("Tv_FilterCodeAddData", "添加过滤合约=%s 计数=%d 是否列表数据=%d", key.c_str(), entry.count,
             listFlag);
    FilterCalLocked(code);
}

std::int32_t TickStore::FilterDelLocked(const std::string& code, std::uint8_t listFlag) {
    const std::string key = FilterKey(code, listFlag);
    File_Log("Tv_FilterCodeDelData", "删除过滤合约=%s 是否列表数据=%d", key.c_str(), listFlag);
    auto it = filters_.find(key);
    if (it != filters_.end()) {
        filterTouched_ = true;
        const std::int32_t count = --it->second.count;
        File_Log("Tv_FilterCodeDelData", "删除过滤合约=%s 计数=%d", key.c_str(), count);
        // An entry is erased at zero because FilterCalLocked tests only whether the key exists,
        // not its count.
        if (count <= 0) filters_.erase(it);
    }
    return FilterCalLocked(code);
}

// Adds 1 for a flag 0 entry and 2 for a flag 1 entry, so a code wanted by a chart and by the
// quotes list gets 3. Several charts still add only 1.
std::int32_t TickStore::FilterCalLocked(const std::string& code) {
    if (!filterTouched_) return kHqFilterNone;
    std::int32_t type = kHqFilterNone;
    if (filters_.count(FilterKey(code, 0))) type += kHqFilterOthers;
    if (filters_.count(FilterKey(code, 1))) type += kHqFilterList;
    File_Log("Tv_FilterCodeCalData", "计算过滤订阅合约=%s,类型r=%d", code.c_str(), type);
    // The cache points at the entry, so it never serves a stale type: that would drop ticks
    // after a new subscription or keep them after a release.
    EntryOfLocked(code).type = type;
    return type;
}

// Creates a missing entry with type none. Consecutive ticks of one contract skip the map lookup;
// the code is copied into the cache because the view may point into a tick that is soon gone.
TickStore::CodeEntry& TickStore::EntryOfLocked(std::string_view code) {
    if (cached_ != nullptr && cachedCode_ == code) return *cached_;
    cached_ = &codes_[code];
    cachedCode_.assign(code);
    return *cached_;
}

// Used when a tick arrives before anyone subscribed to the live series, for instance when the only
// subscription is of another type. The count stays 0, as no subscriber holds it.
TickSeries& TickStore::MakeLiveSeriesLocked(std::string_view code, CodeEntry& entry) {
    auto [it, created] = series_.try_emplace(LiveKey(code));
    if (created) {
        it->second.code.assign(code);
        it->second.subscribed.assign(code);
    }
    entry.live = &it->second;
    return it->second;
}

std::int32_t TickStore::FilterCodeGetType(const TickRecord& tick) {
    std::lock_guard lock(mutex_);
    return TypeOfLocked(TickRecord_Text(tick.code));
}

// ---- Live ticks ---------------------------------------------------------------------------

bool TickStore::OnDataDepth(const TickRecord& tick) {
    BarRecord bar{};
    // The conversion needs nothing from the store, so it is done before the lock is taken.
    Data_TickToKbar(tick, bar);
    const std::string_view code = TickRecord_Text(tick.code);
    const CodeEntry* queued = nullptr;
    {
        std::lock_guard lock(mutex_);
        CodeEntry& entry = EntryOfLocked(code);
        if (entry.type == kHqFilterNone) return false;
        TickSeries* live = entry.live;
        // A contract wanted only by the quotes list gets no series made for it here, but a series
        // that exists already is still filled.
        if (live == nullptr && entry.type != kHqFilterList) live = &MakeLiveSeriesLocked(code, entry);
        if (live != nullptr) AppendLive(*live, bar);
        queued = &entry;
    }
    // The entry pointer may leave the lock because entries are never removed, not even by
    // DeleteTickStore.
    fifo_.Push(tick, queued);
    return true;
}

bool TickStore::TakeTick(TickRecord& out) {
    TickRecord tick;
    const CodeEntry* entry = nullptr;
    while (fifo_.TryPop(tick, entry)) {
        // The type is the one at the time of taking, not of arrival, so ticks queued before a last
        // release are skipped. Relaxed order is enough, since no other data is reached through
        // this value.
        const std::int32_t type = entry->type.load(std::memory_order_relaxed);
        if (type == kHqFilterNone) continue;
        out = tick;
        out.filterType = static_cast<std::uint8_t>(type);
        return true;
    }
    return false;
}

std::size_t TickStore::TakeTicks(std::vector<TickRecord>& out, std::chrono::milliseconds timeout) {
    // Kept per thread so that their memory is reused by the next pass.
    thread_local std::vector<TickRecord> ticks;
    thread_local std::vector<const CodeEntry*> entries;
    if (fifo_.TakeAll(ticks, entries, timeout) == 0) return 0;
    // The wanted ones close up in place, each with its type; an empty `out` takes them whole.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < ticks.size(); ++i) {
        const std::int32_t type = entries[i]->type.load(std::memory_order_relaxed);
        if (type == kHqFilterNone) continue;
        // The write position never passes the read position, so no unread tick is overwritten.
        // With types 1, 0, 2 the third tick moves to index 1 and two are kept.
        if (kept != i) ticks[kept] = ticks[i];
        ticks[kept++].filterType = static_cast<std::uint8_t>(type);
    }
    ticks.resize(kept);
    if (out.empty())
        out.swap(ticks);
    else
        out.insert(out.end(), ticks.begin(), ticks.end());
    return kept;
}

// ---- Clearing -----------------------------------------------------------------------------

void TickStore::AppendLive(TickSeries& series, const BarRecord& bar) {
    series.liveBars.push_back(bar);
    if (series.liveBars.size() <= kLiveBarsBound) return;
    // Each call adds one bar, so removing one is enough to restore the bound. Dropped and kept
    // bars together give the number received since the series was last emptied.
    series.liveBars.pop_front();
    ++series.droppedLive;
}

void TickStore::EmptySeries(TickSeries& series) {
    // Swapping with a temporary frees the memory, which clear() need not do. Count, codes and type
    // are left alone, so a cleared series stays subscribed.
    std::deque<BarRecord>().swap(series.liveBars);
    series.droppedLive = 0;
    std::vector<BarRecord>().swap(series.historyBars);
    series.firstTime = 0;
    series.lastTime = 0;
}

void TickStore::ClearAllData() {
    std::lock_guard lock(mutex_);
    File_Log("TickStore::ClearAllData", "清除所有合约TICK数据");
    for (auto& [key, series] : series_) {
        File_Log("TickStore::ClearAllData", "清除%s的Tick数据", key.c_str());
        EmptySeries(series);
    }
    File_Log("TickStore::ClearAllData", "清除所有合约TICK数据 结束");
}

bool TickStore::ClearTickData(const std::string& key) {
    std::lock_guard lock(mutex_);
    auto it = series_.find(key);
    if (it == series_.end()) return false;
    EmptySeries(it->second);
    return true;
}

void TickStore::DeleteTickStore() {
    std::vector<std::string> keys;
    {
        std::lock_guard lock(mutex_);
        filters_.clear();
        for (auto& [key, series] : series_) {
            // With the count set to 1, the single release below is the last one for every key,
            // however many subscribers there were. An alias and its contract protect each other
            // until the second is released, so the adapter is told once for the pair.
            series.count = 1;
            // The keys are collected first because UnSubDataType takes the store lock itself.
            keys.push_back(key);
        }
    }
    for (const std::string& key : keys)
        UnSubDataType(0, key, 0);
    std::lock_guard lock(mutex_);
    // Clearing destroys the series, so the live pointers are reset under the same lock, before
    // another tick could use them. The entries themselves stay for ticks still in the FIFO.
    series_.clear();
    for (auto& [code, entry] : codes_)
        entry.live = nullptr;
}

// ---- History and strategy feeds -----------------------------------------------------------

bool TickStore::OnHisDataDepth(const std::string& key, const BarRecord& bar) {
    std::lock_guard lock(mutex_);
    auto it = series_.find(key);
    if (it == series_.end()) return false;
    // Only the last time is moved here; the bar itself joins the live bars and falls under their
    // bound.
    it->second.lastTime = static_cast<std::int64_t>(bar.time);
    File_Log("TickStore::OnHisDataDepth", "tick %s", std::string(BarRecord_Code(bar)).c_str());
    AppendLive(it->second, bar);
    return true;
}

bool TickStore::AddHisData(const BarRecord* bars, std::size_t count, const std::string& key) {
    std::lock_guard lock(mutex_);
    auto it = series_.find(key);
    if (it == series_.end()) return false;
    if (count == 0 || bars == nullptr) return true;
    TickSeries& series = it->second;
    const auto oldest = static_cast<std::int64_t>(bars[0].time);
    const auto newest = static_cast<std::int64_t>(bars[count - 1].time);
    // Batches must arrive from newer to older. After times 100 to 200, a batch of 40 to 90 is
    // appended behind them and firstTime becomes 40. A batch whose newest bar is not older than
    // firstTime is skipped whole, and the result is still true.
    if (series.firstTime == 0 || newest < series.firstTime) {
        series.firstTime = oldest;
        if (series.lastTime == 0) series.lastTime = newest;
        for (std::size_t i = count; i-- > 0;)
            series.historyBars.push_back(bars[i]);
    }
    return true;
}

std::string TickStore::GetSeriesKey(const std::string& code, std::int32_t type, std::uintptr_t owner) {
    return code + "_" + std::to_string(type) + "_" + std::to_string(owner);
}

bool TickStore::GetLiveBar(const std::string& code, std::int32_t type, std::size_t index,
                           BarRecord& out) const {
    std::lock_guard lock(mutex_);
    auto it = series_.find(GetSeriesKey(code, type, 0));
    // The size test also protects the unsigned subtraction below from wrapping.
    if (it == series_.end() || it->second.liveBars.size() <= index) return false;
    const auto& live = it->second.liveBars;
    out = live[live.size() - 1 - index];
    return true;
}

bool TickStore::GetLastTickBar(const std::string& code, BarRecord& out) const {
    return GetLiveBar(code, kLiveSeriesType, 0, out);
}

bool TickStore::FillDataSource(const std::string& key, std::vector<BarRecord>& bars,
                               std::int32_t& historyCount) const {
    std::lock_guard lock(mutex_);
    auto it = series_.find(key);
    if (it == series_.end()) return false;
    const TickSeries& series = it->second;
    const auto& history = series.historyBars;
    const auto& live = series.liveBars;
    if (history.empty() && live.empty()) return false;
    // Newest history time: live bars up to and including it are left out, so the overlap is not
    // fed twice.
    const std::int64_t boundary = history.empty() ? 0 : static_cast<std::int64_t>(history.front().time);
    // Starting from the first bar's own volume makes that bar 0, as nothing is known before it.
    // Stored volumes 100, 130, 150 are fed as 0, 30, 20.
    double previous = history.empty() ? live.front().volume : history.back().volume;
    const auto feed = [&](const BarRecord& stored) {
        BarRecord fed = stored;
        fed.volume = FedVolume(stored.volume, previous, true);
        bars.push_back(fed);
        previous = stored.volume;
    };
    // History is stored newest first, so it is walked backwards to feed the oldest bar first.
    for (auto bar = history.rbegin(); bar != history.rend(); ++bar)
        feed(*bar);
    for (const BarRecord& bar : live) {
        if (static_cast<std::int64_t>(bar.time) > boundary) feed(bar);
    }
    // The live bars dropped for the bound count with the history: the source starts after them,
    // so its updates start at the bars it lacks.
    historyCount = static_cast<std::int32_t>(history.size() + static_cast<std::size_t>(series.droppedLive));
    return true;
}

bool TickStore::UpdateDataSource(const std::string& key, std::int32_t historyCount,
                                 const std::vector<BarRecord>& bars, std::uint8_t& updated,
                                 std::vector<BarRecord>& newBars) const {
    std::lock_guard lock(mutex_);
    updated = 0;
    auto it = series_.find(key);
    if (it == series_.end()) return false;
    const auto& live = it->second.liveBars;
    const auto kept = static_cast<std::int64_t>(live.size());
    // Counted with the dropped ones: the data source has seen them.
    const std::int64_t liveCount = it->second.droppedLive + kept;
    // A source filled from 100 history and 50 live bars holds 150; once 53 live bars have arrived,
    // 100 + 53 - 150 = 3 are fresh. If more were missed than are kept, only the kept ones can be
    // delivered.
    const std::int64_t fresh =
        std::min<std::int64_t>(historyCount + liveCount - static_cast<std::int64_t>(bars.size()), kept);
    if (fresh < 1) return false;
    const std::uint32_t last = bars.empty() ? 0 : static_cast<std::uint32_t>(bars.back().time);
    const std::size_t start = live.size() - static_cast<std::size_t>(fresh);
    // The difference starts from the bar before the first new one, so no update loses the
    // volume of its first tick.
    double previous = live[start > 0 ? start - 1 : start].volume;
    for (std::size_t i = start; i < live.size(); ++i) {
        const BarRecord& stored = live[i];
        // The count can include live bars that FillDataSource left out as overlapping the history;
        // their times are not later than the source's last bar, so they are skipped here.
        if (static_cast<std::uint32_t>(stored.time) > last) {
            BarRecord fed = stored;
            // Large steps are not clamped here: 1500 between two ticks is passed on as 1500, where
            // FillDataSource would give 0.
            fed.volume = FedVolume(stored.volume, previous, false);
            newBars.push_back(fed);
        }
        // Moves on for skipped bars too, so the next fed bar gets only its own step.
        previous = stored.volume;
    }
    updated = 1;
    return true;
}

// Without history bars both times stay 0, even if live bars exist. Otherwise the range runs from
// the oldest history bar to the newest live bar, or to the newest history bar when there are no
// live ones.
bool TickStore::GetSeriesTimeRange(const std::string& key, std::int64_t& first, std::int64_t& last) const {
    std::lock_guard lock(mutex_);
    auto it = series_.find(key);
    if (it == series_.end()) return false;
    const TickSeries& series = it->second;
    first = last = 0;
    if (!series.historyBars.empty()) {
        first = static_cast<std::int64_t>(series.historyBars.back().time);
        last = static_cast<std::int64_t>(series.historyBars.front().time);
        if (!series.liveBars.empty()) last = static_cast<std::int64_t>(series.liveBars.back().time);
    }
    return true;
}

bool TickStore::GetTickDateRange(const std::string& key, std::string& first, std::string& last) const {
    std::int64_t from = 0;
    std::int64_t to = 0;
    // Cleared before the lookup, so a failed call leaves no old dates behind.
    first.clear();
    last.clear();
    if (!GetSeriesTimeRange(key, from, to)) return false;
    if (from != 0) first = Fun_TimeToString(from, kTimeCompactDate);
    if (to != 0) last = Fun_TimeToString(to, kTimeCompactDate);
    return true;
}

// ---- Reading ------------------------------------------------------------------------------

std::optional<TickSeries> TickStore::CopySeries(const std::string& key) const {
    std::lock_guard lock(mutex_);
    auto it = series_.find(key);
    if (it == series_.end()) return std::nullopt;
    return it->second;
}

std::optional<std::int32_t> TickStore::FilterCount(const std::string& filterKey) const {
    std::lock_guard lock(mutex_);
    auto it = filters_.find(filterKey);
    if (it == filters_.end()) return std::nullopt;
    return it->second.count;
}

std::int32_t TickStore::StoredType(const std::string& code) const {
    std::lock_guard lock(mutex_);
    // Find adds no entry for an unknown code, unlike the lookup behind FilterCodeGetType, and
    // leaves the one-entry cache untouched.
    const CodeEntry* entry = codes_.Find(code);
    return entry == nullptr ? kHqFilterNone : entry->type.load();
}
