#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <string>

#include "foundation/locked_queue.h"
#include "trading/orders/trade_var.h"

enum TradeEnv : std::int32_t {
    ENV_HIS_SIM = 0,
    ENV_REAL_SIM = 1,
    ENV_REAL = 2,
    ENV_NONE = 3,
};

constexpr int kTradeEnvCount = 3; // environments with lists: 0, 1, 2

// Commands carried in tradeListType of a record on the chart order-line queue.
enum DrawLineCommand : std::int32_t {
    DRAW_POSITION_LINES = 0,
    DRAW_REMOVE_ORDER_LINE = 2,
    DRAW_ADD_ORDER_LINE = 3,
    DRAW_REMOVE_ALL_LINES = 4,
};

// Display name of an environment ("" for ENV_NONE or out of range).
const char* Trade_EnvDisplayName(std::int32_t env);
bool Trade_IsListEnv(std::int32_t env);

// Current environment; written only by start, switch and release of the trading core.
extern std::atomic<std::int32_t> g_tradeEnv;

extern std::atomic<std::uint8_t> g_bSaveTradeRecords;
extern std::atomic<std::uint8_t> g_bTradeNotify;
extern std::atomic<std::uint8_t> g_bFastPlayback;
extern std::atomic<std::uint8_t> g_bTradeListChanged;
extern std::atomic<std::uint8_t> g_bMoneyCurveChanged;
extern std::atomic<std::uint8_t> g_bAccountChanged;
extern std::atomic<std::uint8_t> g_bPositionListChanged;
extern std::atomic<std::uint8_t> g_bTestLogin;
extern std::atomic<std::int32_t> g_tradeQuoteOwner;

// Reads a change flag and clears it (the windows' poll).
bool Trade_TakeFlag(std::atomic<std::uint8_t>& flag);

// Order-sound name -> sound number, the fixed 15 entries.
const std::map<std::string, int>& Trade_SoundNameMap();

LockedQueue<TradeVar>& Trade_DrawLineQueue();
void Trade_PushDrawLineCommand(DrawLineCommand command);
