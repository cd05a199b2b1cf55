#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <shared_mutex>
#include <string>
#include <vector>

#include "records/bar_record.h"
#include "records/tick_record.h"
#include "trading/books/trade_list_manager.h"
#include "trading/books/trade_var_manager.h"
#include "trading/orders/instrument_source.h"
#include "trading/tradedb/trade_db.h"

namespace trading {

// The stores of the trading core: one trade database, one set of trade books and one
// conditional-order manager per environment 0-2, all over one instrument source.
struct TradingCore {
    explicit TradingCore(std::shared_ptr<const TradeInstrumentSource> source);
    TradingCore(const TradingCore&) = delete;
    TradingCore& operator=(const TradingCore&) = delete;

    std::shared_ptr<const TradeInstrumentSource> instruments;
    TradeDbClass db;
    TradeListManager books;
    std::array<std::unique_ptr<TradeVarManager>, kTradeEnvCount> managers;
    // Held shared by every tick step and exclusively by an environment switch while it clears,
    // so no tick works on lists being emptied.
    std::shared_mutex envSwitch;
};

} // namespace trading

// The process's trading core (over the instrument catalogue unless installed otherwise).
trading::TradingCore& Trade_Core();
// Replaces the core by one over `source`; only while no thread uses the core (start-up, tests).
void Trade_InstallCore(std::shared_ptr<const trading::TradeInstrumentSource> source);

// The manager of g_tradeEnv; null in ENV_NONE.
TradeVarManager* Trade_GetTradeVarManager();

namespace trading {

// What the trading core asks of the real-account side (routing, session), installed by it.
struct RealAccountHooks {
    // Turns an order of the real account into broker commands; its result code.
    std::function<std::int32_t(TradeVar& order)> tradeVarToCommand;
    // Closes the broker connection and clears the real account's books.
    std::function<void()> closeTrade;
    // Releases the quote subscriptions of the account's contracts.
    std::function<void()> unSubAccountCodes;
    // True while the broker session is logged in.
    std::function<bool()> isLogin;
    // The account id and the fifth login text of the broker login.
    std::function<std::string()> loginAccount;
    std::function<std::string()> loginCompany;
};

} // namespace trading
trading::RealAccountHooks Trade_GetRealAccountHooks();
void Trade_SetRealAccountHooks(const trading::RealAccountHooks& hooks);

// --- Order entry ---------------------------------------------------------------------------
std::int32_t TradeOrder(TradeVar& order);
std::int32_t Trade_TradeOrder(const char* code, std::int32_t direction, std::int32_t volume, double price,
                              std::int32_t modelId);
void Trade_SetRunMode(std::int32_t mode);
std::int32_t Trade_GetRunMode();
void Trade_PlayDirectionSound(std::int32_t direction);
// The model's opening limits (canOpen), then its date and time windows; true sends the order.
bool Trade_CheckAutoTradeTime(const trading::AutoTradeModel& model, const BarRecord& bar, double price,
                              std::int32_t modelId, std::int32_t direction, std::int32_t volume);
// The bar lies inside the model's date window and trading time window and outside its filters.
bool Trade_InAutoTradeWindows(const trading::AutoTradeModel& model, const BarRecord& bar);

// --- Conditional-order operations ----------------------------------------------------------
std::int32_t Trade_DelOptionByGuid(const std::string& guid);
bool Trade_EnableOptionVar(const std::string& guid, bool enable);
std::int32_t Trade_DrawLineEnableOptionVar(std::int32_t orderRef);
std::int32_t Trade_DrawLineModifyOptionVar(TradeVar& order);
std::int32_t Trade_DrawLineDelOptionVar(std::int32_t orderRef);
void Trade_DelCodeOptionLinks(const std::string& code);
void Trade_DelAllOptionRows();
std::int32_t Trade_DelAllLimitOrder();
// Empties the environment's books for a resync with the broker and lists its armed conditional
// orders again under new references, with no trigger pass in between: the list and the manager
// hold the same orders, and their stored rows stay as they are.
void Trade_ClearEnvKeepingOptions(std::int32_t env);

// --- Fills and simulated matching ----------------------------------------------------------
std::int32_t Trade_OnTick(const TickRecord& tick);
bool Trade_MatchWorkingOrders(const TickRecord& tick);
// Whether Trade_OnTick would act on a tick now: the current environment has an order a tick acts
// on or a position entry. Without, the simulated matching needs no ticks.
bool Trade_HasTickWork();
// True when the fill was new and booked; a repeated return (same fill key) is not.
bool Trade_DealHandle(const BarRecord& quote, std::int32_t orderRef, std::int32_t tradedVolume,
                      std::int32_t surplusVolume, const std::string& tradeTime, const std::string& tradeId,
                      double price, const std::string& fillKey = {});
// Subscribes the contract's live ticks for the trading core, once per contract.
void Trade_SubTradeQuote(const std::string& code);

// --- Start, switch and release -------------------------------------------------------------
void Trade_Init();
void TradeSetEnv(std::int32_t env);
void Trade_Release();
// The end of a history run (a playback played out or stopped): what the run kept in memory for
// the trade database is written now, in one transaction.
void Trade_EndHistoryRun();
void Trade_ReadDbOptionList(std::int32_t env);
bool TradeDb_ReadAllModalOptions(std::vector<trading::AutoTradeModel>& list, std::int32_t env);
bool Trade_ReadModelPolicyList(std::vector<TradeRecord>& list, std::int32_t modelIndex);
bool Trade_DeleteModalOptions();
