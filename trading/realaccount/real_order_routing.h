#pragma once

// Orders of the real account on their way to the broker: a close is split into the part that
// closes yesterday's position and the part that closes today's, each its own order entry and
// command on the command queue; cancels; the margin-rate store.

#include <cstdint>
#include <string>

#include "records/position_class.h"
#include "trading/orders/code_position_info.h"
#include "trading/orders/trade_var.h"

// Turns an accepted real-account order into commands; its result code (11 when queued). A
// close with no usable quantity is refused (0), and a part the lists refuse gives its usable
// quantity back.
std::int32_t Trade_TradeVarToCommand(TradeVar& order);

// Yesterday's part first, then today's, taken from the usable quantities of the close's side.
void Trade_CalYesterdayTodayVol(CodePositionInfo& info, std::int32_t volume, std::int32_t direction,
                                std::int32_t& yesterdayVol, std::int32_t& todayVol);
// Gives a refused or cancelled close's hands back to the usable quantities.
void Trade_RestoreYesterdayTodayVol(CodePositionInfo& info, std::int32_t volume, std::int32_t direction,
                                    bool closeToday);

// Real account: queues one cancel command for a working order, never twice. Returns 11.
std::int32_t Trade_OrderCancel(std::int32_t orderRef, const std::string& orderSysId);

void Trade_SetMarginRate(const MarginRate& rate);

// The re-send table: how often a cancelled strategy order is to be sent again, by reference.
void Trade_SetReOrderCount(std::int32_t orderRef, std::int32_t count);
std::int32_t Trade_GetReOrderCount(std::int32_t orderRef);
void Trade_ClearOrderRefMap();
// Sends the rest of a cancelled order again at the newest price: buys from the ask, sells from
// the bid, with the old chase (3 ticks when it had none). The new reference, or -1.
std::int32_t Trade_ReOrder(std::int32_t orderRef);
// After a confirmed cancel: re-sends when the table asks for it and the order's cancel flag is 3,
// moving the count to the new reference.
void Trade_CancelAndReOrder(std::int32_t orderRef, const char* caller);

// Installs the routing as the trading core's real-account hook.
void Trade_InstallRealOrderRouting();
