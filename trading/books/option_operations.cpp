// Conditional-order operations of the chart order lines and the conditional-order list: each
// acts on the trade lists, the environment's table and its manager together.
#include <mutex>
#include <shared_mutex>

#include "foundation/log_writer.h"
#include "trading/books/trading_core.h"

namespace {

// Takes the order by value, so stamping the kind of line message leaves the caller's order as it
// was.
void PushOrderLine(TradeVar order, std::int32_t kind) {
    if (order.drawOrderType == kDrawOrderNone) return;
    order.tradeListType = kind;
    order.PushDrawLineOrder();
}

} // namespace

std::int32_t Trade_DelOptionByGuid(const std::string& guid) {
    trading::TradingCore& core = Trade_Core();
    const std::int32_t env = g_tradeEnv.load();
    TradeListClass entry;
    if (!core.books.GetTradeListObj(env, -1, guid, entry) || entry.tradeStatus == STATUS_CANCELLED) return -1;
    // The entry fetched above outlives the books' own: the database row and the chart line still
    // need its order after this call. The returned value is the manager's, or -1 without one.
    core.books.DelOptionList(guid);
    core.db.DelRecordFromOptionList(entry.m_tradeVar, false);
    PushOrderLine(entry.m_tradeVar, DRAW_REMOVE_ORDER_LINE);
    TradeVarManager* manager = Trade_GetTradeVarManager();
    return manager != nullptr ? manager->DelOptionList(guid) : -1;
}

bool Trade_EnableOptionVar(const std::string& guid, bool enable) {
    // The manager, which tests the triggers, is told first; the result handed back is the books'
    // alone.
    if (TradeVarManager* manager = Trade_GetTradeVarManager()) manager->EnableOptionVar(guid, enable);
    return Trade_Core().books.EnableOptionVar(guid, enable);
}

// A chart line knows its order by number, which is turned here into the guid the other operations
// use. It passes false, so the order is switched off.
std::int32_t Trade_DrawLineEnableOptionVar(std::int32_t orderRef) {
    TradeListClass entry;
    if (!Trade_Core().books.GetTradeListObj(g_tradeEnv.load(), orderRef, "", entry)) {
        File_Log("Trade_DrawLineEnableOptionVar", "获取持仓单异常指针ptr=%d异常 orderRef=%d", 0, orderRef);
        return 0;
    }
    File_Log("Trade_DrawLineEnableOptionVar", "获取持仓单指针ptr=%d  orderRef=%d", 1, orderRef);
    return Trade_EnableOptionVar(entry.strGuid, false) ? 1 : 0;
}

std::int32_t Trade_DrawLineModifyOptionVar(TradeVar& order) {
    trading::TradingCore& core = Trade_Core();
    TradeListClass entry;
    if (!core.books.GetTradeListObj(g_tradeEnv.load(), order.orderRef, "", entry)) return 0;
    // The caller names the order by orderRef alone; guid and line type come from the listed entry,
    // so an edit cannot change them.
    order.strGuid = entry.strGuid;
    order.drawOrderType = entry.m_tradeVar.drawOrderType;
    core.books.ModifyOptionVar(order);
    // The row is found by the creation time the entry keeps.
    TradeVar stored = order;
    stored.createTime = entry.m_tradeVar.createTime;
    core.db.ModifyOneRecordToOptionList(stored);
    g_bMoneyCurveChanged = 1;
    g_bTradeListChanged = 1;
    TradeVarManager* manager = Trade_GetTradeVarManager();
    return manager != nullptr ? manager->ModifyOptionVar(stored) : 0;
}

std::int32_t Trade_DrawLineDelOptionVar(std::int32_t orderRef) {
    TradeListClass entry;
    if (!Trade_Core().books.GetTradeListObj(g_tradeEnv.load(), orderRef, "", entry)) return -1;
    return Trade_DelOptionByGuid(entry.strGuid);
}

void Trade_DelCodeOptionLinks(const std::string& code) {
    for (std::int32_t direction :
         {DIR_OPEN_LONG, DIR_OPEN_SHORT, DIR_CLOSE_SHORT, DIR_CLOSE_LONG, DIR_CANCEL}) {
        TradeVar key;
        key.strCode = code;
        key.tradeDirection = direction;
        for (const std::string& guid : Trade_Core().books.DelPositionLinkOptionList(key))
            Trade_DelOptionByGuid(guid);
    }
}

void Trade_DelAllOptionRows() {
    Trade_Core().db.DelRecordFromOptionList(TradeVar{}, true);
}

// Books, table and manager are cleared together: an order left in the manager could still fire,
// and a row left in the table would outlive its order.
std::int32_t Trade_DelAllLimitOrder() {
    Trade_Core().books.DelAllLimitOrderData();
    Trade_DelAllOptionRows();
    if (TradeVarManager* manager = Trade_GetTradeVarManager()) manager->ClearOptionLists();
    return 0;
}

void Trade_ClearEnvKeepingOptions(std::int32_t env) {
    if (!Trade_IsListEnv(env)) return;
    trading::TradingCore& core = Trade_Core();
    TradeVarManager& manager = *core.managers[env];
    // Trade_OnTick holds this lock shared, so no tick runs while the lists are emptied and
    // refilled.
    std::unique_lock<std::shared_mutex> quiet(core.envSwitch);
    // Copied out first, because both clearing calls below empty what the loop puts back.
    const std::vector<TradeVar> armed = manager.AllOptionOrders();
    core.books.ClearEnvData(env);
    manager.ClearOptionLists();
    for (TradeVar order : armed) {
        // The old line must go while the order still carries its old number. AddData then gives a
        // new number and guid, which the manager, the books and the new line share.
        PushOrderLine(order, DRAW_REMOVE_ORDER_LINE);
        order.orderRef = -1;
        order.strGuid.clear();
        // Without a position check a conditional order is always listed.
        if (core.books.AddData(env, order, 0, false) != TRADE_OK) continue;
        manager.AddOptionVar(order);
        if (!order.bIsValid) core.books.EnableOptionVar(order.strGuid, false);
        PushOrderLine(order, DRAW_ADD_ORDER_LINE);
    }
    File_Log("Trade_ClearEnvKeepingOptions", "清空列表数据,保留条件单=%zu", armed.size());
}
