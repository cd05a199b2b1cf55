#pragma once

#include <string>

#include "records/rsp_msg.h"
#include "trading/orders/locked_queue.h"
#include "trading/orders/trade_var.h"

// The process-wide hand-over queues of the trading core.
trading::LockedQueue<TradeCommand>& Trade_CommandQueue();
trading::LockedQueue<TradeCommand>& Trade_DelayedQueryQueue();
trading::LockedQueue<std::string>& Trade_CloudTradeQueue();
trading::LockedQueue<std::string>& Trade_CloudAddQueue();
trading::LockedQueue<std::string>& Trade_CloudModifyQueue();
trading::LockedQueue<std::string>& Trade_CloudDeleteQueue();

void Trade_PushRspMsg(const RspMsg& msg);
bool Trade_PopRspMsg(RspMsg& out);
void Trade_PushBrokerNotice(const BrokerNotice& notice);
bool Trade_PopBrokerNotice(BrokerNotice& out);
