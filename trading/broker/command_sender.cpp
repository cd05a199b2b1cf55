/*
 * Carries commands to the broker adapter by three routes: a thread that drains the command queue,
 * sends made directly on the caller's thread, and queries that wait in a delayed queue until the
 * pacing step releases them. The routes share atomics instead of a lock; the in-flight flag and
 * the tick of the last query tie each query sent to the next pacing decision. One mutex covers
 * only the starting and stopping of the sender thread.
 */
#include "trading/broker/command_sender.h"

#include <chrono>
#include <mutex>
#include <thread>

#include "foundation/network_check.h"
#include "foundation/time_helpers.h"
#include "platform/clock.h"
#include "trading/broker/trade_base.h"
#include "trading/orders/broker_queues.h"
#include "trading/orders/trade_env.h"

std::atomic<std::int32_t> g_sendThreadRun{0};
std::atomic<std::uint8_t> g_bQueryInFlight{0};
std::atomic<std::uint8_t> g_bNoBankAccount{0};
std::atomic<std::uint8_t> g_bBankAccount{0};
std::atomic<std::uint8_t> g_bContractBank{0};
std::atomic<std::uint8_t> g_bBankReply{0};
std::atomic<std::uint32_t> g_lastFundsRefreshTick{0};

namespace {

constexpr std::uint32_t kQuerySpacingMs = 1200;
constexpr std::uint32_t kFundsRefreshMs = 5000;

std::atomic<bool> g_realLoggedIn{false};
// Tick of the last query released; the pacing step runs on the broker-message thread alone.
std::atomic<std::uint32_t> g_lastQueryTick{0};
// Until a first query is sent, g_lastQueryTick is a meaningless 0; this flag keeps the spacing
// test from using it.
std::atomic<bool> g_anyQuerySent{false};

std::mutex& SenderLock() {
    static std::mutex lock;
    return lock;
}
std::thread& SenderThread() {
    static std::thread thread;
    return thread;
}

TradeCommand QueryCommand(const std::string& text, std::int32_t kind) {
    TradeCommand command;
    command.commandType = kind;
    if (kind == CMD_QRY_COMMISSION || kind == CMD_QRY_MARGIN) command.strCode = text;
    return command;
}

bool AdapterLoggedIn(TradeBaseClass*& adapter) {
    adapter = Trade_GetTradeObj();
    return adapter && adapter->IsLogin();
}

} // namespace

std::uint32_t Trade_TickCount() {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(platform::Now().time_since_epoch());
    return static_cast<std::uint32_t>(ms.count());
}

std::uint32_t Trade_SendCommandThread(void*) {
    TradeCommand command;
    while (g_sendThreadRun.load() != 0) {
        if (Trade_CommandQueue().TryPop(command)) {
            if (TradeBaseClass* adapter = Trade_GetTradeObj()) adapter->SendCommand(command);
            // Skips the sleep, so a backlog drains without pauses while the run flag is still
            // checked between commands.
            continue;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return 1;
}

void Trade_StartSendThread() {
    std::lock_guard guard(SenderLock());
    // A thread stays joinable until it is joined, even after its procedure returned, so a restart
    // needs Trade_StopSendThread first.
    if (SenderThread().joinable()) return;
    g_sendThreadRun.store(1);
    SenderThread() = std::thread([] { Trade_SendCommandThread(nullptr); });
}

void Trade_StopSendThread() {
    std::lock_guard guard(SenderLock());
    // Cleared before the join, which would otherwise wait for a loop that never ends. The lock is
    // held throughout, so a start made meanwhile waits until the old thread is gone.
    g_sendThreadRun.store(0);
    if (SenderThread().joinable()) SenderThread().join();
}

void Trade_SendCommandNow(TradeCommand command) {
    if (g_bNoBankAccount.load()) return;
    // Reset before the send; done afterwards, it could wipe the mark of a quick reply.
    g_bBankReply.store(0);
    TradeBaseClass* adapter = nullptr;
    if (AdapterLoggedIn(adapter)) adapter->SendCommand(command);
}

void Trade_SendQueryCommandNow(const std::string& text, std::int32_t kind) {
    const TradeCommand command = QueryCommand(text, kind);
    // Marked even when no adapter is logged in and nothing is sent; the pacing step lifts the mark
    // after 2400 ms.
    g_bQueryInFlight.store(1);
    g_lastQueryTick.store(Trade_TickCount());
    g_anyQuerySent.store(true);
    TradeBaseClass* adapter = nullptr;
    if (AdapterLoggedIn(adapter)) adapter->SendCommand(command);
}

void Trade_QueueQueryCommand(const std::string& text, std::int32_t kind) {
    Trade_DelayedQueryQueue().Push(QueryCommand(text, kind));
}

void Trade_QryCodeRate(const std::string& code) {
    if (g_tradeEnv.load() != ENV_REAL) return;
    Trade_QueueQueryCommand(code, CMD_QRY_COMMISSION);
    Trade_QueueQueryCommand(code, CMD_QRY_MARGIN);
}

bool Trade_RefreshAccountFunds() {
    if (g_tradeEnv.load() != ENV_REAL) return false;
    const std::uint32_t now = Trade_TickCount();
    // Exactly 5000 ms is still refused, 5001 passes. With the last tick 1000 short of the wrap and
    // now at 4500, the unsigned difference is 5500 and passes.
    if (now - g_lastFundsRefreshTick.load() <= kFundsRefreshMs) return false;
    const std::string hhmmss = Fun_GetCurTimeString(kTimeCompactClock);
    if (Trade_IsRealAccountLoggedIn() && SysNetSpace::Sys_CheckNetInTradeTime(hhmmss))
        Trade_QueueQueryCommand("", CMD_QRY_ACCOUNT);
    // Stored even if no query was queued, so a logged-out account is also checked again only after
    // the interval.
    g_lastFundsRefreshTick.store(now);
    return true;
}

void Trade_QueryPacingStep() {
    const std::uint32_t since = Trade_TickCount() - g_lastQueryTick.load();
    if (g_anyQuerySent.load() && since < kQuerySpacingMs) return;
    if (g_bQueryInFlight.load()) {
        // The reply is late: give it one more spacing, then let the next query go.
        if (since < 2 * kQuerySpacingMs) return;
        g_bQueryInFlight.store(0);
        return;
    }
    TradeCommand query;
    if (Trade_DelayedQueryQueue().TryPop(query)) {
        Trade_SendQueryCommandNow(query.strCode, query.commandType);
        return;
    }
    // Reached only when no query is waiting. The refresh just queues its query, which a later step
    // sends.
    Trade_RefreshAccountFunds();
}

void Trade_SetRealAccountLoggedIn(bool loggedIn) {
    g_realLoggedIn.store(loggedIn);
}

bool Trade_IsRealAccountLoggedIn() {
    return g_realLoggedIn.load();
}
