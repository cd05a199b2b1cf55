#pragma once

#include <cstddef>
#include <vector>

#include "trading/tradedb/trade_db.h"

// The profit of closing fills: each close is matched with the earlier openings of its contract
// and side, oldest first (a sell-close, direction 4, with buy-opens, 3; a buy-close, 2, with
// sell-opens, 1). A close larger than what is open keeps its excess out of the result.
struct ClosingResult {
    std::size_t record = 0; // index of the closing fill
    double points = 0;      // in price points, positive when the close gained
    double money = 0;       // the points times the contract's trade unit
};

bool TradeMatch_IsOpening(std::int32_t direction);
bool TradeMatch_IsClosing(std::int32_t direction);

// One result per closing fill of `oldestFirst`, in record order.
std::vector<ClosingResult> TradeMatch_ClosingResults(const std::vector<TradeRecord>& oldestFirst);
