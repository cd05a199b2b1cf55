/*
 * Defines the trading state shared across the process: the current environment, atomic flags, the
 * sound-name table and the queue of draw-line records. Bare commands and full orders travel
 * through that one queue as TradeVar records, marked by tradeListType, so they keep their order
 * relative to each other.
 */
#include "trading/orders/trade_env.h"

std::atomic<std::int32_t> g_tradeEnv{ENV_NONE};

std::atomic<std::uint8_t> g_bSaveTradeRecords{0};
std::atomic<std::uint8_t> g_bTradeNotify{1};
std::atomic<std::uint8_t> g_bFastPlayback{0};
std::atomic<std::uint8_t> g_bTradeListChanged{0};
std::atomic<std::uint8_t> g_bMoneyCurveChanged{0};
std::atomic<std::uint8_t> g_bAccountChanged{0};
std::atomic<std::uint8_t> g_bPositionListChanged{0};
std::atomic<std::uint8_t> g_bTestLogin{0};
std::atomic<std::int32_t> g_tradeQuoteOwner{0};

const char* Trade_EnvDisplayName(std::int32_t env) {
    switch (env) {
    case ENV_HIS_SIM:
        return "模拟回放";
    case ENV_REAL_SIM:
        return "实盘模拟";
    case ENV_REAL:
        return "实盘交易";
    default:
        return "";
    }
}

bool Trade_IsListEnv(std::int32_t env) {
    return env >= 0 && env < kTradeEnvCount;
}

// Reads and clears in one atomic step: with a separate load and store, a flag raised in between
// would be wiped unseen. Several raises before a take count as one.
bool Trade_TakeFlag(std::atomic<std::uint8_t>& flag) {
    return flag.exchange(0) != 0;
}

const std::map<std::string, int>& Trade_SoundNameMap() {
    // 12 (the warning sound) has no name; "反手女" and "反手" share 11.
    static const std::map<std::string, int> names = {
        {"下单", 0},    {"下单错误", 1}, {"挂单", 2},  {"成交", 3},  {"止损", 4},
        {"止盈", 5},    {"开多", 6},     {"开空", 7},  {"平多", 8},  {"平空", 9},
        {"反手男", 10}, {"反手女", 11},  {"做多", 13}, {"做空", 14}, {"反手", 11},
    };
    return names;
}

LockedQueue<TradeVar>& Trade_DrawLineQueue() {
    static LockedQueue<TradeVar> queue;
    return queue;
}

// Only tradeListType is set; the other fields keep TradeVar's defaults and carry no order.
void Trade_PushDrawLineCommand(DrawLineCommand command) {
    TradeVar record;
    record.tradeListType = command;
    Trade_DrawLineQueue().Push(record);
}

void TradeVar::PushDrawLineOrder() const {
    Trade_DrawLineQueue().Push(*this);
}
