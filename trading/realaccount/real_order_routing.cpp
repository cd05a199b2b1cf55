/*
 * Turns orders of the real account into commands for the broker's command queue and keeps the
 * usable position counts in step with them. A close first takes its hands off the usable counts,
 * then goes out as up to two parts, and a part the lists refuse puts its hands back. Cancels go
 * onto the same queue after the order's entry has been checked and marked. A small locked table of
 * counts by order reference decides whether a cancelled order is sent again. The routing takes
 * effect once its hook is installed in the trading core.
 */
#include "trading/realaccount/real_order_routing.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

#include <map>
#include <mutex>

#include "foundation/log_writer.h"
#include "platform/clock.h"
#include "trading/books/last_quote.h"
#include "trading/books/trading_core.h"
#include "trading/broker/command_sender.h"
#include "trading/orders/broker_queues.h"
#include "trading/orders/trade_env.h"

namespace {

// Queues the part as its own order entry and command; false (with the lists' code) when the
// lists refuse it.
bool QueuePart(TradeVar& order, TradeCommand& command, std::int32_t volume, bool closeToday,
               std::int32_t& result) {
    // The caller's order is changed in place: it leaves with the volume of this part, which is why
    // a split close has to set the total again at its end.
    order.vol = volume;
    result = Trade_Core().books.AddData(ENV_REAL, order, 0, false);
    // Returning here keeps a refused part off the queue, so no command goes out without an entry
    // in the lists.
    if (result != TRADE_OK) return false;
    // The entry remembers its part, so a refusal gives the hands back to the right day.
    Trade_Core().books.ChangeEntry(ENV_REAL, order.orderRef, [closeToday](TradeListClass& entry) {
        entry.isCloseToday = closeToday ? 1 : 0;
    });
    command.orderRef = order.orderRef;
    command.volume = volume;
    command.bCloseToday = closeToday ? 1 : 0;
    // Pushed last, so the entry exists and knows its day before the command can be sent and a
    // broker report can come back for it.
    Trade_CommandQueue().Push(command);
    return true;
}

} // namespace

// Takes the hands off the usable counts as it splits them. Closing 5 with 3 usable from yesterday
// and 4 from today gives 3 + 2 and leaves 0 and 2; with 0 and 3 it gives 0 + 3, and the missing 2
// show only as a sum below the volume.
void Trade_CalYesterdayTodayVol(CodePositionInfo& info, std::int32_t volume, std::int32_t direction,
                                std::int32_t& yesterdayVol, std::int32_t& todayVol) {
    // Cleared before the direction is looked at, so a direction that is no close yields 0 and 0
    // and leaves the counts untouched.
    yesterdayVol = todayVol = 0;
    std::int32_t* yesterday = nullptr;
    std::int32_t* today = nullptr;
    if (direction == DIR_CLOSE_LONG) {
        yesterday = &info.yesterdayLongCanUsePosition;
        today = &info.todayLongCanUsePosition;
    } else if (direction == DIR_CLOSE_SHORT) {
        yesterday = &info.yesterdayShortCanUsePosition;
        today = &info.todayShortCanUsePosition;
    } else {
        return;
    }
    if (volume < *yesterday) {
        yesterdayVol = volume;
        *yesterday -= volume;
    } else {
        yesterdayVol = *yesterday;
        const std::int32_t rest = volume - *yesterday;
        *yesterday = 0;
        // The smaller of the two keeps today's usable count from falling below 0 when more is
        // asked than is there.
        todayVol = std::min(rest, *today);
        *today -= todayVol;
    }
    const bool isLong = direction == DIR_CLOSE_LONG;
    // The usable counts logged here are those left after the split, not those before it.
    File_Log("Trade_CalYesterdayTodayVol",
             "%s 下单tradedVolume=%d 昨持%s仓yesterday%sPosition=%d yesterday%sCanUsePosition=%d  "
             "今持%s仓today%sPosition=%d "
             "today%sCanUsePosition=%d todayVol=%d yesterdayVol=%d",
             isLong ? "LONG_SELL" : "SHORT_SELL", volume, isLong ? "多" : "空", isLong ? "Long" : "Short",
             isLong ? info.yesterdayLongPosition : info.yesterdayShortPosition, isLong ? "Long" : "Short",
             *yesterday, isLong ? "多" : "空", isLong ? "Long" : "Short",
             isLong ? info.todayLongPosition : info.todayShortPosition, isLong ? "Long" : "Short", *today,
             todayVol, yesterdayVol);
}

void Trade_RestoreYesterdayTodayVol(CodePositionInfo& info, std::int32_t volume, std::int32_t direction,
                                    bool closeToday) {
    // A caller may hand back a part of 0 hands; it ends here without a log line.
    if (volume < 1) return;
    if (direction == DIR_CLOSE_LONG)
        (closeToday ? info.todayLongCanUsePosition : info.yesterdayLongCanUsePosition) += volume;
    else if (direction == DIR_CLOSE_SHORT)
        (closeToday ? info.todayShortCanUsePosition : info.yesterdayShortCanUsePosition) += volume;
    else
        return;
    File_Log("Trade_RestoreYesterdayTodayVol", "恢复可用仓 vol=%d 昨多=%d 今多=%d 昨空=%d 今空=%d", volume,
             info.yesterdayLongCanUsePosition, info.todayLongCanUsePosition,
             info.yesterdayShortCanUsePosition, info.todayShortCanUsePosition);
}

// The order is input and output: on return it carries the real code, the volume sent and the
// reference of the part queued last. Both parts of a split close share one command object, in
// which QueuePart replaces reference, volume and day.
std::int32_t Trade_TradeVarToCommand(TradeVar& order) {
    trading::TradingCore& core = Trade_Core();
    TradeCommand command;
    command.commandType = Trade_DirectionToCommandType(order.tradeDirection);
    // The real code must be set first, because the instrument lookup, the position counts and the
    // list entries below all use it.
    order.strCode = core.instruments->GetRealCode(order.strCode);
    command.strCode = order.strCode;
    command.price = order.price;
    InstrumentRecord instrument;
    const bool known = core.instruments->GetInstrument(order.strCode, instrument);
    if (known) command.strExchangeId = instrument.exchangeCode;
    if (core.instruments->BrokerKind() == 1 && known) {
        command.priceDecimals = static_cast<std::uint8_t>(instrument.decimals);
        const std::time_t now = platform::NowSeconds();
        std::tm local{};
        localtime_r(&now, &local);
        char clock[16];
        std::snprintf(clock, sizeof clock, "%02d:%02d:%02d", local.tm_hour, local.tm_min, local.tm_sec);
        // Zero-padded times of equal length compare as text in time order. The limit itself is
        // excluded: 17:15:00 gives 0, 17:15:01 gives 1.
        command.bNextSession = instrument.exchangeCode == "HKFE" && std::string(clock) > "17:15:00" ? 1 : 0;
    }
    std::int32_t result = TRADE_OK;
    // Orders that are no close go out whole and do not touch the usable counts.
    if (!Trade_IsClose(order.tradeDirection)) {
        File_Log("Trade_TradeVarToCommand", "正常开平仓 tradeVar.strCode=%s tradeVar.vol=%d",
                 order.strCode.c_str(), order.vol);
        QueuePart(order, command, order.vol, true, result);
        return result;
    }
    const std::int32_t asked = order.vol;
    std::int32_t yesterdayVol = 0, todayVol = 0;
    // The hands are taken before anything is queued, so a further close of the same code cannot be
    // given them while this one is working.
    Trade_ChangeCodePositionInfo(order.strCode, [&](CodePositionInfo& info) {
        Trade_CalYesterdayTodayVol(info, order.vol, order.tradeDirection, yesterdayVol, todayVol);
    });
    // Nothing usable to close is a refusal, not a success.
    if (yesterdayVol + todayVol == 0) return TRADE_NOT_ENOUGH_POSITION;
    const auto giveBack = [&](std::int32_t volume, bool closeToday) {
        Trade_ChangeCodePositionInfo(order.strCode, [&](CodePositionInfo& info) {
            Trade_RestoreYesterdayTodayVol(info, volume, order.tradeDirection, closeToday);
        });
    };
    if (yesterdayVol > 0) {
        File_Log("Trade_TradeVarToCommand", "平昨 tradeVar.strCode=%s yesterdayVol=%d", order.strCode.c_str(),
                 yesterdayVol);
        if (!QueuePart(order, command, yesterdayVol, false, result)) {
            // Nothing has gone out yet, so the hands of both days return and today's part is not
            // tried.
            giveBack(yesterdayVol, false);
            giveBack(todayVol, true);
            return result;
        }
    }
    if (todayVol > 0) {
        File_Log("Trade_TradeVarToCommand", "平今 tradeVar.strCode=%s todayVol=%d", order.strCode.c_str(),
                 todayVol);
        if (!QueuePart(order, command, todayVol, true, result)) {
            // Yesterday's part, if there was one, is already queued and keeps its hands; only
            // today's return.
            giveBack(todayVol, true);
            return result;
        }
    }
    // The caller learns what went out: both parts together, and a note when hands were left.
    order.vol = yesterdayVol + todayVol;
    // With 5 asked and 3 usable, the note tells of 3 hands closed and 2 not sent, and is appended
    // to a memo the order already has.
    if (order.vol < asked) {
        char note[128];
        std::snprintf(note, sizeof note, "可平仓位不足,只平%d手,%d手未发送", order.vol, asked - order.vol);
        File_Log("Trade_TradeVarToCommand", "%s", note);
        order.strMemo = order.strMemo.empty() ? std::string(note) : order.strMemo + " " + note;
    }
    return TRADE_OK;
}

// TRADE_OK does not tell that a cancel went out: an unknown order, one already being cancelled and
// one no longer working return it as well.
std::int32_t Trade_OrderCancel(std::int32_t orderRef, const std::string& orderSysId) {
    trading::TradingCore& core = Trade_Core();
    if (g_tradeEnv.load() != ENV_REAL) {
        File_Log("Trade_OrderCancel", "模拟撤单");
        core.books.OrderCancel(orderRef, orderSysId);
        if (TradeVarManager* manager = Trade_GetTradeVarManager()) manager->OrderCancel(orderRef, orderSysId);
        return TRADE_OK;
    }
    TradeListClass entry;
    if (!core.books.GetTradeListObj(ENV_REAL, orderRef, "", entry)) return TRADE_OK;
    // A cancel failure reported by the broker sets flag 2 back to 0, which lets the order through
    // here again; flag 3 stays.
    if (entry.cancelFlag == 2 || entry.cancelFlag == 3) {
        File_Log("Trade_OrderCancel", "单子orderRef=%d已经发送了撤单命令,不允许再发送", orderRef);
        return TRADE_OK;
    }
    if (entry.tradeStatus != STATUS_ENTRUSTED && entry.tradeStatus != STATUS_PART_FILLED) return TRADE_OK;
    // Marked before the command is queued, so a repeated call for this order stops at the check
    // above.
    if (entry.cancelFlag == 0) core.books.SetCancelFlag(ENV_REAL, orderRef, 2);
    File_Log("Trade_OrderCancel",
             "撤单处理tlc.OrderRef=%d,tlc.policyId=%d CancelVolume=%d tlc.SurplusVolume=%d", entry.OrderRef,
             entry.m_tradeVar.policyId, entry.CancelVolume, entry.SurplusVolume);
    core.books.SetCancelVol(orderRef);
    TradeCommand command;
    command.commandType = CMD_CANCEL;
    command.strCode = entry.m_tradeVar.strCode;
    command.strOrderSysId = orderSysId;
    command.orderRef = orderRef;
    InstrumentRecord instrument;
    if (core.instruments->GetInstrument(command.strCode, instrument))
        command.strExchangeId = instrument.exchangeCode;
    Trade_CommandQueue().Push(command);
    return TRADE_OK;
}

void Trade_SetMarginRate(const MarginRate& rate) {
    Trade_Core().books.SetMarginRate(rate.InstrumentID, rate);
}

namespace {

// Function-local statics are built at first use, so the lock and the table do not depend on the
// initialization order of other source files.
std::mutex& ReOrderLock() {
    static std::mutex lock;
    return lock;
}
// Callers hold ReOrderLock for as long as they use the returned reference.
std::map<std::int32_t, std::int32_t>& ReOrderCounts() {
    static std::map<std::int32_t, std::int32_t> counts;
    return counts;
}

} // namespace

void Trade_SetReOrderCount(std::int32_t orderRef, std::int32_t count) {
    std::lock_guard guard(ReOrderLock());
    ReOrderCounts()[orderRef] = count;
}

std::int32_t Trade_GetReOrderCount(std::int32_t orderRef) {
    std::lock_guard guard(ReOrderLock());
    // Looked up with find because operator[] would add an entry for each reference asked about. A
    // missing entry and a stored 0 both mean no re-send.
    auto it = ReOrderCounts().find(orderRef);
    return it == ReOrderCounts().end() ? 0 : it->second;
}

void Trade_ClearOrderRefMap() {
    std::lock_guard guard(ReOrderLock());
    ReOrderCounts().clear();
}

// Works in the current environment, not only the real one. The old entry is only read; the rest
// goes out as a new order with its own reference.
std::int32_t Trade_ReOrder(std::int32_t orderRef) {
    File_Log("Trade_ReOrder", "==================重新发单 orderRef=%d=============", orderRef);
    TradeListClass entry;
    if (!Trade_Core().books.GetTradeListObj(g_tradeEnv.load(), orderRef, "", entry) ||
        entry.SurplusVolume == 0) {
        File_Log("Trade_ReOrder", "重发剩余量为0,不重发");
        return -1;
    }
    const TradeVar& old = entry.m_tradeVar;
    TradeVar order;
    order.strCode = entry.m_tradeVar.strCode;
    order.tradeDirection = old.tradeDirection;
    order.strMemo = old.strMemo;
    order.policyId = old.policyId;
    order.strPolicyId = old.strPolicyId;
    // Only the unfilled rest is sent: an order of 5 with 3 filled goes out again as 2.
    order.vol = entry.SurplusVolume;
    order.addPrice = old.addPrice != 0 ? old.addPrice : 3;
    BarRecord quote;
    Trade_GetLastQuote(quote, order.strCode);
    // A buy re-sent from the bid would sit below the market again: buys start from the ask.
    const bool buy = order.tradeDirection == DIR_OPEN_LONG || order.tradeDirection == DIR_CLOSE_SHORT;
    order.price = buy ? quote.askPrice : quote.bidPrice;
    order.conditionType = kConditionImmediate;
    if (TradeOrder(order) != TRADE_OK) return -1;
    File_Log("Trade_ReOrder",
             ">>>>>>>>重新发出价格=%.2f orderRef=%d 当前价格=%.2f sellPrice=%.2f buyPrice=%.2f addPrice=%.2f",
             order.price, order.orderRef, quote.close, quote.askPrice, quote.bidPrice, order.addPriceValue);
    return order.orderRef;
}

void Trade_CancelAndReOrder(std::int32_t orderRef, const char* caller) {
    const std::int32_t count = Trade_GetReOrderCount(orderRef);
    if (count == 0) return;
    File_Log("Trade_CancelAndReOrder", "%s,撤单后重新发单", caller);
    TradeListClass entry;
    if (!Trade_Core().books.GetTradeListObj(g_tradeEnv.load(), orderRef, "", entry) || entry.cancelFlag != 3)
        return;
    const std::int32_t newRef = Trade_ReOrder(orderRef);
    // When the re-send fails, the count stays under the old reference.
    if (newRef == -1) return;
    // Locked only now: std::mutex must not be locked twice by one thread, and
    // Trade_GetReOrderCount above takes the same lock. The order is thus also sent without holding
    // it.
    std::lock_guard guard(ReOrderLock());
    ReOrderCounts().erase(orderRef);
    ReOrderCounts()[newRef] = count;
}

void Trade_InstallRealOrderRouting() {
    // Starts from the hooks already installed and replaces one, so those set by others, such as
    // the session's, survive.
    trading::RealAccountHooks hooks = Trade_GetRealAccountHooks();
    hooks.tradeVarToCommand = &Trade_TradeVarToCommand;
    Trade_SetRealAccountHooks(hooks);
}
