// The simulated exchange of playback and simulation, and the fill handler every fill goes through.
#include <cmath>
#include <mutex>
#include <set>

#include "foundation/log_writer.h"
#include "marketstore/tick_store.h"
#include "platform/clock.h"
#include "trading/books/strategy_seam.h"
#include "trading/books/trading_core.h"

namespace {

constexpr double kEps = 0.00001;

// Pairs are remembered by owner as well as contract, so a new quote owner subscribes again to
// contracts an earlier one already had.
struct QuoteSubscriptions {
    std::mutex lock;
    std::set<std::pair<std::int32_t, std::string>> codes; // (owner, contract)
};

QuoteSubscriptions& Subscriptions() {
    static QuoteSubscriptions subscriptions;
    return subscriptions;
}

} // namespace

void Trade_SubTradeQuote(const std::string& code) {
    const std::int32_t owner = g_tradeQuoteOwner.load();
    {
        // One subscription per contract and owner: every fill asking again would leak counts.
        QuoteSubscriptions& s = Subscriptions();
        std::lock_guard<std::mutex> lock(s.lock);
        // A failed insert means the pair is already subscribed. The lock ends with this block, so
        // the subscription call itself runs without it.
        if (!s.codes.insert({owner, code}).second) return;
    }
    Tv_SubHqData(static_cast<std::uintptr_t>(owner), code, 2);
}

std::int32_t Trade_OnTick(const TickRecord& tick) {
    trading::TradingCore& core = Trade_Core();
    // Shared with other ticks, but exclusive against Trade_ClearEnvKeepingOptions, which would
    // otherwise empty the lists in the middle of a step.
    std::shared_lock<std::shared_mutex> step(core.envSwitch);
    const std::int32_t env = g_tradeEnv.load();
    std::int32_t result = 0;
    if (env == ENV_HIS_SIM || env == ENV_REAL_SIM) {
        if (core.managers[env]->AcceptPendingOrder(tick)) result = 1;
        if (Trade_MatchWorkingOrders(tick)) result = 1;
    }
    // Runs in the real environment too: acceptance and matching belong to the simulated exchange,
    // but conditional orders of the real account wait in a manager as well.
    if (Trade_IsListEnv(env) && core.managers[env]->CheckTrigger(tick)) result = 1;
    std::int32_t code = 0;
    return result + core.books.UpdatePositionInfo(env, std::string(TickRecord_Text(tick.code)), tick.last,
                                                  code, static_cast<std::int64_t>(tick.time));
}

// Tells whether a tick could matter: without orders in the manager or positions in the books there
// is nothing to match, trigger or revalue.
bool Trade_HasTickWork() {
    trading::TradingCore& core = Trade_Core();
    const std::int32_t env = g_tradeEnv.load();
    if (!Trade_IsListEnv(env)) return false;
    return core.managers[env]->HasOrders() || core.books.HasPositionEntries(env);
}

bool Trade_MatchWorkingOrders(const TickRecord& tick) {
    TradeVarManager* manager = Trade_GetTradeVarManager();
    return manager != nullptr && manager->MatchWorkingOrders(tick);
}

// Books one fill, then lets its consequences follow: linked orders of a closed position go, the
// model learns its lots, and a take-profit and stop-loss child or a reverse order may be created.
// False means the books did not take the fill, and nothing else was done.
bool Trade_DealHandle(const BarRecord& quote, std::int32_t orderRef, std::int32_t tradedVolume,
                      std::int32_t surplusVolume, const std::string& tradeTime, const std::string& tradeId,
                      double price, const std::string& fillKey) {
    trading::TradingCore& core = Trade_Core();
    // The fill's rows and its model's position row are written together as this returns.
    const TradeDbClass::FillTransaction together(core.db);
    const std::int32_t env = g_tradeEnv.load();
    File_Log(
        "Trade_DealHandle",
        "处理成交单  nIndex=%s orderRef=%d price=%.2f TradedVolume=%d SurplusVolume=%d strTradeID=%s\r\n",
        Trade_EnvDisplayName(env), orderRef, price, tradedVolume, surplusVolume, tradeId.c_str());
    // A repeated return changes nothing further: no second child, reverse or model position.
    if (!core.books.CreateTradeId(orderRef, tradedVolume, surplusVolume, tradeTime, tradeId, price, price,
                                  fillKey))
        return false;
    TradeVar order;
    // The fill is already booked at this point, so an order that cannot be found still reports
    // success.
    if (!core.books.GetTradeVar(env, orderRef, "", order)) return true;
    // Once a close has emptied the position, the conditional orders linked to it have nothing left
    // to close and are removed.
    if (Trade_IsClose(order.tradeDirection) &&
        core.books.QueryCodePositionData(env, order.strCode, order.tradeDirection) == 0)
        for (const std::string& guid : core.books.DelPositionLinkOptionList(order))
            Trade_DelOptionByGuid(guid);
    const auto hooksShared = Trade_StrategyHooks();
    const trading::StrategyHooks& hooks = *hooksShared;
    if (hooks.setModalPosition && order.policyId != 0)
        hooks.setModalPosition(order.policyId, order.tradeDirection, price, tradedVolume, tradeTime);
    Trade_SubTradeQuote(order.strCode);

    // The child is a copy of the same condition type; its strVar1 is set to "child" so that its
    // own fill does not create another one.
    if (order.conditionType == 12 && order.strVar1.empty()) {
        TradeVar child = order;
        const bool closesLong = order.tradeDirection == DIR_OPEN_LONG;
        child.tradeDirection = closesLong ? DIR_CLOSE_LONG : DIR_CLOSE_SHORT;
        child.price = price;
        // Distances become prices around the fill. A long filled at 100 with dVar1 5 and dVar2 3
        // gets 105 and 97, a short 95 and 103. A zero distance stays zero.
        if (std::fabs(order.dVar1) > kEps)
            child.dVar1 = closesLong ? price + order.dVar1 : price - order.dVar1;
        if (std::fabs(order.dVar2) > kEps)
            child.dVar2 = closesLong ? price - order.dVar2 : price + order.dVar2;
        child.strVar1 = "child";
        // One child per fill, for the hands this fill opened: partial fills never close more
        // than was bought.
        child.vol = tradedVolume;
        child.orderRef = -1;
        child.strGuid.clear();
        File_Log("Trade_DealHandle", "Trade_DealHandle 开仓自带盈损\r\n");
        // Stored with the other conditional orders (in the fill's transaction): a restart finds
        // the take-profit and stop-loss of the position again.
        child.createTime = Trade_UniqueCreateTime(platform::NowSeconds());
        if (core.books.AddData(env, child, 0, true) == TRADE_OK) {
            core.managers[env]->AddOptionVar(child);
            core.db.SaveOneRecordToOptionList(child, true);
        }
        return true;
    }
    // Waits for the last part of the close: a fill of 2 out of 5 leaves 3 and does nothing, and
    // the one that leaves 0 opens the opposite side for the order's whole volume.
    if (order.conditionType == kConditionReverse && surplusVolume == 0) {
        File_Log("Trade_DealHandle", "===============反手操作=================\r\n");
        TradeVar reverse = order;
        reverse.tradeDirection = order.tradeDirection == DIR_CLOSE_LONG ? DIR_OPEN_SHORT : DIR_OPEN_LONG;
        reverse.price = reverse.tradeDirection == DIR_OPEN_LONG ? quote.askPrice + order.addPriceValue
                                                                : quote.bidPrice - order.addPriceValue;
        // Made an immediate order, so that its own fill does not come back here and reverse again.
        reverse.conditionType = kConditionImmediate;
        reverse.orderRef = -1;
        reverse.strGuid.clear();
        if (env == ENV_REAL) {
            TradeOrder(reverse);
            return true;
        }
        File_Log("Trade_DealHandle", "Trade_DealHandle 反手单处理\r\n");
        if (core.books.AddData(env, reverse, 0, true) == TRADE_OK) core.managers[env]->PushOrder(reverse);
    }
    return true;
}
