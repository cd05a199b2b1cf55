#pragma once

#include <string>

#include "foundation/locked_queue.h"
#include "records/rsp_msg.h"
#include "trading/orders/trade_var.h"

// The process-wide hand-over queues of the trading core.
LockedQueue<TradeCommand>& Trade_CommandQueue();
LockedQueue<TradeCommand>& Trade_DelayedQueryQueue();
LockedQueue<std::string>& Trade_CloudTradeQueue();
LockedQueue<std::string>& Trade_CloudAddQueue();
LockedQueue<std::string>& Trade_CloudModifyQueue();
LockedQueue<std::string>& Trade_CloudDeleteQueue();

void Trade_PushRspMsg(const RspMsg& msg);
bool Trade_PopRspMsg(RspMsg& out);
// Broker events queued and not yet taken by the broker-message thread.
std::size_t Trade_PendingRspMsgCount();
void Trade_PushBrokerNotice(const BrokerNotice& notice);
bool Trade_PopBrokerNotice(BrokerNotice& out);
