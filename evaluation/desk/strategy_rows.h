#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "trading/orders/auto_trade_model.h"

// The rows of the desk's strategy list: ten texts (GBK) per strategy.
inline constexpr std::size_t kStrategyColumns = 10;
using StrategyRow = std::array<std::string, kStrategyColumns>;

// The column titles: "序号" ... "启动时间".
const std::array<const char*, kStrategyColumns>& Desk_StrategyColumnTitles();

// The row of strategy `number` (from 1): contract, names, lots, period ("%d %s" with 秒, 分钟,
// 小时 or 日), "全自动" for trade mode 1 and "无效" otherwise, "无", "无" and the start time (or
// "无" for 0).
StrategyRow Desk_StrategyRow(const trading::AutoTradeModel& settings, int number);

// The columns a run fills: "%s 至 %s" of the dates (YYYY-MM-DD) and "K线" or "Tick".
std::string Desk_RunRangeText(std::int64_t startDate, std::int64_t endDate);
const char* Desk_RunKindText(bool klineMode);
