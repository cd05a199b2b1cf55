// The one door of every order: checks, routing to the simulated lists, the conditional-order
// manager or the real account, and the strategies' order callback.
#include <algorithm>
#include <atomic>
#include <cmath>

#include "foundation/event_records.h"
#include "foundation/log_writer.h"
#include "foundation/order_sound.h"
#include "foundation/time_helpers.h"
#include "platform/clock.h"
#include "trading/books/last_quote.h"
#include "trading/books/strategy_seam.h"
#include "trading/books/trading_core.h"
#include "trading/orders/code_position_info.h"

namespace {

constexpr double kEps = 0.00001;

std::atomic<std::int32_t> g_runMode{0};

void PlaySound(int n) {
    if (g_bTradeNotify.load()) UI_PlayOrderSound(n);
}

// Closing a short buys the contract back, so it counts with opening a long when prices are chased
// or compared with the ask.
bool IsBuy(std::int32_t direction) {
    return direction == DIR_OPEN_LONG || direction == DIR_CLOSE_SHORT;
}

// Converts ticks with the contract's smallest price step: 3 ticks at a minChange of 0.5 are 1.5 in
// price.
double TicksToPrice(const std::string& code, std::int32_t ticks) {
    InstrumentRecord inst;
    Trade_Core().instruments->GetInstrument(code, inst);
    return ticks * inst.minChange;
}

// The common exit of TradeOrder. It replaces the memo in the caller's order with the result text,
// so after the call strMemo no longer tells a hand order from a strategy's. A refusal is also
// logged, sounded and shown as an event.
std::int32_t Finish(TradeVar& order, std::int32_t result) {
    order.strMemo = Trade_ResultText(result);
    if (result == TRADE_OK) {
        // The quotes of a traded contract are wanted for matching and floating profit.
        Trade_SubTradeQuote(order.strCode);
    } else {
        File_Log("TradeOrder", "<<<<<退出了 单子状态=%s 错误信息Memo=%s orderrefer=%d",
                 Trade_ConditionKindText(order.conditionType), order.strMemo.c_str(), order.orderRef);
        PlaySound(1);
        Event_AddMessage("交易事件", order.strMemo, "", 2);
    }
    g_bTradeListChanged = 1;
    return result;
}

// Real orders leave through a registered hook; without one the order is refused with TRADE_NO_ENV
// instead of being dropped silently.
std::int32_t Route(TradeVar& order) {
    const trading::RealAccountHooks hooks = Trade_GetRealAccountHooks();
    if (hooks.tradeVarToCommand == nullptr) {
        File_Log("TradeOrder", "实盘下单通道未建立");
        return TRADE_NO_ENV;
    }
    return hooks.tradeVarToCommand(order);
}

} // namespace

// The mode is remembered in every environment, but passed on to the playback hook only for mode 2
// in history playback. Trade_TradeOrder reads it to decide whether playback may send strategy
// orders.
void Trade_SetRunMode(std::int32_t mode) {
    g_runMode = mode;
    if (g_tradeEnv.load() == ENV_HIS_SIM && mode == 2) {
        const auto hooksShared = Trade_StrategyHooks();
        const trading::StrategyHooks& hooks = *hooksShared;
        if (hooks.setPlaybackRunMode) hooks.setPlaybackRunMode(2);
    }
}

std::int32_t Trade_GetRunMode() {
    return g_runMode.load();
}

void Trade_PlayDirectionSound(std::int32_t direction) {
    switch (direction) {
    case DIR_OPEN_SHORT:
        PlaySound(7);
        break;
    case DIR_CLOSE_SHORT:
        PlaySound(9);
        break;
    case DIR_OPEN_LONG:
        PlaySound(6);
        break;
    case DIR_CLOSE_LONG:
        PlaySound(8);
        break;
    default:
        PlaySound(direction);
        break;
    }
}

// Checks the order, then splits by kind. An immediate order goes to the real account's route, or
// to the simulated list and its manager; a conditional one is listed, handed to the manager and
// saved in every environment, the real one included, and waits there for its trigger. Price and
// memo of the caller's order may change on the way.
std::int32_t TradeOrder(TradeVar& order) {
    trading::TradingCore& core = Trade_Core();
    const std::int32_t env = g_tradeEnv.load();
    File_Log("TradeOrder",
             ">>>>>>>>>发单tradeVar.strMemo=%s  tradeVar.conditionType=%d 合约=%s 方向=%s 量=%d",
             order.strMemo.c_str(), order.conditionType, order.strCode.c_str(),
             Trade_DirectionText(order.tradeDirection), order.vol);
    const bool immediate =
        order.conditionType == kConditionImmediate || order.conditionType == kConditionReverse;
    // Decided before the memo is filled in below: an empty memo is the one sign that an immediate
    // order was entered by hand.
    const bool handOrder = order.conditionType == kConditionImmediate && order.strMemo.empty();
    // These checks use today's date and the present clock, which say nothing about the replayed
    // time, so history playback skips them.
    if (env != ENV_HIS_SIM && (handOrder || order.conditionType == kConditionReverse)) {
        File_Log("TradeOrder", "手动开仓或者反手开仓");
        if (!core.instruments->IsValidTradeDay(order.strCode, Fun_GetTodayStart()))
            return Finish(order, TRADE_NOT_TRADE_DAY);
        if (!core.instruments->IsInTradeTime(order.strCode, platform::NowSeconds()))
            return Finish(order, TRADE_NOT_TRADE_TIME);
    }
    BarRecord quote;
    // Stays zero when no source has a quote, since the lookup then gives a zero bar.
    order.quoteTime = Trade_GetLastQuote(quote, order.strCode).time;
    if (order.conditionType == kConditionImmediate) {
        if (!order.strMemo.empty()) {
            File_Log("TradeOrder", "策略开仓=%s", order.strMemo.c_str());
        } else {
            order.strMemo = Trade_IsOpen(order.tradeDirection) ? "手动开仓" : "手动平仓";
            File_Log("TradeOrder", "手动操作=%s", order.strMemo.c_str());
        }
        PlaySound(0);
    } else {
        File_Log("TradeOrder", "条件开仓或者策略开仓");
        PlaySound(2);
    }
    if (order.vol <= 0) return Finish(order, TRADE_BAD_VOLUME);
    if (!Trade_IsListEnv(env)) return Finish(order, TRADE_NO_ENV);
    const std::int32_t timed = order.CheckOrderTime(*core.instruments);
    if (timed != TRADE_OK) return Finish(order, timed);
    if (env == ENV_REAL && !Trade_IsAccountDataReady()) return Finish(order, TRADE_NO_REAL_POSITION);

    // Dialog orders carry their chase in ticks only: the trigger window and the order price both
    // need it in price units.
    if (order.addPrice != 0 && std::fabs(order.addPriceValue) < kEps)
        order.addPriceValue = TicksToPrice(order.strCode, order.addPrice);
    if (immediate) {
        // A buy is raised and a sell lowered so that it fills sooner: with a chase worth 2, a buy
        // at 100 becomes 102 and a sell 98. Conditional orders keep their price here and carry the
        // chase along in addPriceValue.
        if (order.addPrice != 0)
            order.price += IsBuy(order.tradeDirection) ? order.addPriceValue : -order.addPriceValue;
        if (env == ENV_REAL) return Finish(order, Route(order));
        // The last argument asks for the position check, which can refuse a close. The order
        // reaches the manager only once it is listed, so nothing is matched that the books do not
        // know.
        const std::int32_t result = core.books.AddData(env, order, 0, true);
        if (result == TRADE_OK) core.managers[env]->PushOrder(order);
        return Finish(order, result);
    }
    // A conditional close is capped by the usable hands when it fires, not when it is entered.
    order.createTime = Trade_UniqueCreateTime(order.createTime);
    const std::int32_t result = core.books.AddData(env, order, 0, false);
    // Saved only after the books accepted it; a refused order leaves no row that a restart would
    // bring back.
    if (result == TRADE_OK) {
        core.managers[env]->AddOptionVar(order);
        core.db.SaveOneRecordToOptionList(order, true);
    }
    return Finish(order, result);
}

// The order of the two tests matters. A refusal by canOpen leaves nothing to undo, but once it has
// agreed it counts the lots as on their way, so a closed time window must give them back.
bool Trade_CheckAutoTradeTime(const trading::AutoTradeModel& model, const BarRecord& bar, double price,
                              std::int32_t modelId, std::int32_t direction, std::int32_t volume) {
    const auto hooksShared = Trade_StrategyHooks();
    const trading::StrategyHooks& hooks = *hooksShared;
    if (hooks.canOpen != nullptr && !hooks.canOpen(modelId, direction, volume, bar, price)) return false;
    if (Trade_InAutoTradeWindows(model, bar)) return true;
    // The lots canOpen counted as on their way are not sent.
    Trade_EndStrategyOrder(modelId, direction, volume);
    return false;
}

bool Trade_InAutoTradeWindows(const trading::AutoTradeModel& model, const BarRecord& bar) {
    const auto time = static_cast<std::int64_t>(bar.time);
    // The date range counts only when both dates are set. It compares the start of the bar's day,
    // so both end days are included whatever the hour.
    if (model.isSetData && model.tradeDate1 != 0 && model.tradeDate2 != 0) {
        const std::int64_t day = Fun_GetDayStart(time);
        if (day < model.tradeDate1 || day > model.tradeDate2) return false;
    }
    const std::int64_t s = Fun_GetDaySeconds(time);
    // Both ends belong to a window; one that starts after it ends runs past midnight (a night
    // session), as the formulas' own windows do.
    const auto inside = [s](std::int64_t from, std::int64_t to) {
        // A window from 21:00 to 02:30 is 75600 to 9000 in seconds: 01:00 (3600) lies inside
        // because it is not after 9000, while noon (43200) meets neither half.
        return from <= to ? s >= from && s <= to : s >= from || s <= to;
    };
    // The three filters are blocked windows, and being inside one is enough to refuse. The trade
    // time works the other way: when set, the bar must lie inside it.
    if (model.isSetFilterTime1 && inside(model.filterTime1, model.filterTime2)) return false;
    if (model.isSetFilterTime2 && inside(model.filterTime3, model.filterTime4)) return false;
    if (model.isSetFilterTime3 && inside(model.filterTime5, model.filterTime6)) return false;
    if (model.isSetTradeTime && !inside(model.tradeTime1, model.tradeTime2)) return false;
    return true;
}

namespace {

// Fast playback: the order is entrusted and filled against the newest bar at once.
std::int32_t FastPlaybackFill(TradeVar& order, const BarRecord& bar, const std::string& timeText) {
    trading::TradingCore& core = Trade_Core();
    File_Log("Trade_TradeOrder",
             ">>>>>>>>策略发单 极速以上 strCode=%s direction=%s price=%.2f vol=%d policyId=%d orderRef",
             order.strCode.c_str(), Trade_DirectionText(order.tradeDirection), order.price, order.vol,
             order.policyId);
    const std::int32_t result = core.books.AddData(ENV_HIS_SIM, order, 0, true);
    if (result != TRADE_OK) {
        // A refused order will never fill, so the lots the model counted for it are released
        // before the failure is reported.
        Trade_EndStrategyOrder(order.policyId, order.tradeDirection, order.vol);
        File_Log("Trade_TradeOrder", "trade_error错误=%s time=%s price=%.2f vol=%d strDir=%d",
                 Trade_ResultText(result), timeText.c_str(), order.price, order.vol, order.tradeDirection);
        Event_AddMessage("交易事件", Trade_ResultText(result), "", 2);
        return -1;
    }
    // Entrusted before it is filled, the same two steps the books see for other simulated orders;
    // both carry the bar's time rather than the present one.
    core.books.SetEntrustData(order.price, order.orderRef, Trade_MakeLocalNumber("B"), timeText,
                              order.tradeDirection, 0);
    double fill = 0;
    if (IsBuy(order.tradeDirection)) {
        // A buy fills at the ask when its price reaches it: 101 against an ask of 100 fills at
        // 100, while 99 leaves fill at zero. A missing ask fills nothing. The sell side mirrors
        // this with the bid.
        if (bar.askPrice != 0 && order.price - bar.askPrice > -kEps) fill = bar.askPrice;
    } else if (order.price - bar.bidPrice < kEps) {
        fill = bar.bidPrice;
    }
    if (fill == 0) {
        File_Log("Trade_TradeOrder",
                 "<<<<<<<价格为0,价格不存在,请查看脚本开仓价格计算是否出错.错误time=%s price=%.2f vol=%d "
                 "strDir=%d",
                 timeText.c_str(), order.price, order.vol, order.tradeDirection);
        Event_AddMessage("交易事件", "价格为0, 价格不存在, 请查看脚本开仓价格计算是否出错.", "", 2);
        // Nothing would ever fill it (fast playback has no working list): a refused order must
        // not stay working and keep its close volume frozen.
        core.books.OrderCancel(order.orderRef, "");
        return -1;
    }
    core.books.CreateTradeId(order.orderRef, order.vol, 0, timeText, Trade_MakeLocalNumber("T"), fill, fill);
    const std::int32_t vol = order.vol;
    const bool netted = core.instruments->BrokerKind() == 1;
    // Here the day's counts are adjusted by hand for the filled lots. At the netting broker an
    // open may offset the opposite side, so Trade_NetOpenCounts works out the change instead of a
    // plain addition.
    Trade_ChangeCodePositionInfo(order.strCode, [&](CodePositionInfo& info) {
        if (netted && Trade_IsOpen(order.tradeDirection)) return Trade_NetOpenCounts(info, order.tradeDirection, vol);
        switch (order.tradeDirection) {
        case DIR_OPEN_LONG:
            info.todayLongPosition += vol;
            break;
        case DIR_CLOSE_LONG:
            info.todayLongPosition -= vol;
            break;
        case DIR_OPEN_SHORT:
            info.todayShortPosition += vol;
            break;
        case DIR_CLOSE_SHORT:
            info.todayShortPosition -= vol;
            break;
        default:
            break;
        }
    });
    const auto hooksShared = Trade_StrategyHooks();
    const trading::StrategyHooks& hooks = *hooksShared;
    if (hooks.setModalPosition)
        hooks.setModalPosition(order.policyId, order.tradeDirection, fill, vol, timeText);
    return vol;
}

// The lots of an order the lists refused, or that routing left unsent, never fill: the model
// stops counting them.
std::int32_t SendStrategyOrder(TradeVar& order) {
    // Kept because listing or routing may cut order.vol. With 5 asked and 3 sent, the model is
    // relieved of 2 and the caller gets 3; a refusal relieves it of all 5.
    const std::int32_t asked = order.vol;
    if (TradeOrder(order) == TRADE_OK) {
        if (order.vol < asked) Trade_EndStrategyOrder(order.policyId, order.tradeDirection, asked - order.vol);
        return order.vol;
    }
    Trade_EndStrategyOrder(order.policyId, order.tradeDirection, asked);
    return -1;
}

// Does nothing outside the real environment, so playback and simulation never write the saved
// model position from here.
void SaveModalPosition(std::int32_t modelId) {
    const auto hooksShared = Trade_StrategyHooks();
    const trading::StrategyHooks& hooks = *hooksShared;
    if (g_tradeEnv.load() == ENV_REAL && hooks.saveModalPosition) hooks.saveModalPosition(modelId);
}

// A strategy's close goes out only for lots the model holds and, where a close becomes the
// opposite open, the account holds too: an open standing in for a close the account does not
// hold would open a position of its own. False: nothing to close (reported).
bool CapStrategyClose(TradeVar& order, const trading::AutoTradeModel& model, std::int32_t env,
                      std::int32_t modelId, bool netted) {
    const bool isLong = order.tradeDirection == DIR_CLOSE_LONG;
    std::int32_t limit = isLong ? model.nModalLongPosition : model.nModalShortPosition;
    if (env == ENV_REAL)
        File_Log("Trade_TradeOrder",
                 isLong ? "判断多头持仓数 autoTradeParam.nModalLongPosition=%d  tradeVar.vol=%d"
                        : "判断空头持仓数 autoTradeParam.nModalShortPosition=%d  tradeVar.vol=%d",
                 limit, order.vol);
    // For the netting broker the smaller holding rules: a model holding 5 on an account holding 3
    // turns a close of 4 into 3. An account without the position refuses the close.
    if (netted && limit > 0)
        limit = std::min(limit, Trade_Core().books.QueryCodePositionData(env, order.strCode, order.tradeDirection));
    if (limit <= 0) {
        const char* text = isLong ? "实际多头持仓数为0,此次不执行平仓" : "实际空头持仓数为0,此次不执行平仓";
        File_Log("Trade_TradeOrder", "%s!", text);
        Event_AddMessage("交易事件", text, "", 2);
        SaveModalPosition(modelId);
        return false;
    }
    order.vol = std::min(order.vol, limit);
    return true;
}

} // namespace

// The strategies' entry. It builds an order from the model's settings, caps closes, tests the time
// windows and then sends through TradeOrder or fills at once in fast playback. Returns the lots
// sent or filled, or -1 when nothing was, which includes models that only signal.
std::int32_t Trade_TradeOrder(const char* code, std::int32_t direction, std::int32_t volume, double price,
                              std::int32_t modelId) {
    const std::int32_t env = g_tradeEnv.load();
    if (env == ENV_HIS_SIM && g_runMode.load() != 2) return -1;
    const auto hooksShared = Trade_StrategyHooks();
    const trading::StrategyHooks& hooks = *hooksShared;
    // Playback keeps its position under the one model number -1, so the settings, the name and the
    // reported fills all use it instead of the caller's.
    if (env == ENV_HIS_SIM) modelId = -1;
    trading::AutoTradeModel model;
    if (hooks.getModalPosition) hooks.getModalPosition(modelId, model);

    TradeVar order;
    order.strCode = code != nullptr ? code : "";
    order.tradeDirection = direction;
    order.vol = volume;
    order.price = price;
    // The fixed quantity replaces the requested one for closes too, and is set before the cap so
    // that it cannot exceed the position.
    if (model.emBuyType == 5 && model.nBuyNum != 0) {
        order.vol = model.nBuyNum;
        File_Log("Trade_TradeOrder",
                 "设置了使用固定手数开仓,开仓量为tradeVar.vol=%d autoTradeParam.nBuyNum=%d", order.vol,
                 model.nBuyNum);
    }
    // Both forms of the chase are passed on; when the price form is zero, TradeOrder derives it
    // from the ticks.
    order.addPrice = model.addJump;
    order.addPriceValue = model.dAddPrice;
    const bool netted = Trade_Core().instruments->BrokerKind() == 1;
    // CapStrategyClose chooses the long or short count by the close direction, so it has to run
    // before the direction may turn into an open.
    if (Trade_IsClose(direction)) {
        if (!CapStrategyClose(order, model, env, modelId, netted)) return -1;
        // The netting broker knows no closes: a close is the opposite open, checked after the
        // close's limits so that it never opens more than the position it stands for.
        if (netted) direction = direction == DIR_CLOSE_LONG ? DIR_OPEN_SHORT : DIR_OPEN_LONG;
        order.tradeDirection = direction;
    }
    g_bTradeListChanged = 1;
    BarRecord bar;
    Trade_GetLastQuote(bar, order.strCode);
    const std::string timeText = Fun_TimeToString(static_cast<std::int64_t>(bar.time), 6);
    const std::string name = hooks.policyName ? hooks.policyName(modelId) : std::string("策略下单");
    // The memo must not be empty: TradeOrder would take the order for one entered by hand and
    // apply the trading day and time checks meant for those.
    order.strMemo = name.empty() ? std::string("策略下单") : name;
    order.strPolicyId = order.strMemo;
    order.policyId = modelId;
    File_Log("Trade_TradeOrder",
             "Trade_TradeOrder策略发单 strCode=%s direction=%s price=%.2f vol=%d policyId=%d",
             order.strCode.c_str(), Trade_DirectionText(direction), order.price, order.vol, modelId);

    if (env == ENV_HIS_SIM) {
        if (!Trade_CheckAutoTradeTime(model, bar, price, modelId, direction, order.vol)) return -1;
        if (g_bFastPlayback.load()) return FastPlaybackFill(order, bar, timeText);
        File_Log(
            "Trade_TradeOrder",
            ">>>>>>>>策略发单 高速速度 strCode=%s direction=%s price=%.2f vol=%d policyId=%d sellprice=%.2f "
            "buyprice=%.2f close=%.2f",
            order.strCode.c_str(), Trade_DirectionText(direction), order.price, order.vol, modelId,
            bar.bidPrice, bar.askPrice, bar.close);
        return SendStrategyOrder(order);
    }
    // Only kind 1 sends live orders. A missing modelKind hook counts as not trading, so such a
    // model ends in the signal branch below.
    if (hooks.modelKind != nullptr && hooks.modelKind(modelId) == 1) {
        if (!Trade_CheckAutoTradeTime(model, bar, price, modelId, direction, order.vol)) {
            SaveModalPosition(modelId);
            return -1;
        }
        File_Log("Trade_TradeOrder",
                 "\r\n>>>>>>>>实时行情 策略发单strCode=%s direction=%s price=%.2f 策略手数vol=%d policyId=%d "
                 " close=%.2f "
                 "sell=%2f buy=%.2f strPolicyId=%s 真实手数=%d ",
                 order.strCode.c_str(), Trade_DirectionText(direction), order.price, volume, modelId,
                 bar.close, bar.bidPrice, bar.askPrice, order.strPolicyId.c_str(), order.vol);
        return SendStrategyOrder(order);
    }
    // Signal only: the model does not trade.
    SaveModalPosition(modelId);
    // A close signal without a position to close stays silent; the result is -1 either way, since
    // no order goes out.
    if (Trade_IsClose(direction) &&
        Trade_Core().books.QueryCodePositionData(env, order.strCode, direction) == 0)
        return -1;
    Trade_PlayDirectionSound(direction);
    return -1;
}
