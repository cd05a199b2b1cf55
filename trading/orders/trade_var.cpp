/*
 * Turns the codes of an order request into texts, classes and broker commands, and makes the times
 * and numbers by which orders are told apart. The text lookups share one bounds-checked table
 * reader. The creation times and local numbers come from process-wide atomic counters, so they may
 * be asked for from several threads at once.
 */
#include "trading/orders/trade_var.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <ctime>

#include "foundation/time_helpers.h"
#include "platform/clock.h"
#include "trading/orders/instrument_source.h"

namespace {

constexpr std::array<const char*, 7> kDirectionTexts = {"无信号", "开空", "平空",  "开多",
                                                        "平多",   "撤单", "止损位"};

constexpr std::array<const char*, 12> kResultTexts = {
    "没有足够的持仓单",
    "没有此方向的持仓单",
    "交易环境错误,没有此环境",
    "下单手数为0或小于0,请确认.",
    "今天不是交易日",
    "现在不是交易时段",
    "价格不符合, 不在止盈损的区间范围",
    "开仓资金不足,请确认!",
    "所选的时间不是交易日",
    "所选的时间不是交易时段",
    "查询不到实盘持仓信息, 请重新登录",
    "",
};

constexpr std::array<const char*, 15> kConditionKindTexts = {
    "无条件手动下单", "单向限价开平",
    "预定时间发送",   "突破顺势开仓",
    "突破反向开仓",   "双向限价盈损",
    "开仓自带盈损",   "梯级自动盈损",
    "跟踪自动盈损",   "半自动交易",
    "全自动交易",     "反手条件单",
    "本地挂单",       "",
    "无效",
};

template <std::size_t N> const char* TableText(const std::array<const char*, N>& table, std::int32_t index) {
    return index >= 0 && static_cast<std::size_t>(index) < N ? table[index] : "";
}

} // namespace

const char* Trade_DirectionText(std::int32_t direction) {
    return TableText(kDirectionTexts, direction);
}
const char* Trade_ResultText(std::int32_t result) {
    return TableText(kResultTexts, result);
}
const char* Trade_ConditionKindText(std::int32_t index) {
    return TableText(kConditionKindTexts, index);
}

bool Trade_IsClose(std::int32_t direction) {
    return direction == DIR_CLOSE_LONG || direction == DIR_CLOSE_SHORT;
}
bool Trade_IsOpen(std::int32_t direction) {
    return direction == DIR_OPEN_LONG || direction == DIR_OPEN_SHORT;
}

std::int32_t Trade_OffsetCloseOf(std::int32_t openDirection) {
    const bool buy = openDirection == DIR_OPEN_LONG || openDirection == DIR_CLOSE_SHORT;
    // Every code but 3 and 2 counts as a sell, so callers should pass just the open and close
    // directions.
    return buy ? DIR_CLOSE_SHORT : DIR_CLOSE_LONG;
}

// Whole seconds only: two requests made in one second share this value until
// Trade_UniqueCreateTime sets them apart.
TradeVar::TradeVar() : createTime(static_cast<double>(platform::NowSeconds())) {}

std::int32_t TradeVar::CheckOrderTime() const {
    return CheckOrderTime(trading::CatalogueInstrumentSource());
}

std::int32_t TradeVar::CheckOrderTime(const trading::TradeInstrumentSource& source) const {
    if (conditionType != kConditionTimed) return TRADE_OK;
    const auto when = static_cast<std::int64_t>(dVar1);
    // The day is tested before the session, so a time on a closed day gives 8 and never 9.
    if (!source.IsValidTradeDay(strCode, Fun_GetDayStart(when))) return TRADE_CHOSEN_NOT_TRADE_DAY;
    if (!source.IsInTradeTime(strCode, when)) return TRADE_CHOSEN_NOT_TRADE_TIME;
    return TRADE_OK;
}

// The two numberings differ, so a cast would be wrong: direction 1 opens a short, while command 1
// opens a long.
std::int32_t Trade_DirectionToCommandType(std::int32_t direction) {
    switch (direction) {
    case DIR_OPEN_LONG:
        return CMD_OPEN_LONG;
    case DIR_CLOSE_LONG:
        return CMD_CLOSE_LONG;
    case DIR_OPEN_SHORT:
        return CMD_OPEN_SHORT;
    case DIR_CLOSE_SHORT:
        return CMD_CLOSE_SHORT;
    default:
        return CMD_NONE;
    }
}

double Trade_UniqueCreateTime(double wanted) {
    static std::atomic<std::int64_t> lastHundredths{0};
    const auto want = static_cast<std::int64_t>(std::llround(wanted * 100));
    std::int64_t last = lastHundredths.load();
    std::int64_t next = 0;
    do {
        // With 100.00 wanted twice, the first call stores 10000 and the second takes max(10000,
        // 10001), giving 100.01. A failed exchange reloads last, so next is worked out again from
        // the other thread's value.
        next = std::max(want, last + 1);
    } while (!lastHundredths.compare_exchange_weak(last, next));
    return static_cast<double>(next) / 100;
}

std::string Trade_MakeLocalNumber(const std::string& prefix) {
    // A process-wide counter started from the clock: two calls in one millisecond still differ,
    // and the value stays well inside 13 digits (trade numbers are the fill de-dup key).
    static std::atomic<std::int64_t> next{(platform::NowSeconds() % 100000000) * 1000};
    // A clock of 1700000123 seconds starts the counter at 123000, so prefix "B" gives B123000,
    // then B123001. One prefix character plus 13 digits just fits the cut at 14.
    const std::int64_t n = next.fetch_add(1) % 10000000000000LL;
    return (prefix + std::to_string(n)).substr(0, 14);
}
