#pragma once

// The strategy engine's core: every formula loaded in the process, by view. Entries keep their
// position in the view for the life of the view; a released entry stays as a dead entry. One
// recursive engine lock guards the tables and every formula held in them.

#include <cstdint>
#include <string>
#include <vector>

#include "strategy/policy_info.h"

// Resets the engine; `hostTag` ("main", "script", "eval", "Optimize") names the copies. Clears
// the plug-in copies that hosts which were killed left behind.
bool Pm_Init(const std::string& hostTag);
// Releases every entry of every view, then deletes the private copies.
bool Pm_Release();

// Loads the plug-in at `dllPath` (relative to the program folder, below system/formula/) or the
// K-line pseudo entry ("K线") into the view. The position of the new entry; -1 for an empty
// path, a plug-in that cannot be copied or loaded or lacks an export; -2 for an engine version
// other than "V1.1" or a failed creation. `id` gets the entry id (not for "K线").
int Pm_CreateIndicatorFun(std::int32_t kind, ViewKey key, std::int32_t* id, const std::string& dllPath,
                          const std::string& typeName);
int Pm_CreateIndicator(std::int32_t kind, ViewKey key, std::int32_t idSlot, const std::string& dllPath,
                       const std::string& typeName);
int Pm_CreatePolicy(const std::string& dllPath, ViewKey key, std::int32_t kind);
void Pm_ReleasePolicy(ViewKey key, int position);
void Pm_ReleasePolicyFun(ViewKey key, int position);

// Entries of this kind belong to one evaluation runner, whose thread alone feeds and calculates
// them once the runner has started: their passes run without the engine lock (the tables are
// looked up under it), so that the runners of an optimisation calculate side by side.
inline constexpr std::int32_t kPmRunnerKind = 3;

void Pm_Lock(const wchar_t* caller);
void Pm_Unlock(const wchar_t* caller);

// Holds the engine lock for a scope.
class PmLockGuard {
public:
    explicit PmLockGuard(const wchar_t* caller) : caller_(caller) { Pm_Lock(caller_); }
    ~PmLockGuard() { Pm_Unlock(caller_); }
    PmLockGuard(const PmLockGuard&) = delete;
    PmLockGuard& operator=(const PmLockGuard&) = delete;

private:
    const wchar_t* caller_;
};
// True when the view's entries belong to an evaluation runner (see kPmRunnerKind).
bool Pm_IsRunnerView(ViewKey key);

// Holds the engine lock over work on one view's entries, unless the view is a runner's: its
// entries are its own thread's (its owner's while it does not run), so runs of different views
// never wait on each other; their look-ups still take the lock.
class PmViewLockGuard {
public:
    PmViewLockGuard(ViewKey key, const wchar_t* caller) : caller_(caller), locked_(!Pm_IsRunnerView(key)) {
        if (locked_) Pm_Lock(caller_);
    }
    ~PmViewLockGuard() {
        if (locked_) Pm_Unlock(caller_);
    }
    PmViewLockGuard(const PmViewLockGuard&) = delete;
    PmViewLockGuard& operator=(const PmViewLockGuard&) = delete;

private:
    const wchar_t* caller_;
    bool locked_;
};

// The part after the last "\" or "/"; empty when there is none.
std::string Pm_GetFileName(const std::string& path);

// The trading core's three callbacks (order, sound, trade information); until they are
// installed orders are refused (0), sounds answer the flag and queries 0. The engine passes the
// id of the entry that is running, never the one a formula names.
void Pm_SetTradeCallbacks(decltype(FormulaHostCallbacks::tradeOrder) tradeOrder,
                          decltype(FormulaHostCallbacks::playSound) playSound,
                          decltype(FormulaHostCallbacks::getTradeInfo) getTradeInfo);
// The host record every formula receives.
FormulaHostContext* Pm_HostContext();

// The description block of the entry, built from the formula on first use; null when the view
// or the entry does not exist. Its data references point into the formula: read them under
// Pm_Lock, or take a snapshot.
IndicatorInfo* Pm_GetIndicatorInfo(ViewKey key, int position);

namespace strategy {

// A copy of an entry's description and of its line outputs, taken under the engine lock, for
// readers on other threads.
struct IndicatorSnapshot {
    std::string name;
    std::vector<std::string> outputNames;
    std::vector<std::vector<PlotPoint>> lines; // per output; empty for other styles
    std::vector<std::pair<std::string, double>> parameters;
};

} // namespace strategy
bool Pm_SnapshotIndicator(ViewKey key, int position, strategy::IndicatorSnapshot& out);

// Clears the entry's formula (outputs, fills, positions) and counts the change.
void Pm_ClearFormula(PolicyInfo& entry);
// How often series were emptied or rebuilt in place. Between two equal readings (under the
// engine lock) a series was only appended to or had its newest value changed.
std::uint64_t Pm_SeriesGeneration();
void Pm_SeriesChanged();

// Read access for the engine's own parts and tests: the entry, or null; the caller holds the
// engine lock while it uses it.
PolicyInfo* Pm_FindEntry(ViewKey key, int position);
// Positions of the live entries of the view (a copy).
std::vector<int> Pm_LivePositions(ViewKey key);
// The live entries of the view, in the order of their positions, into `entries` (whose storage a
// caller on the per-bar path reuses); false when the view does not exist. The caller holds the
// engine lock while it uses them.
bool Pm_LiveEntries(ViewKey key, std::vector<PolicyInfo*>& entries);
bool Pm_HasView(ViewKey key);
std::vector<ViewKey> Pm_ViewKeys();
// The id of the entry whose formula this thread is running, 0 when none.
std::int32_t Pm_RunningPolicyId();
// Runs the entry's Execute with its id as the running one.
void Pm_RunExecute(PolicyInfo& entry);

namespace strategy {

// The entry's Execute for a run of passes (a block of history bars): the entry's id is the
// running one for the scope's life, and each pass is one call through the export. Empty when the
// entry has no formula to run.
class ExecuteRun {
public:
    explicit ExecuteRun(PolicyInfo& entry);
    ~ExecuteRun();
    ExecuteRun(const ExecuteRun&) = delete;
    ExecuteRun& operator=(const ExecuteRun&) = delete;

    bool empty() const { return execute_ == nullptr; }
    // One pass, over the main record's bars as they are now.
    void operator()() const;

private:
    ExecuteFn execute_ = nullptr;
    FormulaBase* formula_ = nullptr;
    const DataSourceRecord* main_ = nullptr;
    std::int32_t outer_ = 0;
};

} // namespace strategy

// One spare bar list kept between history calculations: a long calculation fills its main record
// with every bar, and fresh memory costs a page fault per page, more than the calculation itself.
// The engine keeps the storage of the largest list emptied or released (a runner keeps its own
// until it is released) and lends it to the next calculation that needs room; Pm_Release frees it.
// Takes the storage of `bars`, which is left empty without room.
void Pm_KeepSpareBars(std::vector<BarRecord>& bars);
// Gives `bars` (its elements kept) room for `wanted` bars from the spare when the spare has it;
// false otherwise, `bars` untouched.
bool Pm_TakeSpareBars(std::vector<BarRecord>& bars, std::size_t wanted);
// The room of the spare list, in bars.
std::size_t Pm_SpareBarsCapacity();
