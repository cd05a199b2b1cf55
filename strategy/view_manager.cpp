/*
 * Feeds the formulas of each view with bars and runs them. An entry is bound to a market series,
 * which fills its first record, bound[0]. A pass asks the K-line or tick store what that series
 * gained, puts each bar into the record and executes the formula once per bar, so binding has to
 * come before any pass. Rebinding and clearing first give back bars that were lent out, then empty
 * the records and reset the formula. The entries are shared between threads, so the functions that
 * look them up by view key take a view lock first; the store pointer and the policy names have
 * small locks of their own.
 */
#include "strategy/view_manager.h"

#include <map>
#include <mutex>

#include "foundation/formula_catalogue.h"
#include "foundation/log_writer.h"
#include "foundation/request_paths.h"
#include "foundation/time_helpers.h"
#include "marketstore/tick_store.h"
#include "refdata/chunk_cache.h"
#include "refdata/instrument_info.h"
#include "refdata/periods.h"
#include "strategy/import_indicators.h"
#include "strategy/policy_engine.h"
#include "trading/orders/trade_env.h"

namespace {

// Guards only the pointer below. Callers take a copy of the shared_ptr and use the store after the
// lock is gone, so a store that is swapped out lives until its last user is done.
std::mutex g_storeLock;
std::shared_ptr<strategy::KlineStorePort> g_klineStore;

// Separate from the view locks, so a name can be looked up without waiting for a running pass.
std::mutex g_namesLock;
std::map<std::int32_t, std::pair<std::string, std::int32_t>> g_policyNames;

std::shared_ptr<strategy::KlineStorePort> KlineStore() {
    return Pm_KlineStore();
}

// Returns the key under which the store keeps the series, or an empty string when there is no
// store. Pm_DropBinding takes an empty key to mean that there is no series to delete.
std::string AddKLine(ViewKey key, std::int32_t period, std::int32_t priceSource, std::int32_t kind,
                     const std::string& code) {
    const auto store = KlineStore();
    return store ? store->AddKLine(key, period, priceSource, kind, Data_GetMarketEdition(), code)
                 : std::string();
}

// For a tick series, which price becomes each appended bar's close.
void ApplyPriceSource(BarRecord& bar, std::int32_t priceSource) {
    // With source 1, a bar with close 3500 and ask 3501 gets close 3501. Numbers not listed, 0 and
    // 3 among them, keep the close as it came.
    switch (priceSource) {
    case 1:
        bar.close = bar.askPrice;
        break;
    case 2:
        bar.close = bar.bidPrice;
        break;
    case 4:
        bar.close = bar.volume;
        break;
    case 5:
        bar.close = bar.askVolume;
        break;
    case 6:
        bar.close = bar.bidVolume;
        break;
    default:
        break;
    }
}

// The bars the main record's series gained since the last pass, into `gained`.
void GainedBars(DataSourceRecord& record, strategy::KlineStorePort* store, std::vector<BarRecord>& gained) {
    // Emptied first so that a series without a store leaves no bars of the previous entry behind,
    // which would otherwise be run for this one.
    gained.clear();
    if (record.kind != 0) {
        if (store) store->UpdateKLine(record, gained);
        return;
    }
    std::uint8_t updated = 0;
    Tv_TickStore().UpdateDataSource(record.text2, record.counter, record.bars, updated, gained);
    // For ticks the flag comes from the tick store on each pass and decides whether
    // Pm_UpdatePolicy appends or replaces the last bar.
    record.newBar = updated ? 1 : 0;
}

// Lent bars go back before anything is emptied, because other K-line entries may still point at
// them. Here only a K-line entry's own first record is emptied; the records of a formula are left
// to Pm_ClearFormula.
void ClearMainRecord(ViewKey key, PolicyInfo& entry) {
    Pm_ReturnLentBars(key, entry);
    Pm_ClearFormula(entry);
    if (entry.IsKlineEntry() && !entry.bound.empty()) {
        entry.bound[0]->bars.clear();
        entry.bound[0]->newBar = 0;
        entry.bound[0]->counter = 0;
    }
}

// Empties the entry's records (and, for playback, its series) and clears its formula.
void ClearEntry(ViewKey key, PolicyInfo& entry) {
    // Must come before the loop: the loop empties or gives away each record's bars, and these may
    // be lent from the store or shown by another entry.
    Pm_ReturnLentBars(key, entry);
    for (DataSourceRecord* record : entry.bound) {
        if (entry.kind == 1) {
            Tv_ClearTickData(record->text2);
            if (!record->text3.empty())
                if (const auto store = KlineStore()) store->ClearData(record->text3);
        }
        // A runner keeps its room for its next run; other views hand theirs to the engine's spare.
        if (entry.kind == kPmRunnerKind)
            record->bars.clear();
        else
            Pm_KeepSpareBars(record->bars);
        // The counter is passed to the store with the bars on a tick read, so both start over
        // together.
        record->counter = 0;
    }
    Pm_ClearFormula(entry);
}

} // namespace

namespace strategy {

// Each thread has one scratch that its passes reuse. If a formula starts another pass on the same
// thread while the first still walks its entries and gained bars, the inner pass finds the scratch
// busy and gets one of its own, so the outer lists are not overwritten.
PassScratchLease::PassScratchLease() {
    thread_local PassScratch shared;
    if (shared.busy) {
        own_ = std::make_unique<PassScratch>();
        scratch_ = own_.get();
    } else {
        scratch_ = &shared;
    }
    scratch_->busy = true;
}

// Frees the thread's scratch for the next pass; a scratch made for a nested pass goes with own_. A
// lease has to end on the thread that took it, since the busy flag is not locked.
PassScratchLease::~PassScratchLease() {
    scratch_->busy = false;
}

} // namespace strategy

// The binding is made on first use, under the lock, so two threads asking at once get the same
// store.
std::shared_ptr<strategy::KlineStorePort> Pm_KlineStore() {
    std::lock_guard guard(g_storeLock);
    if (!g_klineStore) g_klineStore = Pm_StoreKlineBinding();
    return g_klineStore;
}

// Passing null makes the next Pm_KlineStore call create the standard binding again.
void Pm_SetKlineStore(std::shared_ptr<strategy::KlineStorePort> store) {
    std::lock_guard guard(g_storeLock);
    g_klineStore = std::move(store);
}

// Returns the index of the new record in entry->bound, so the first bind gives 0, or -1 when the
// entry is missing or the plug-in returns no record. An entry that is neither a K-line entry nor
// has a plug-in binds nothing and gets the index of its last record, which is -1 when it has none.
int Pm_BindDataSource(ViewKey key, int position, std::int32_t period, std::int32_t priceSource,
                      const std::string& code) {
    PmViewLockGuard lock(key, L"view");
    PolicyInfo* entry = Pm_FindEntry(key, position);
    if (!entry) return -1;
    DataSourceRecord record;
    record.code = code;
    record.kind = period;
    record.priceSource = priceSource;
    // Period 0 means ticks, which have no K-line series, so text3 stays empty.
    if (period != 0) record.text3 = AddKLine(key, period, priceSource, entry->kind, code);
    if (entry->IsKlineEntry()) {
        // The record is held by pointer because bound and the output's kline keep addresses into
        // it; these must stay valid when ownRecords grows.
        entry->ownRecords.push_back(std::make_unique<DataSourceRecord>(std::move(record)));
        DataSourceRecord* own = entry->ownRecords.back().get();
        entry->bound.push_back(own);
        IndicatorOutput output;
        Pm_SetText(output.name, kKlineEntry);
        output.targetStyle = kStyleKline;
        output.kline = &own->bars;
        entry->info->AddOutput(output);
        Pm_SetText(entry->info->name, kKlineEntry);
        Pm_SetText(entry->info->chName, kKlineEntry);
    } else if (entry->pBindData && entry->formula) {
        // The plug-in answers with the record to be used from here on. The local one ends with
        // this function, so its address must not be stored.
        DataSourceRecord* copy = entry->pBindData(&record, entry->formula);
        if (!copy) return -1;
        entry->bound.push_back(copy);
    }
    return static_cast<int>(entry->bound.size()) - 1;
}

// Undoes lending in both directions: an entry that shows another's bars goes back to its own
// record, and bars that the store lent to this entry are returned. The flag is lowered before the
// search below calls this function for other entries, so the recursion visits each of them once at
// most.
void Pm_ReturnLentBars(ViewKey key, PolicyInfo& entry) {
    if (entry.showsLentBars) {
        entry.showsLentBars = false;
        if (!entry.bound.empty() && entry.info && entry.info->outputCount > 0)
            entry.info->outputs[0].kline = &entry.bound[0]->bars;
    }
    if (entry.bound.empty()) return;
    DataSourceRecord& main = *entry.bound[0];
    if (entry.lentBars) {
        entry.lentBars = false;
        entry.lentSeen = 0;
        if (const auto store = KlineStore()) store->ReturnBars(main);
    }
    // The K-line entries that showed these bars (lent by the store, or calculated from history
    // in this record) go back to their own (empty) records, which the next pass fills.
    for (int position = 0; PolicyInfo* other = Pm_FindEntry(key, position); ++position)
        if (other != &entry && other->showsLentBars && other->info &&
            other->info->outputs[0].kline == &main.bars)
            Pm_ReturnLentBars(key, *other);
}

// Ends the tick subscription and the K-line series of a record. It needs the old code and kind to
// clear the history cache, so it must run before they are overwritten. The keys are emptied
// afterwards, which makes a second call do nothing. The cache is cleared only when DeleteKLine
// returns true.
void Pm_DropBinding(ViewKey key, DataSourceRecord& record) {
    if (!record.text2.empty())
        Tv_TickStore().UnSubDataType(static_cast<std::uintptr_t>(key), record.text2, 0);
    if (!record.text3.empty()) {
        const auto store = KlineStore();
        if (store && store->DeleteKLine(record.text3)) Data_ClearHisCache(record.code, record.kind);
    }
    record.text2.clear();
    record.text3.clear();
}

// Points an entry's main record at another contract or period and returns the new series key. The
// result is empty for a missing or unbound entry, for ticks, and when nothing changed, so an empty
// string is not by itself a failure. The name is registered and the record cleared in each case
// where the entry has a record.
std::string Pm_ModifyDataToPolicy(ViewKey key, int position, std::int32_t period, std::int32_t priceSource,
                                  double funds, const std::string& code) {
    PmViewLockGuard lock(key, L"view");
    PolicyInfo* entry = Pm_FindEntry(key, position);
    if (!entry || entry->bound.empty()) return "";
    Pm_RegisterPolicyName(entry->id, entry->displayName, period, code);
    ClearMainRecord(key, *entry);
    DataSourceRecord& main = *entry->bound[0];
    // A rebind to the same data only clears.
    if (main.code == code && main.kind == period && main.priceSource == priceSource && period != 0) return "";
    // Has to precede the assignments below, since it reads main.code and main.kind of the old
    // binding.
    Pm_DropBinding(key, main);
    const std::string tickKey = Tv_SubHqData(static_cast<std::uintptr_t>(key), code, entry->kind);
    InstrumentRecord instrument;
    CFuturesInstrumentInfo::GetInstrumentInfo(code, instrument);
    main.code = code;
    main.kind = period;
    main.priceSource = priceSource;
    main.instrument = instrument;
    main.text2 = tickKey;
    main.newBar = 0;
    main.counter = 0;
    // Both amounts are set, so the next run starts with all its funds available.
    if (!entry->IsKlineEntry() && entry->formula) {
        entry->formula->m_initialFunds = funds;
        entry->formula->m_availableFunds = funds;
    }
    std::string result;
    if (period != 0) result = main.text3 = AddKLine(key, period, priceSource, entry->kind, code);
    entry->info->valCycle = period;
    return result;
}

// Rebinds the entry itself, then its imports under the same policy id. Imports are rebound even
// when the key comes back empty because the main data did not change. The inner call locks the
// same view again, so the lock has to be re-entrant.
std::string Pm_ModifyIndicator(ViewKey key, int position, std::int32_t period, std::int32_t priceSource,
                               double funds, const std::string& code) {
    PmViewLockGuard lock(key, L"view");
    const std::string klineKey = Pm_ModifyDataToPolicy(key, position, period, priceSource, funds, code);
    if (const PolicyInfo* entry = Pm_FindEntry(key, position); entry && !entry->importText.empty()) {
        std::vector<ImportIndicatorDesc> imports;
        RunImportClass::SplitImportIndicator(entry->importText, imports);
        // An import without a period of its own runs on the formula's period, never on ticks.
        for (ImportIndicatorDesc& desc : imports)
            if (desc.period == 0) desc.period = period;
        Pm_ImportManager().ModifyIndicator(imports, code, entry->id);
    }
    return klineKey;
}

// A formula that is not in the catalogue, or whose kind is 3 or lower, is skipped, and a name
// already stored for the id then stays. Otherwise the new name, built from display name, code and
// period text, replaces the old one.
void Pm_RegisterPolicyName(std::int32_t id, const std::string& displayName, std::int32_t period,
                           const std::string& code) {
    FormulaInfo info;
    if (!File_GetFormulaInfo(displayName, info) || info.kind <= 3) return;
    std::lock_guard guard(g_namesLock);
    g_policyNames[id] = {displayName + "_" + code + "_" + Data_GetPeriodText(period), 0};
}

std::string Pm_GetPolicyName(std::int32_t id) {
    std::lock_guard guard(g_namesLock);
    const auto it = g_policyNames.find(id);
    return it == g_policyNames.end() ? std::string() : it->second.first;
}

void Pm_SetVar(ViewKey key, int position) {
    // The data thread may be running the same formula: the engine lock serialises them (a
    // runner's parameters are set while it does not run).
    PmViewLockGuard lock(key, L"view");
    PolicyInfo* entry = Pm_FindEntry(key, position);
    if (!entry || entry->IsKlineEntry() || !entry->formula || !entry->info) return;
    // The list is emptied first because the plug-in is then handed the values one at a time, in
    // the order of info->parameters, without an index.
    entry->formula->m_paramValues.clear();
    for (int i = 0; i < entry->info->parameterCount; ++i)
        entry->pSetFormlaVar(entry->formula, entry->info->parameters[static_cast<std::size_t>(i)].value);
}

void Pm_SetPolicyAutoFilterTime(ViewKey key, int position, const AutoTradeParam& settings) {
    PmViewLockGuard lock(key, L"view");
    PolicyInfo* entry = Pm_FindEntry(key, position);
    if (!entry) return;
    File_Log("Pm_SetPolicyAutoFilterTime", "policyid=%d\r\n\r\n", entry->id);
    if (entry->displayName == kKlineEntry || !entry->formula) return;
    FormulaTradeSettings& trade = entry->formula->m_tradeSettings;
    trade.enabled = 1;
    // The count applies to buy type 5 only; for other types it is 0.
    trade.nBuyNum = settings.emBuyType == 5 ? settings.nBuyNum : 0;
    trade.addJump = settings.addJump;
    trade.dAddPrice = settings.dAddPrice;
    if (settings.isSetData) {
        trade.tradeDate1 = settings.tradeDate1;
        trade.tradeDate2 = settings.tradeDate2;
    }
    // A window whose switch is off keeps what it had.
    const auto window = [](TimeWindow& into, bool on, std::int64_t start, std::int64_t end) {
        if (on) into = TimeWindow{1, start, end};
    };
    window(trade.allowed, settings.isSetTradeTime, settings.tradeTime1, settings.tradeTime2);
    window(trade.excluded1, settings.isSetFilterTime1, settings.filterTime1, settings.filterTime2);
    window(trade.excluded2, settings.isSetFilterTime2, settings.filterTime3, settings.filterTime4);
    window(trade.excluded3, settings.isSetFilterTime3, settings.filterTime5, settings.filterTime6);
    // A close-out window runs from its time to the day session's end at 15:00:00, or to midnight
    // for a time after it (a night session); the formula closes out once inside it.
    constexpr std::int64_t kDayClose = 54000, kLastSecond = 86399;
    // A close-out at 14:55 (53700) ends at 54000, one at 22:30 (81000) ends at 86399. A time of
    // exactly 15:00 still counts as the day session, so its window starts and ends at 54000.
    const auto closeOutEnd = [&](std::int64_t secondsOfDay) {
        return secondsOfDay <= kDayClose ? kDayClose : kLastSecond;
    };
    window(trade.closeOut, settings.isCloseEveryDay, settings.sellTime, closeOutEnd(settings.sellTime));
    // The end-of-day close-out is one moment of one date, in whole seconds since 1970.
    const std::int64_t endDay = Fun_GetDayStart(settings.endCloseTime);
    window(trade.endOfDay, settings.isCloseEndDay, settings.endCloseTime,
           endDay + closeOutEnd(settings.endCloseTime - endDay));
}

void Pm_SetPolicyRunMode(ViewKey key, std::int32_t mode) {
    PmViewLockGuard lock(key, L"view");
    for (int position : Pm_LivePositions(key))
        if (PolicyInfo* entry = Pm_FindEntry(key, position); entry && entry->formula)
            entry->formula->m_runMode = mode;
}

// Answers with the first live formula's mode, which stands for the view because
// Pm_SetPolicyRunMode writes the same mode to all of them. 0 is also the answer when the view has
// no formula.
std::int32_t Pm_GetPolicyRunMode(ViewKey key) {
    PmViewLockGuard lock(key, L"view");
    for (int position : Pm_LivePositions(key))
        if (PolicyInfo* entry = Pm_FindEntry(key, position); entry && entry->formula)
            return entry->formula->m_runMode;
    return 0;
}

// Mode 2 leaves out playback entries (kind 1), which Pm_PlayBackCalPolicy runs instead; mode 1
// takes them too, so clearing and releasing reach them.
bool Pm_EntryHasData(const PolicyInfo& entry, int mode) {
    return (entry.HasModule() || entry.IsKlineEntry()) && entry.valid && !(mode == 2 && entry.kind == 1);
}

// Kind 0 clears entries of each kind. Imported entries belonging to a cleared entry are cleared
// along with it, by its id.
bool Pm_ClearData(ViewKey key, std::int32_t kind) {
    PmViewLockGuard lock(key, L"view");
    if (!Pm_HasView(key)) return false;
    for (int position = 0; PolicyInfo* entry = Pm_FindEntry(key, position); ++position) {
        if (!Pm_EntryHasData(*entry, 1) || (kind != 0 && entry->kind != kind)) continue;
        ClearEntry(key, *entry);
        Pm_ClearImportPolicyData(entry->id);
    }
    return true;
}

// Clears a single entry and, unlike Pm_ClearData, does not go on to the imports that belong to it.
bool Pm_ClearImportData(ViewKey key, int position) {
    PmLockGuard lock(L"view");
    PolicyInfo* entry = Pm_FindEntry(key, position);
    if (!entry || !Pm_EntryHasData(*entry, 1)) return false;
    File_Log("Pm_ClearImportData", "==============Pm_ClearImportData name=%s=================\r\n\r\n",
             entry->displayName.c_str());
    ClearEntry(key, *entry);
    return true;
}

// Empties the records and resets the formulas but, unlike Pm_ClearData, leaves a playback entry's
// stored series and the imports as they are.
bool Pm_ResetViewBars(ViewKey key) {
    PmViewLockGuard lock(key, L"view");
    if (!Pm_HasView(key)) return false;
    for (int position = 0; PolicyInfo* entry = Pm_FindEntry(key, position); ++position) {
        if (!Pm_EntryHasData(*entry, 1)) continue;
        Pm_ReturnLentBars(key, *entry);
        for (DataSourceRecord* record : entry->bound) {
            record->bars.clear();
            record->counter = 0;
        }
        Pm_ClearFormula(*entry);
    }
    return true;
}

// False means that there are no views at all. A key without live entries still gives true.
bool Pm_ReleaseViewPolicies(ViewKey key) {
    PmLockGuard lock(L"view");
    if (Pm_ViewKeys().empty()) return false;
    for (int position : Pm_LivePositions(key))
        if (const PolicyInfo* entry = Pm_FindEntry(key, position); entry && Pm_EntryHasData(*entry, 1))
            Pm_ReleasePolicy(key, position);
    return true;
}

// Adds to `keys` without emptying it. The entry at position 0 decides for its whole view, and a
// view without one is left out.
void Pm_GetPolicyAddrVec(std::vector<ViewKey>& keys) {
    PmLockGuard lock(L"view");
    for (ViewKey key : Pm_ViewKeys()) {
        if (key == kImportViewKey) continue;
        const PolicyInfo* first = Pm_FindEntry(key, 0);
        if (first && first->isPolicy == 0) keys.push_back(key);
    }
}

// Runs the live pass of one view for the contract of `live`. The code must match exactly, so a
// tick of rb2405x does not reach an entry on rb2405. The result tells whether the view had live
// entries, not whether a formula ran.
bool Pm_UpdatePolicy(ViewKey key, const BarRecord& live) {
    PmLockGuard lock(L"view");
    strategy::PassScratchLease lease;
    strategy::PassScratch& scratch = *lease;
    if (!Pm_LiveEntries(key, scratch.entries)) return false;
    const auto store = KlineStore();
    const std::string_view code = BarRecord_Code(live);
    for (PolicyInfo* entry : scratch.entries) {
        if (!Pm_EntryHasData(*entry, 2) || entry->bound.empty()) continue;
        DataSourceRecord& main = *entry->bound[0];
        if (main.code != code) continue; // another contract's entry gets no pass
        GainedBars(main, store.get(), scratch.gained);
        // Taken by value because ApplyPriceSource may change the close.
        for (BarRecord bar : scratch.gained) {
            // Without newBar the gained bar is a newer state of the last one and replaces it.
            // Raising newBar after an append makes the rest of the batch append too: an empty
            // record that gains two bars ends with two, not with the second over the first.
            if (!main.newBar && !main.bars.empty()) {
                main.bars.back() = bar;
            } else {
                if (main.kind == 0) ApplyPriceSource(bar, main.priceSource);
                main.bars.push_back(bar);
                main.newBar = 1;
            }
            main.latest = live;
            // Runs inside the loop, after the bar and `latest` are in place, so the formula sees
            // the series grow bar by bar. Three gained bars give three executions.
            Pm_RunExecute(*entry);
        }
    }
    return true;
}

void Pm_UpdatePolicyByEnv(const BarRecord& live) {
    if (g_tradeEnv == ENV_HIS_SIM)
        Pm_PlayBackCalPolicy(kImportViewKey, live);
    else
        Pm_UpdatePolicy(kImportViewKey, live);
}

// The playback counterpart of Pm_UpdatePolicy. It takes only entries of kind 1, does not compare
// contract codes and applies no price source. newBar is read but not changed here, so its value
// holds for the whole batch.
bool Pm_PlayBackCalPolicy(ViewKey key, const BarRecord& record) {
    PmLockGuard lock(L"view");
    strategy::PassScratchLease lease;
    strategy::PassScratch& scratch = *lease;
    if (!Pm_LiveEntries(key, scratch.entries)) return false;
    const auto store = KlineStore();
    for (PolicyInfo* entry : scratch.entries) {
        if (entry->kind != 1 || entry->bound.empty() || !store) continue;
        DataSourceRecord& main = *entry->bound[0];
        scratch.gained.clear();
        store->UpdateKLine(main, scratch.gained);
        for (const BarRecord& bar : scratch.gained) {
            if (main.newBar || main.bars.empty())
                main.bars.push_back(bar);
            else
                main.bars.back() = bar;
            main.latest = record;
            Pm_RunExecute(*entry);
        }
    }
    return true;
}

// Returns 1 even when there is no such entry or formula, so the result does not show that the
// position was stored. The counts are written as given, negative ones included.
int Pm_SynPolicyLogicPosition(ViewKey key, int position, std::int32_t longCount, double longPrice,
                              std::int32_t shortCount, double shortPrice) {
    PmLockGuard lock(L"view");
    if (PolicyInfo* entry = Pm_FindEntry(key, position); entry && entry->formula) {
        entry->formula->m_logicPositionLongCount = longCount;
        entry->formula->m_longAvgPrice = longPrice;
        entry->formula->m_logicPositionShortCount = shortCount;
        entry->formula->m_shortAvgPrice = shortPrice;
    }
    return 1;
}

// Leaves the four outputs untouched when there is no formula, and still returns 1, so callers
// should give them starting values.
int Pm_ReadPolicyLogicPosition(ViewKey key, int position, std::int32_t& longCount, double& longPrice,
                               std::int32_t& shortCount, double& shortPrice) {
    PmLockGuard lock(L"view");
    if (PolicyInfo* entry = Pm_FindEntry(key, position); entry && entry->formula) {
        longCount = entry->formula->m_logicPositionLongCount;
        longPrice = entry->formula->m_longAvgPrice;
        shortCount = entry->formula->m_logicPositionShortCount;
        shortPrice = entry->formula->m_shortAvgPrice;
    }
    return 1;
}

// `fills` is replaced only when the formula has some; otherwise it keeps what the caller had in
// it. The list is copied under the lock, so it stays usable while the formula goes on trading.
void Pm_GetPolicyFills(ViewKey key, int position, std::vector<FormulaFill>& fills) {
    PmViewLockGuard lock(key, L"view");
    if (PolicyInfo* entry = Pm_FindEntry(key, position);
        entry && entry->formula && !entry->formula->m_fills.empty())
        fills = entry->formula->m_fills;
}

bool Pm_GetLastPolicyFill(ViewKey key, int position, FormulaFill& fill) {
    PmViewLockGuard lock(key, L"view");
    PolicyInfo* entry = Pm_FindEntry(key, position);
    if (!entry || !entry->formula || entry->formula->m_fills.empty()) return false;
    fill = entry->formula->m_fills.back();
    return true;
}

// The first live entry with a record answers for the view. -1 means that no entry has a record, as
// distinct from a record without bars.
int Pm_GetViewBarCount(ViewKey key) {
    PmViewLockGuard lock(key, L"view");
    for (int position : Pm_LivePositions(key))
        if (PolicyInfo* entry = Pm_FindEntry(key, position); entry && !entry->bound.empty())
            return entry->bound[0]->BarCount();
    return -1;
}
