#include "strategy/run_policy.h"

#include <chrono>
#include <optional>
#include <vector>

#include "foundation/log_writer.h"
#include "foundation/text_helpers.h"
#include "marketstore/tick_conversion.h"
#include "strategy/import_indicators.h"
#include "strategy/policy_engine.h"
#include "strategy/view_manager.h"

namespace {

constexpr const char* kTag = "RunPolicyClass";

// The pass of an entry whose main record holds its series' own bars: the bars the series gained
// since the formula last ran are already there. False when the series lost bars meanwhile (it
// was emptied or cut); the entry then goes back to a copy. `later` is storage to reuse.
bool LentPass(PolicyInfo& entry, const BarRecord& latest, std::vector<BarRecord>& later) {
    DataSourceRecord& main = *entry.bound[0];
    const std::size_t seen = entry.lentSeen, n = main.bars.size();
    if (n == 0 || n < seen) return false;
    main.latest = latest;
    if (n <= seen + 1) {
        main.newBar = n > seen ? 1 : 0; // an appended bar, or the open bar changed in place
        Pm_RunExecute(entry);
    } else {
        // Several bars at once: each gets a pass of its own, as on a copy.
        later.assign(main.bars.begin() + static_cast<std::ptrdiff_t>(seen), main.bars.end());
        main.bars.resize(seen);
        for (const BarRecord& bar : later) {
            main.bars.push_back(bar);
            main.newBar = 1;
            Pm_RunExecute(entry);
        }
    }
    entry.lentSeen = n;
    return true;
}

// After a pass that brought the entry's record up to date with its series: from the next pass
// on, the record reads the store's own list in place of its copy. A K-line entry whose series is
// lent to another entry shows that list and drops its copy. Live and playback series are fed by
// other threads and stay copied.
void ShareSeriesBars(PolicyInfo& entry, strategy::KlineStorePort& store) {
    if (entry.kind == 1 || entry.kind == 2) return;
    DataSourceRecord& main = *entry.bound[0];
    if (entry.IsKlineEntry() && entry.info && entry.info->outputCount > 0)
        if (const std::vector<BarRecord>* lent = store.LentBars(main)) {
            entry.info->outputs[0].kline = lent;
            std::vector<BarRecord>().swap(main.bars);
            entry.showsLentBars = true;
            return;
        }
    if (store.LendBars(main)) {
        entry.lentBars = true;
        entry.lentSeen = main.bars.size();
    }
}

// One pass over the live entries of a model view: the bars each main record's series gained are
// appended (a finished bar) or replace the open one, and Execute runs with `latest` as the quote.
bool ModelPass(ViewKey key, const BarRecord& latest, const wchar_t* caller, strategy::KlineStorePort* store,
               bool locked = true) {
    std::optional<PmLockGuard> lock;
    if (locked) lock.emplace(caller);
    strategy::PassScratchLease lease;
    strategy::PassScratch& scratch = *lease;
    if (!Pm_LiveEntries(key, scratch.entries) || store == nullptr) return false;
    std::vector<BarRecord>& gained = scratch.gained;
    for (PolicyInfo* entry : scratch.entries) {
        if (!Pm_EntryHasData(*entry, 2) || entry->bound.empty() || entry->showsLentBars) continue;
        if (entry->lentBars) {
            if (LentPass(*entry, latest, gained)) continue;
            Pm_ReturnLentBars(key, *entry);
        }
        DataSourceRecord& main = *entry->bound[0];
        gained.clear();
        store->UpdateKLine(main, gained);
        for (const BarRecord& bar : gained) {
            if (!main.newBar && !main.bars.empty()) {
                main.bars.back() = bar;
            } else {
                main.bars.push_back(bar);
                main.newBar = 1;
            }
            if (entry->pExecute == nullptr || !entry->HasModule()) continue;
            main.latest = latest;
            Pm_RunExecute(*entry);
        }
        ShareSeriesBars(*entry, *store);
    }
    return true;
}

} // namespace

bool Pm_UpdateModelPolicy(ViewKey key, const BarRecord& bar) {
    return ModelPass(key, bar, L"Pm_UpdateModelPolicy", Pm_KlineStore().get());
}

bool Pm_UpdateModelFromStore(ViewKey key, const BarRecord& record) {
    return ModelPass(key, record, L"Pm_UpdateModelFromStore", Pm_KlineStore().get());
}

RunPolicyClass::~RunPolicyClass() {
    StopThread();
}

bool RunPolicyClass::PushData(const TickRecord& tick) {
    if (TickRecord_Text(tick.code) != m_code) return true;
    BarRecord bar{};
    Data_TickToKbar(tick, bar);
    {
        std::lock_guard lock(m_lock);
        m_queue.push_back(bar);
    }
    m_arrived.notify_one();
    return true;
}

void RunPolicyClass::Run() {
    while (m_run) {
        BarRecord bar;
        {
            std::unique_lock lock(m_lock);
            // An arrival wakes the thread at once; the timeout lets it see a stop.
            if (!m_arrived.wait_for(lock, std::chrono::milliseconds(10), [this] { return !m_queue.empty(); }))
                continue;
            bar = m_queue.front();
            m_queue.pop_front();
        }
        Pm_UpdateModelPolicy(Key(), bar);
    }
}

void RunPolicyClass::UpdateData(const BarRecord& record) {
    // The feed may write bars lent to the model's records, which are read under the engine lock;
    // a runner's records are read by its own thread alone.
    const bool locked = m_hrType != kPmRunnerKind;
    std::optional<PmLockGuard> lock;
    if (locked) lock.emplace(L"RunPolicyClass::UpdateData");
    const auto store = Pm_KlineStore();
    if (store) store->FeedSeries(m_klineKey, record, m_barFeed);
    // The imports compute on their own periods before the strategy reads them.
    if (HasImports()) {
        Pm_ImportOnTick(m_policyId, record);
        Pm_UpdatePolicyByEnv(record);
    }
    ModelPass(Key(), record, L"Pm_UpdateModelFromStore", store.get(), locked);
}

int RunPolicyClass::SetVar(const std::string& text) {
    File_Log(kTag, "智能加载策略参数=%s", text.c_str());
    if (text.empty()) {
        File_Log(kTag, "智能加载策略参数为空");
        return 0;
    }
    const ModelFormulaInfo info = GetModelInfo();
    if (info.policyInfo == nullptr) return 0;
    {
        PmViewLockGuard lock(Key(), L"RunPolicyClass::SetVar");
        const int count = info.policyInfo->parameterCount;
        if (count == 0) return 1;
        std::vector<std::string> pieces;
        Fun_SplitString(text, "/", pieces);
        if (static_cast<int>(pieces.size()) != count) {
            File_Log(kTag, "智能加载策略参数和指标的个数不一致 外部参数=%s nParam=%d", text.c_str(), count);
            return 0;
        }
        // Parameters keep their fractions, as the indicator settings do.
        for (int i = 0; i < count; ++i)
            info.policyInfo->parameters[static_cast<std::size_t>(i)].value = Fun_StringToDouble(pieces[i]);
    }
    ModifyData(m_settings.strCode, info.period);
    return 1;
}
