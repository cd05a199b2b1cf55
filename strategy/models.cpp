/*
 * Keeps the strategy models in a vector of runners, where the vector position is the index callers
 * use and the runner's policy id is the key of its position record. Creating a model loads its
 * strategy, registers the record and appends the runner. Later calls take the table lock, turn the
 * index into a runner and do nothing, or return an empty value, when it is out of range. Changes
 * to positions or settings work on a copy of the record, which is then put back whole. The
 * playback model has a record under kPlaybackModelId but no runner here.
 */
#include "strategy/models.h"

#include <map>
#include <memory>
#include <mutex>

#include "foundation/event_records.h"
#include "foundation/log_writer.h"
#include "foundation/time_helpers.h"
#include "refdata/periods.h"
#include "refdata/user_requests.h"
#include "strategy/model_positions.h"
#include "strategy/policy_engine.h"
#include "strategy/run_policy.h"
#include "strategy/view_manager.h"
#include "trading/books/strategy_seam.h"
#include "trading/books/trading_core.h"
#include "trading/formula/formula_callbacks.h"
#include "trading/orders/trade_env.h"

namespace {

constexpr const char* kTag = "Modal";

// The lock is recursive, so a thread already inside one of these operations can enter another
// without blocking itself.
struct ModelTable {
    std::recursive_mutex lock;
    std::vector<std::unique_ptr<RunPolicyClass>> models;
    std::map<std::int32_t, std::size_t> indexOf; // policy id -> table index
};

// A function-local static is built on first use, so callers do not depend on the order in which
// globals of other source files are initialised.
ModelTable& Table() {
    static ModelTable table;
    return table;
}

// An unknown contract gives 0, so a price distance computed from it also becomes 0.
double MinChange(const std::string& code) {
    InstrumentRecord record;
    return Trade_Core().instruments->GetInstrument(code, record) ? record.minChange : 0;
}

// Maps the seconds in one unit to its period letter, so 60 gives 'f'. Modal_SetPlaybackModal
// searches the same mapping backwards, so a new unit must be added to its list of units too.
char UnitLetter(std::int32_t cycleType) {
    switch (cycleType) {
    case 1:
        return 's';
    case 60:
        return 'f';
    case 3600:
        return 'h';
    case 86400:
        return 'd';
    default:
        return 0;
    }
}

// The model's runner, or null out of range; the caller holds the model lock.
RunPolicyClass* At(std::size_t index) {
    auto& models = Table().models;
    return index < models.size() ? models[index].get() : nullptr;
}

} // namespace

// Returns the new table index, or the negative id of a failed load. On failure the local runner is
// destroyed on return and neither the table nor the records have changed.
std::int32_t Modal_CreatModal(const trading::AutoTradeModel& settings) {
    ModelTable& t = Table();
    std::lock_guard lock(t.lock);
    trading::AutoTradeModel copy = settings;
    // Sent while the table is still empty, so a first model that fails to load leaves the request
    // to be sent again by the next attempt.
    if (t.models.empty()) Data_SendUserRequest(kRequestUpdateOrderMa, "1|0");
    // The distance is given in price steps: addJump 3 on a contract with a minimum change of 0.2
    // sets dAddPrice to 0.6. With addJump 0 the dAddPrice passed in is kept.
    if (copy.addJump != 0) copy.dAddPrice = copy.addJump * MinChange(copy.strCode);
    // A unit without a period letter gives period 0, which no binding accepts.
    const char letter = UnitLetter(copy.emCycleType);
    const std::int32_t period = letter != 0 ? Data_GetPeriodSeconds(copy.nCycle, letter) : 0;
    auto runner = std::make_unique<RunPolicyClass>();
    runner->m_code = copy.strCode;
    runner->m_name = copy.strPolicyModel;
    runner->m_settings = copy;
    runner->m_hrType = copy.hrType;
    runner->m_tradeMode = copy.emTradeMode;
    File_Log(kTag,
             "%s策略设置参数 合约=%s 周期=%d 最大持仓=%d 同向持仓=%d 当前总持仓=%d 当前多仓=%d 当前空仓=%d",
             copy.strPolicyModel.c_str(), copy.strCode.c_str(), period, copy.nMaxPosition,
             copy.nSameDirectionPosition, copy.ModalTotalPosition, copy.nModalLongPosition,
             copy.nModalShortPosition);
    // A period of 0 skips the loader and takes the same failure path as a load that returned a
    // negative id.
    const std::int32_t id = period > 0 ? runner->CreateFormula(copy.strPolicyModel, period) : -1;
    if (id < 0) {
        const std::string text = "策略" + copy.strPolicyModel + "导入失败";
        File_Log(kTag, "%s", text.c_str());
        Event_AddMessage("交易事件", text, "", 2);
        return id;
    }
    // The size before the append is the slot the runner will occupy. The append comes last because
    // moving the runner leaves the local pointer null, and the steps before it still use it.
    const std::size_t index = t.models.size();
    Modal_PutPositionRecord(id, copy, runner->Key());
    t.indexOf[id] = index;
    runner->SetVar(copy.strParam);
    Pm_SetPolicyAutoFilterTime(runner->Key(), 0, copy);
    t.models.push_back(std::move(runner));
    return static_cast<std::int32_t>(index);
}

// Today's date is both start and end of the run. The logic position is read only after StartPolicy
// returns, so the record takes what the strategy holds after its start.
void Modal_StartModal(std::size_t index) {
    std::lock_guard lock(Table().lock);
    RunPolicyClass* model = At(index);
    if (model == nullptr) return;
    const std::string today = Fun_GetCurTimeString(kTimeCompactDate);
    model->StartPolicy(today, today);
    Modal_ReadLogicPosition(model->GetPolicyId());
}

// Later models move down one slot, so an index a caller kept from before may now address another
// model.
void Modal_DelModal(std::size_t index) {
    ModelTable& t = Table();
    std::lock_guard lock(t.lock);
    RunPolicyClass* model = At(index);
    if (model == nullptr) return;
    const std::int32_t id = model->GetPolicyId();
    // Keeps the map in step with the vector: deleting index 1 of 0, 1, 2 drops the entry for 1 and
    // turns 2 into 1. Erasing returns the next iterator, hence the continue without an increment.
    for (auto it = t.indexOf.begin(); it != t.indexOf.end();) {
        if (it->second == index) {
            it = t.indexOf.erase(it);
            continue;
        }
        if (it->second > index) --it->second;
        ++it;
    }
    File_Log(kTag, "删除策略模型=%s", model->m_name.c_str());
    // The log line and the database call read the runner's own name and settings, so both must
    // come before the erase that destroys it.
    Trade_Core().db.DelOneModalOption(model->m_settings, false);
    Modal_DetachPositionRecord(id);
    t.models.erase(t.models.begin() + static_cast<std::ptrdiff_t>(index));
}

// Empties the table and its index together, then drops the models' records while the lock is still
// held, so no other thread can add a model in between.
void Modal_Release() {
    ModelTable& t = Table();
    std::lock_guard lock(t.lock);
    for (auto& model : t.models)
        model.reset();
    t.models.clear();
    t.indexOf.clear();
    Modal_ClearModelRecords();
}

// Out of range gives -1, which is also kPlaybackModelId, so the result alone does not tell the two
// apart.
std::int32_t Modal_GetModalPolicyId(std::size_t index) {
    std::lock_guard lock(Table().lock);
    const RunPolicyClass* model = At(index);
    return model != nullptr ? model->GetPolicyId() : -1;
}

void Modal_ChangeModal(std::size_t index, std::int32_t mode) {
    std::lock_guard lock(Table().lock);
    if (RunPolicyClass* model = At(index)) model->ChangeRunMode(mode);
}

ModelFormulaInfo Modal_GetPolicyIndicatorInfo(std::size_t index) {
    std::lock_guard lock(Table().lock);
    const RunPolicyClass* model = At(index);
    return model != nullptr ? model->GetModelInfo() : ModelFormulaInfo{};
}

// The lock is held for the whole round, so no other thread can add or delete a model during it.
// Ticks are not filtered by contract here.
void Modal_PushData(const TickRecord& tick) {
    std::lock_guard lock(Table().lock);
    for (auto& model : Table().models)
        model->PushData(tick);
}

void Modal_ModifyModalVar(std::size_t index, std::int32_t modalLong, std::int32_t modalShort,
                          std::int32_t logicLong, std::int32_t logicShort, double modalLongPrice,
                          double modalShortPrice, double logicLongPrice, double logicShortPrice) {
    std::lock_guard lock(Table().lock);
    RunPolicyClass* model = At(index);
    if (model == nullptr) return;
    const std::int32_t id = model->GetPolicyId();
    strategy::ModelPositionRecord r = Modal_GetModalPosition(id);
    File_Log(kTag,
             "修改策略模型%s参数 nModalLongPosition=%d nModalShortPosition=%d nLogicLongPosition=%d "
             "nLogicShortPosition=%d",
             r.strPolicyModel.c_str(), modalLong, modalShort, logicLong, logicShort);
    r.nModalLongPosition = modalLong;
    r.nModalShortPosition = modalShort;
    r.ModalLongPositionAvgPrice = modalLongPrice;
    r.ModalShortPositionAvgPrice = modalShortPrice;
    // Only -1 in both counts skips this part; 0 and 0 runs it and sets the logic position to flat
    // in both the strategy and the record.
    if (logicLong != -1 || logicShort != -1) {
        Pm_SynPolicyLogicPosition(model->Key(), 0, logicLong, logicLongPrice, logicShort, logicShortPrice);
        r.nLogicLongPosition = logicLong;
        r.nLogicShortPosition = logicShort;
        r.dLogicLongPositionAvgPrice = logicLongPrice;
        r.dLogicShortPositionAvgPrice = logicShortPrice;
    }
    // The row is stored from the record, so the record has to be replaced first.
    Modal_SetPositionRecord(id, r);
    Modal_StorePositionRow(id);
}

// Takes only the four logic fields from the argument and leaves the model's own positions alone.
// Unlike in Modal_ModifyModalVar, -1 has no special meaning and the position row is not stored.
void Modal_SetLogicPosition(std::size_t index, const trading::AutoTradeModel& logic) {
    std::lock_guard lock(Table().lock);
    RunPolicyClass* model = At(index);
    if (model == nullptr) return;
    const std::int32_t id = model->GetPolicyId();
    strategy::ModelPositionRecord r = Modal_GetModalPosition(id);
    r.nLogicLongPosition = logic.nLogicLongPosition;
    r.dLogicLongPositionAvgPrice = logic.dLogicLongPositionAvgPrice;
    r.nLogicShortPosition = logic.nLogicShortPosition;
    r.dLogicShortPositionAvgPrice = logic.dLogicShortPositionAvgPrice;
    Modal_SetPositionRecord(id, r);
    Pm_SynPolicyLogicPosition(model->Key(), 0, logic.nLogicLongPosition, logic.dLogicLongPositionAvgPrice,
                              logic.nLogicShortPosition, logic.dLogicShortPositionAvgPrice);
}

void Modal_ModifyAutoTradeParam(std::size_t index, const trading::AutoTradeModel& settings) {
    std::lock_guard lock(Table().lock);
    RunPolicyClass* model = At(index);
    if (model == nullptr) return;
    const std::int32_t id = model->GetPolicyId();
    const strategy::ModelPositionRecord kept = Modal_GetModalPosition(id);
    strategy::ModelPositionRecord r = kept;
    // Assigns the settings part only, so policyId and lastOpenTime keep the values of the record.
    static_cast<trading::AutoTradeModel&>(r) = settings;
    r.dAddPrice = r.addJump * MinChange(r.strCode);
    if (id >= 0) Pm_SetPolicyAutoFilterTime(model->Key(), 0, r);
    // The assignment above brought in the start time of the new settings; the old one must be back
    // before the row is written.
    r.startTime = kept.startTime;
    Trade_Core().db.ModifyOneModalData(r);
    // The copy still carries the positions that came with the settings. Those the record held are
    // put back, so a change of parameters does not change what the model holds.
    Modal_CopyPositions(kept, r);
    Modal_SetPositionRecord(id, r);
    // Modal_DelModal later passes these settings to the database, so the runner's copy must follow
    // the change.
    model->m_settings = r;
    g_bTradeListChanged = 1;
    g_bPositionListChanged = 1;
}

// Appends to the list without clearing it. In historical simulation the playback record is the
// only entry; otherwise each record first takes the trade mode of its runner, and that is written
// back as well.
void Modal_GetAllData(std::vector<trading::AutoTradeModel>& out) {
    std::lock_guard lock(Table().lock);
    if (g_tradeEnv == ENV_HIS_SIM) {
        out.push_back(Modal_GetModalPosition(kPlaybackModelId));
        return;
    }
    for (auto& model : Table().models) {
        strategy::ModelPositionRecord r = Modal_GetModalPosition(model->GetPolicyId());
        r.emTradeMode = model->m_tradeMode;
        Modal_SetPositionRecord(model->GetPolicyId(), r);
        out.push_back(r);
    }
}

// Works on the record alone, without the table lock, since the playback model has no runner in the
// table. The positions in the settings replace those of the record.
void Modal_SetPlaybackModal(const trading::AutoTradeModel& settings, const std::string& code,
                            std::int32_t period) {
    // Orders of an earlier playback went with its books.
    Modal_EndAllOrders(kPlaybackModelId);
    strategy::ModelPositionRecord r = Modal_GetModalPosition(kPlaybackModelId);
    static_cast<trading::AutoTradeModel&>(r) = settings;
    if (r.addJump != 0 && !code.empty()) r.dAddPrice = r.addJump * MinChange(code);
    // Without a contract or period, the contract, name and cycle stay as the settings gave them.
    if (!code.empty() && period != 0) {
        std::int32_t count = 0;
        char letter = 0;
        Data_GetPeriodUnit(period, count, letter);
        r.strCode = code;
        InstrumentRecord instrument;
        if (Trade_Core().instruments->GetInstrument(code, instrument)) r.strCodeName = instrument.displayName;
        r.nCycle = count;
        // Finds the unit whose letter matches: 'h' sets emCycleType to 3600. A letter outside the
        // four leaves the value from the settings.
        for (const std::int32_t unit : {1, 60, 3600, 86400})
            if (UnitLetter(unit) == letter) r.emCycleType = unit;
    }
    Modal_SetPositionRecord(kPlaybackModelId, r);
}

std::size_t Modal_GetModalCount() {
    std::lock_guard lock(Table().lock);
    return Table().models.size();
}

ViewKey Modal_GetModalView(std::size_t index) {
    std::lock_guard lock(Table().lock);
    const RunPolicyClass* model = At(index);
    return model != nullptr ? model->Key() : 0;
}

std::string UI_GetPolicyName(std::int32_t policyId) {
    if (policyId == kPlaybackModelId) return "策略自动开仓";
    return Pm_GetPolicyName(policyId);
}

void Modal_InstallHooks() {
    // The strategies' orders, sounds and queries go to the trading core.
    Pm_SetTradeCallbacks(
        [](std::string code, int direction, int volume, double price, int policyId) {
            return Trade_TradeOrder(code.c_str(), direction, volume, price, policyId);
        },
        [](int flag, std::string name) { return Trade_PlaySound(flag, name); }, Trade_GetTradeInfo);
    Modal_InstallPositionHooks();
    // Read after the position hooks are installed, so that this copy contains them; a copy taken
    // earlier would overwrite them when it is set below.
    trading::StrategyHooks hooks = Trade_GetStrategyHooks();
    hooks.getAllData = Modal_GetAllData;
    hooks.policyName = UI_GetPolicyName;
    hooks.modalPolicyId = [](std::int32_t index) {
        return index < 0 ? -1 : Modal_GetModalPolicyId(static_cast<std::size_t>(index));
    };
    hooks.modelKind = Pm_GetPolicyTradeMode;
    Trade_SetStrategyHooks(hooks);
}
