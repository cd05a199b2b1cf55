/*
 * Ends a real-account session in a fixed order. The sending and message threads stop first, then
 * the queues, books and option lists are emptied, and at the end the account is marked logged out
 * and the adapter stopped.
 */
#include "trading/real_account_session.h"

#include "foundation/log_writer.h"
#include "trading/broker_messages.h"
#include "trading/broker_queues.h"
#include "trading/command_sender.h"
#include "trading/trade_base.h"
#include "trading/trading_core.h"

namespace {

template <typename T, typename Pop> std::size_t DropAll(Pop pop) {
    T item;
    std::size_t dropped = 0;
    while (pop(item))
        ++dropped;
    return dropped;
}

} // namespace

void Trade_CloseTrade() {
    File_Log("Trade_CloseTrade", "Trade_CloseTrade");
    // Joined, not slept on: neither thread may touch the lists emptied below.
    Trade_StopSendThread();
    // Joins the message thread, so this function must not be called from that thread.
    Trade_StopMsgThread();
    File_Log("Trade_CloseTrade", "Trade_CloseTrade1");
    // Orders and queries of the ended session must never go out at the next login.
    const std::size_t commands =
        DropAll<TradeCommand>([](TradeCommand& c) { return Trade_CommandQueue().TryPop(c); });
    const std::size_t queries =
        DropAll<TradeCommand>([](TradeCommand& c) { return Trade_DelayedQueryQueue().TryPop(c); });
    const std::size_t events = DropAll<RspMsg>([](RspMsg& m) { return Trade_PopRspMsg(m); });
    // A query still open at this point may get no reply to clear the mark.
    g_bQueryInFlight.store(0);
    File_Log("Trade_CloseTrade", "Trade_CloseTrade2 丢弃命令=%zu 查询=%zu 消息=%zu", commands, queries, events);
    TradingCore& core = Trade_Core();
    core.books.ClearEnvData(ENV_REAL);
    File_Log("Trade_CloseTrade", "Trade_CloseTrade3");
    core.managers[ENV_REAL]->ClearOptionLists();
    File_Log("Trade_CloseTrade", "Trade_CloseTrade4");
    Trade_SetRealAccountLoggedIn(false);
    // Without an adapter there is nothing to stop, and the rest of the close has been done anyway.
    if (TradeBaseClass* adapter = Trade_GetTradeObj()) adapter->Stop();
    File_Log("Trade_CloseTrade", "Trade_CloseTrade5");
}
