#pragma once

// What the engine does to a view once its entries exist: binding entries to a contract, period
// and price source, parameters, run modes, clears, and the per-bar passes that append or replace
// bars in the bound records and run Execute. Every operation takes the engine lock; on a runner's
// view (see PmViewLockGuard) only for its look-ups.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "records/auto_trade_param.h"
#include "strategy/policy_info.h"

namespace strategy {

// The K-line store as the engine uses it: the terminal's store, or another a host installs.
class KlineStorePort {
public:
    virtual ~KlineStorePort() = default;
    // Creates the series of the key or adds a reference; the series key.
    virtual std::string AddKLine(ViewKey view, std::int32_t period, std::int32_t priceSource,
                                 std::int32_t ownerKind, std::int32_t marketEdition,
                                 const std::string& code) = 0;
    // Drops one reference; true when the series was freed.
    virtual bool DeleteKLine(const std::string& key) = 0;
    virtual void ClearData(const std::string& key) = 0;
    // The bars the record's series gained since the last pass (see the store); sets or clears
    // the record's newBar.
    virtual bool UpdateKLine(DataSourceRecord& record, std::vector<BarRecord>& out) = 0;
    // Fills the record's bars with the series' history and live bars.
    virtual bool CopyKLine(DataSourceRecord& record) = 0;
    // The bars CopyKLine gives, handed to `take` a block at a time with the number of all bars,
    // so that no copy of the whole series is made; the record's counter is set as CopyKLine sets
    // it. False when the store cannot: the caller then copies.
    virtual bool ReadKLine(DataSourceRecord& /*record*/,
                           const std::function<void(const BarRecord*, std::size_t, std::size_t)>& /*take*/) {
        return false;
    }
    // Adds a batch of history bars (oldest first) to the series; `fix` for the h, m, w units.
    virtual bool AddHisData(const std::string& key, const BarRecord* bars, std::size_t count, bool fix) = 0;
    // True when `time` lies after midnight of the day of the series' last bar.
    virtual bool LastBarDayStart(const std::string& key, std::int64_t time) = 0;
    // The store's own bar file of the contract's period, empty when there is none.
    virtual std::string WriteDataDirFile(const std::string& code, std::int32_t period) = 0;
    // Feeds one series directly: a quote bar through its tick intake, or a `finished` bar
    // appended as completed; false for an unknown key or a store that takes no direct feeds.
    virtual bool FeedSeries(const std::string& /*key*/, const BarRecord& /*bar*/, bool /*finished*/) {
        return false;
    }
    // Runs `work` (when given) on the series' live bars under the store's lock, for the feeds
    // and the step back of a playback; false for an unknown key or a store that does not allow it.
    virtual bool EditLiveBars(const std::string& /*key*/,
                              const std::function<void(std::vector<BarRecord>&)>& /*work*/) {
        return false;
    }
    // Lends the series' own list of bars to a record that is up to date with it, so that the
    // record reads them in place and its copy is dropped; false when the store does not lend
    // that series, and the record then keeps its copy.
    virtual bool LendBars(DataSourceRecord& /*record*/) { return false; }
    // Gives bars lent to the record back to its series; the record is left empty.
    virtual void ReturnBars(DataSourceRecord& /*record*/) {}
    // The bars of the record's series when they are lent to another record, else null.
    virtual const std::vector<BarRecord>* LentBars(const DataSourceRecord& /*record*/) { return nullptr; }
};

// Storage a per-bar pass reuses from one pass to the next on its thread, so that passes allocate
// nothing once it has grown; a pass started inside another on the same thread gets its own.
struct PassScratch {
    std::vector<PolicyInfo*> entries;
    std::vector<BarRecord> gained;
    bool busy = false;
};

class PassScratchLease {
public:
    PassScratchLease();
    ~PassScratchLease();
    PassScratchLease(const PassScratchLease&) = delete;
    PassScratchLease& operator=(const PassScratchLease&) = delete;
    PassScratch& operator*() { return *scratch_; }

private:
    std::unique_ptr<PassScratch> own_;
    PassScratch* scratch_ = nullptr;
};

} // namespace strategy
// The terminal's K-line store behind the port.
std::shared_ptr<strategy::KlineStorePort> Pm_StoreKlineBinding();
// The installed store; the terminal's own when none was installed.
std::shared_ptr<strategy::KlineStorePort> Pm_KlineStore();
// Installs `store`; null goes back to the terminal's store.
void Pm_SetKlineStore(std::shared_ptr<strategy::KlineStorePort> store);

int Pm_BindDataSource(ViewKey key, int position, std::int32_t period, std::int32_t priceSource,
                      const std::string& code);
// Rebinds the entry's main record; the K-line key of the new binding, or empty.
std::string Pm_ModifyDataToPolicy(ViewKey key, int position, std::int32_t period, std::int32_t priceSource,
                                  double funds, const std::string& code);
std::string Pm_ModifyIndicator(ViewKey key, int position, std::int32_t period, std::int32_t priceSource,
                               double funds, const std::string& code);
// Before anything empties, refills or frees the entry's main record: gives bars lent to it back
// to the store, pointing the view's K-line outputs that showed them back at their own records,
// and stops the entry's own output showing another's lent bars.
void Pm_ReturnLentBars(ViewKey key, PolicyInfo& entry);
// Drops the record's tick subscription and K-line reference (the history cache with the series).
void Pm_DropBinding(ViewKey key, DataSourceRecord& record);

void Pm_RegisterPolicyName(std::int32_t id, const std::string& displayName, std::int32_t period,
                           const std::string& code);
// The running-strategy name of the entry id, empty when none.
std::string Pm_GetPolicyName(std::int32_t id);

// Pushes the description's parameter values into the formula.
void Pm_SetVar(ViewKey key, int position);
// Copies the model's order settings and time windows into a strategy formula.
void Pm_SetPolicyAutoFilterTime(ViewKey key, int position, const AutoTradeParam& settings);
void Pm_SetPolicyRunMode(ViewKey key, std::int32_t mode);
std::int32_t Pm_GetPolicyRunMode(ViewKey key);
// Mode 1: clears and recalculations; mode 2: live updates, which leave out playback (kind 1).
bool Pm_EntryHasData(const PolicyInfo& entry, int mode);
bool Pm_ClearData(ViewKey key, std::int32_t kind);
// Clears one entry's bars and formula; true when it held data.
bool Pm_ClearImportData(ViewKey key, int position);
// Empties the bound bars of every entry (the store keeps its series).
bool Pm_ResetViewBars(ViewKey key);
// Releases every live entry of the view; false when the engine holds no view at all.
bool Pm_ReleaseViewPolicies(ViewKey key);
void Pm_GetPolicyAddrVec(std::vector<ViewKey>& keys);

// One live pass over the view for the record's contract.
bool Pm_UpdatePolicy(ViewKey key, const BarRecord& live);
// The imported-indicator view's pass: live, or playback in the playback environment.
void Pm_UpdatePolicyByEnv(const BarRecord& live);
// One playback pass over the view's playback entries.
bool Pm_PlayBackCalPolicy(ViewKey key, const BarRecord& record);

int Pm_SynPolicyLogicPosition(ViewKey key, int position, std::int32_t longCount, double longPrice,
                              std::int32_t shortCount, double shortPrice);
int Pm_ReadPolicyLogicPosition(ViewKey key, int position, std::int32_t& longCount, double& longPrice,
                               std::int32_t& shortCount, double& shortPrice);
void Pm_GetPolicyFills(ViewKey key, int position, std::vector<FormulaFill>& fills);
// The newest of those fills; false when there is none.
bool Pm_GetLastPolicyFill(ViewKey key, int position, FormulaFill& fill);
int Pm_GetViewBarCount(ViewKey key);
