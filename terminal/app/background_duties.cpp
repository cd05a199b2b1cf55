/*
 * Hands the quotes lists' codes from the window thread to the data thread and cancels model orders
 * that stay unfilled too long. The codes travel through one vector under a mutex, with a condition
 * variable to end the data thread's wait; a pass takes them, fetches their ticks and queues these
 * for the lists. The cancel pass goes from the models to their orders, lets AutoCancel_Decide
 * judge each, and then records the cancel for later passes.
 */
#include "terminal/app/background_duties.h"

#include <condition_variable>
#include <mutex>
#include <utility>

#include "foundation/debug_settings.h"
#include "foundation/event_records.h"
#include "foundation/log_writer.h"
#include "platform/clock.h"
#include "refdata/server_ticks.h"
#include "strategy/models.h"
#include "terminal/app/login_report.h"
#include "terminal/app/tick_road.h"
#include "trading/books/trading_core.h"
#include "trading/orders/trade_env.h"
#include "trading/realaccount/real_account_session.h"
#include "trading/realaccount/real_order_routing.h"

namespace {

std::mutex g_quoteListCodesLock;
std::condition_variable g_quoteListCodesSet;
std::vector<std::string> g_quoteListCodes;
// A counter needs no reset, unlike a flag: a waiter compares it with the value it saw on entry.
std::uint64_t g_dataHandleWakes = 0; // under g_quoteListCodesLock

// Only the cancel thread touches it.
std::string g_lastAutoCancelLine;

constexpr char kAutoCancelTag[] = "AutoOpenAndCancelTradeThread";

// Only the line before is compared, so A, A, B, A is logged as A, B, A.
void LogOnceInARow(const std::string& message) {
    const std::string line = std::string("<") + kAutoCancelTag + ">:" + message + "\r\n";
    if (line == g_lastAutoCancelLine) return;
    File_WriteLog("system/error/formula.txt", line);
    g_lastAutoCancelLine = line;
}

// The model's working orders, cancelled once they stayed unfilled `nCancelOrder` seconds.
void CancelOverdueOrders(const trading::AutoTradeModel& model, std::int32_t policyId, bool (*sleep)(int ms)) {
    const std::string name = UI_GetPolicyName(policyId);
    std::vector<TradeListClass> orders;
    // An empty key would select the orders of every strategy.
    if (!name.empty()) Trade_Core().books.ReadOrderData(orders, name);
    if (orders.empty()) {
        sleep(100);
        return;
    }
    for (const TradeListClass& order : orders) {
        // The clock is read anew for each order, because the pauses between orders let time pass.
        const std::int64_t now = platform::NowSeconds();
        const std::int64_t waited = now - order.entrustTime;
        if (now != order.entrustTime) {
            char text[512];
            std::snprintf(
                text, sizeof text,
                "模型=%s nowTime=%lld  tlc.entrustTime=%lld 相减=%lld autoTradeParam.nCancelOrder=%d "
                "orderRef=%d policyid=%d",
                name.c_str(), static_cast<long long>(now), static_cast<long long>(order.entrustTime),
                static_cast<long long>(waited), model.nCancelOrder, order.OrderRef, policyId);
            LogOnceInARow(text);
        }
        // With a cancel time of 5, an order entrusted at second 100 is passed over at 104 and goes
        // on to the decision at 105.
        if (waited < model.nCancelOrder) {
            if (!sleep(100)) return;
            continue;
        }
        const std::int32_t cancels = Trade_GetReOrderCount(order.OrderRef);
        const AutoCancelDecision decision = AutoCancel_Decide(model, now, order, cancels);
        // The waiting time has passed and models with cancel time 0 never get here, so a refusal
        // now means that the whole open volume is already being cancelled.
        if (!decision.cancel) continue;
        File_Log(kAutoCancelTag,
                 "监控处理tlc.OrderRef=%d,tlc.policyId=%d CancelVolume=%d tlc.SurplusVolume=%d",
                 order.OrderRef, order.policyId, order.CancelVolume, order.SurplusVolume);
        Trade_OrderCancel(order.OrderRef, order.strReportNo);
        // The order leaves the working list unfilled: the message list says which and why.
        char word[512];
        std::snprintf(word, sizeof word, "模型%s委托单%d(%s %s%s %d手)委托成功后%d秒未成交,已自动撤单",
                      name.c_str(), order.OrderRef, order.strCode.c_str(),
                      Trade_BuySellText(order.m_tradeVar.tradeDirection),
                      Trade_KaiPingText(order.m_tradeVar.tradeDirection, order.isCloseToday != 0),
                      order.SurplusVolume, model.nCancelOrder);
        Event_AddMessage("交易事件", word, "", 2);
        if (decision.markResend) Trade_Core().books.SetCancelFlag(g_tradeEnv.load(), order.OrderRef, 3);
        // Counted whether or not the order is marked for resending. The decision above used the
        // count before this cancel, so the first one is judged with 0.
        Trade_SetReOrderCount(order.OrderRef, cancels + 1);
        if (!sleep(50)) return;
    }
}

} // namespace

// Time and cancel count come in as arguments, so the rule depends on neither the clock nor the
// books.
AutoCancelDecision AutoCancel_Decide(const AutoTradeParam& model, std::int64_t now,
                                     const TradeListClass& order, std::int32_t cancelsSoFar) {
    AutoCancelDecision decision;
    if (model.nCancelOrder == 0 || now - order.entrustTime < model.nCancelOrder ||
        order.CancelVolume == order.SurplusVolume)
        return decision;
    decision.cancel = true;
    // With nRepeatNum 2 the cancels judged at counts 0, 1 and 2 are marked, the one at 3 is not.
    decision.markResend = model.emRepeat == 3 && (model.nRepeatNum == 0 || model.nRepeatNum >= cancelsSoFar);
    return decision;
}

void UI_SetQuoteListCodes(std::vector<std::string> codes) {
    {
        std::lock_guard lock(g_quoteListCodesLock);
        g_quoteListCodes = std::move(codes);
    }
    // Notifying after the lock is released spares the woken thread from blocking on it at once. An
    // empty list notifies too, but does not satisfy the wait.
    g_quoteListCodesSet.notify_all();
}

void DataHandle_WaitForCodes(std::chrono::milliseconds timeout) {
    std::unique_lock lock(g_quoteListCodesLock);
    // Only a wake that comes after this point ends the wait; codes already set end it immediately.
    const std::uint64_t wakes = g_dataHandleWakes;
    g_quoteListCodesSet.wait_for(lock, timeout,
                                 [&] { return !g_quoteListCodes.empty() || g_dataHandleWakes != wakes; });
}

void DataHandle_Wake() {
    {
        // The count changes under the lock so that a waiter cannot miss it between checking its
        // condition and going to sleep.
        std::lock_guard lock(g_quoteListCodesLock);
        ++g_dataHandleWakes;
    }
    g_quoteListCodesSet.notify_all();
}

std::vector<std::string> UI_TakeQuoteListCodes() {
    std::lock_guard lock(g_quoteListCodesLock);
    // Leaving the vector empty makes each list of codes fetched once; one set during the fetch
    // stays for the next pass.
    return std::exchange(g_quoteListCodes, {});
}

bool DataHandle_Pass() {
    // The lock is free again once the codes are taken, so the window thread can set new ones while
    // the ticks are fetched.
    const std::vector<std::string> codes = UI_TakeQuoteListCodes();
    if (codes.empty()) {
        Login_ReportSession(kReportOnline, DebugSettings::Instance().openServerLogin);
        return false;
    }
    TickMap ticks;
    Data_GetLastestTickDataList(codes, ticks);
    for (const auto& [code, list] : ticks)
        for (const TickRecord& tick : list)
            g_hqListTickQueue.Push(tick);
    return true;
}

void AutoOpenAndCancel_Pass(bool (*sleep)(int ms)) {
    const std::int32_t env = g_tradeEnv.load();
    if (env == ENV_HIS_SIM || (env == ENV_REAL && !Trade_IsLogin())) {
        sleep(1000);
        return;
    }
    // Cancel times are whole seconds: with nothing to watch, one look a second is enough.
    if (!Trade_IsListEnv(env)) {
        sleep(1000);
        return;
    }
    std::vector<trading::AutoTradeModel> models;
    Modal_GetAllData(models);
    if (models.empty()) {
        sleep(1000); // no model: nothing to cancel before one is started
        return;
    }
    for (std::size_t i = 0; i < models.size(); ++i) {
        if (models[i].nCancelOrder == 0) {
            // The pause keeps a pass over models that never cancel from spinning.
            if (!sleep(100)) return;
            continue;
        }
        // The policy id is looked up by position, so `models` must keep the order in which it was
        // filled.
        CancelOverdueOrders(models[i], Modal_GetModalPolicyId(i), sleep);
    }
}

void AutoOpenAndCancel_ResetForTesting() {
    // Otherwise a test whose first line equals the last one of the test before would find nothing
    // logged.
    g_lastAutoCancelLine.clear();
}
