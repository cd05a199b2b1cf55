// The trading core's stores, its start, the environment switch, the release and the reloads.
#include "trading/books/trading_core.h"

#include <chrono>
#include <thread>

#include "foundation/event_records.h"
#include "foundation/locked_value.h"
#include "foundation/log_writer.h"
#include "trading/books/account_view.h"
#include "trading/books/strategy_seam.h"
#include "trading/broker/trade_base.h"
#include "trading/orders/code_position_info.h"

namespace {

// The static is built on the first call, so Trade_Core works before anything has been installed.
// Callers get the slot itself rather than the core, which lets Trade_InstallCore replace the whole
// object.
std::unique_ptr<trading::TradingCore>& CoreSlot() {
    static std::unique_ptr<trading::TradingCore> core =
        std::make_unique<trading::TradingCore>(std::make_shared<trading::CatalogueInstrumentSource>());
    return core;
}

foundation::LockedValue<trading::RealAccountHooks>& Hooks() {
    static foundation::LockedValue<trading::RealAccountHooks> hooks;
    return hooks;
}

// Lets the chart order-line thread and the strategy threads finish their step on the old environment.
constexpr auto kSwitchWait = std::chrono::milliseconds(1000);

} // namespace

// The source is moved into `instruments`, the first member declared, and `db` and `books` are then
// built from that member; moving `instruments` below them in the struct would hand them an unset
// pointer.
trading::TradingCore::TradingCore(std::shared_ptr<const trading::TradeInstrumentSource> source)
    : instruments(std::move(source)), db(instruments), books(instruments) {
    // The books keep a pointer to a sibling member. The struct can't be copied, so the pair stays
    // together.
    books.SetTradeDb(&db);
    for (std::int32_t env = 0; env < kTradeEnvCount; ++env)
        managers[env] = std::make_unique<TradeVarManager>(env, books, db);
}

trading::TradingCore& Trade_Core() {
    return *CoreSlot();
}

void Trade_InstallCore(std::shared_ptr<const trading::TradeInstrumentSource> source) {
    // The new core is complete before the assignment destroys the old one. References taken from
    // Trade_Core earlier are dangling after this.
    CoreSlot() = std::make_unique<trading::TradingCore>(std::move(source));
}

TradeListManager& Trade_GetTradeListManager() {
    return Trade_Core().books;
}

TradeVarManager* Trade_GetTradeVarManager() {
    // Read once, so the range check and the array index use the same value even if the environment
    // changes in between.
    const std::int32_t env = g_tradeEnv.load();
    return Trade_IsListEnv(env) ? Trade_Core().managers[env].get() : nullptr;
}

trading::RealAccountHooks Trade_GetRealAccountHooks() {
    // Handed out by value, so a caller tests and calls hooks from one snapshot while another
    // thread may set new ones.
    return Hooks().Get();
}

void Trade_SetRealAccountHooks(const trading::RealAccountHooks& hooks) {
    Hooks().Set(hooks);
}

void Trade_Init() {
    trading::TradingCore& core = Trade_Core();
    core.db.DbInit();
    // Assigned directly instead of through TradeSetEnv, so the start has no chart commands and no
    // one-second wait.
    g_tradeEnv = ENV_NONE;
    g_tradeQuoteOwner = 0;
    Trade_SetRunMode(0);
}

void TradeSetEnv(std::int32_t env) {
    File_Log("TradeSetEnv", "设置交易环境 TradeSetEnv tradeEnv=%d 当前环境=%d", env, g_tradeEnv.load());
    // Selecting the current environment again does nothing, except for ENV_HIS_SIM, which goes
    // through the whole switch to empty its lists for another run.
    if (env == g_tradeEnv.load() && env != ENV_HIS_SIM) return;
    trading::TradingCore& core = Trade_Core();
    // Pushed before the wait, so the chart thread has that second to take the old lines down. The
    // lock isn't held yet, so tick steps still run meanwhile.
    Trade_PushDrawLineCommand(DRAW_REMOVE_ALL_LINES);
    std::this_thread::sleep_for(kSwitchWait);
    {
        // No tick step runs while the environment changes and its lists are emptied.
        std::unique_lock<std::shared_mutex> quiet(core.envSwitch);
        g_tradeEnv = env;
        g_bSaveTradeRecords = 1;
        g_bTradeNotify = 1;
        // ENV_HIS_SIM starts empty: books, working orders, stored trade records, limit orders and
        // position info all go. ENV_REAL_SIM keeps its books, and only the position info is
        // cleared and filled again from them.
        if (env == ENV_HIS_SIM) {
            core.books.ClearEnvData(ENV_HIS_SIM);
            core.managers[ENV_HIS_SIM]->ClearWorkingOrders();
            core.db.DelTradeRecord(ENV_HIS_SIM);
            Trade_DelAllLimitOrder();
            Trade_ClearCodePositionInfo();
        } else if (env == ENV_REAL_SIM) {
            Trade_ClearCodePositionInfo();
            core.books.SyncCodePositionInfo();
        }
        g_bFastPlayback = 0;
        g_bTradeListChanged = 1;
        // Still under the lock, so a tick step holding it shared can't run between the change of
        // g_tradeEnv and that of the database.
        core.db.SetCurrentEnv(env);
    }
    Trade_PushDrawLineCommand(DRAW_POSITION_LINES);
    g_bMoneyCurveChanged = 1;
    g_bTradeListChanged = 1;
}

namespace {

void StoreSummary(std::int32_t env) {
    // Trade_FillAccountInfo takes no environment argument, so the global is set first. It stays
    // changed on return, and the caller must set it afterwards.
    g_tradeEnv = env;
    RealAccountInfo info;
    Trade_FillAccountInfo(info);
    Trade_Core().db.UpdateTradeUserInfo(info.dAssetNet, info.dCostTotal, info.dProfitLoss, info.dPreMoney);
}

} // namespace

void Trade_Release() {
    // A test login only has its flag cleared. Any other real session is closed through the hooks
    // and switched to ENV_REAL_SIM, which costs the wait in TradeSetEnv.
    if (g_tradeEnv.load() == ENV_REAL) {
        if (g_bTestLogin.load()) {
            g_bTestLogin = 0;
        } else {
            const trading::RealAccountHooks hooks = Trade_GetRealAccountHooks();
            // Calling an empty std::function throws, so each hook is tested first.
            if (hooks.closeTrade) hooks.closeTrade();
            if (hooks.unSubAccountCodes) hooks.unSubAccountCodes();
            TradeSetEnv(ENV_REAL_SIM);
        }
    }
    Trade_EndHistoryRun();
    StoreSummary(ENV_REAL_SIM);
    StoreSummary(ENV_HIS_SIM);
    // The summaries left the environment at ENV_HIS_SIM; it is reset before the adapter is
    // released.
    g_tradeEnv = ENV_NONE;
    Trade_ReleaseTradeObj();
}

void Trade_EndHistoryRun() {
    Trade_Core().db.WriteHistoryRun();
}

void Trade_ReadDbOptionList(std::int32_t env) {
    if (!Trade_IsListEnv(env)) return;
    trading::TradingCore& core = Trade_Core();
    std::vector<TradeVar> orders;
    core.db.ReadRecordFromOptionList(env, orders);
    for (TradeVar& order : orders) {
        File_Log("Trade_ReadDbOptionList", "Trade_ReadDbOptionList AddData");
        InstrumentRecord inst;
        // A contract no longer listed itself (only through its product's main contract) is skipped.
        if (!core.instruments->GetInstrument(order.strCode, inst) || inst.fromMainAlias) continue;
        // The reference and guid read from the row are wiped before the order is handed to the
        // books.
        order.orderRef = -1;
        order.strGuid.clear();
        const std::int32_t result = core.books.AddData(env, order, 0, false);
        if (result == TRADE_OK) {
            if (order.drawOrderType != kDrawOrderNone) {
                // The chart command is a copy because its list type is overwritten; the manager
                // and the database below still get the order with its own type.
                TradeVar line = order;
                line.tradeListType = DRAW_ADD_ORDER_LINE;
                line.PushDrawLineOrder();
            }
            core.managers[env]->AddOptionVar(order);
            // Orders of ENV_HIS_SIM are listed and armed but not written back.
            if (env != ENV_HIS_SIM) core.db.SaveOneRecordToOptionList(order, false);
        } else if (result == TRADE_NO_POSITION) {
            Event_AddMessage("交易事件", "添加" + order.strMemo + "条件单失败,没有此方向的持仓单.", "", 2);
        }
    }
}

bool TradeDb_ReadAllModalOptions(std::vector<trading::AutoTradeModel>& list, std::int32_t env) {
    return Trade_Core().db.ReadAllModalOption(list, env, "");
}

bool Trade_ReadModelPolicyList(std::vector<TradeRecord>& list, std::int32_t modelIndex) {
    const trading::StrategyHooks hooks = Trade_GetStrategyHooks();
    // False means the strategy side has not supplied both lookups. True only says that the read
    // was made, so the list may still be empty.
    if (hooks.modalPolicyId == nullptr || hooks.policyName == nullptr) return false;
    const std::string name = hooks.policyName(hooks.modalPolicyId(modelIndex));
    Trade_Core().db.ReadModalTradeData(list, g_tradeEnv.load(), name);
    return true;
}

bool Trade_DeleteModalOptions() {
    return Trade_Core().db.DelOneModalOption(trading::AutoTradeModel{}, true);
}
