/*
 * Turns ticks into orders for one environment: it fires conditional orders and, outside ENV_REAL,
 * fills simulated ones. CheckTrigger runs the tick through the rule handler of each enabled
 * conditional order; one that fires goes to FireOrder, mostly by way of PlaceTriggeredOrder, and
 * is removed from the lists before it is sent. In ENV_REAL it leaves through the account hooks;
 * otherwise it is entered in the books and queued by PushOrder. AcceptPendingOrder must then move
 * it into the working orders before MatchWorkingOrders can fill it. The order maps and their
 * indexes change together under one re-entrant lock.
 */
#include "trading/books/trade_var_manager.h"

#include <cmath>
#include <sstream>

#include "foundation/event_records.h"
#include "foundation/log_writer.h"
#include "foundation/order_sound.h"
#include "foundation/text_helpers.h"
#include "foundation/time_helpers.h"
#include "trading/books/last_quote.h"
#include "trading/books/trade_list_manager.h"
#include "trading/books/trading_core.h"
#include "trading/orders/code_position_info.h"

namespace {

// Absolute tolerance for comparing prices held as doubles, so a price that differs from a level
// only by rounding still counts as having reached it.
constexpr double kEps = 0.00001;

// Closing a short buys the contract back, so it belongs with opening a long. Callers use this to
// choose the sign of the price offset.
bool IsBuy(std::int32_t direction) {
    return direction == DIR_OPEN_LONG || direction == DIR_CLOSE_SHORT;
}

void PlaySound(int n) {
    if (g_bTradeNotify.load()) UI_PlayOrderSound(n);
}

// The chase window is on when the order carries chase ticks.
bool ReachesUp(const TradeVar& o, double last, double x) {
    // Without addPrice, any price at or above x qualifies. With it, the price must also not have
    // run past x by more than addPriceValue: for x = 100 and a value of 2, 101 fires but 103 does
    // not, and the order goes on waiting.
    return last > x - kEps && (o.addPrice == 0 || last < x + o.addPriceValue + kEps);
}
bool ReachesDown(const TradeVar& o, double last, double x) {
    return last < x + kEps && (o.addPrice == 0 || last > x - o.addPriceValue - kEps);
}

// Splits on any whitespace and drops empty pieces, so a memo's parts can be addressed by position.
// HandleOpenWithStopsFirst and UpdateStopText rely on that word order.
std::vector<std::string> Words(const std::string& text) {
    std::vector<std::string> words;
    std::istringstream in(text);
    for (std::string w; in >> w;)
        words.push_back(w);
    return words;
}

// Leaves a space after the last word too, which Words ignores when the memo is split again.
std::string JoinWords(const std::vector<std::string>& words) {
    std::string text;
    for (const std::string& w : words)
        text += w + " ";
    return text;
}

} // namespace

// Keeps references to the books and the database, so both must outlive the manager.
TradeVarManager::TradeVarManager(std::int32_t env, TradeListManager& books, TradeDbClass& db)
    : m_env(env), m_books(books), m_db(db) {}

// Only queues the order: it cannot fill until AcceptPendingOrder has moved it to the working
// orders.
void TradeVarManager::PushOrder(const TradeVar& order) {
    m_pendingOrders.Push(order);
}

bool TradeVarManager::AcceptPendingOrder(const TickRecord& tick) {
    TradeVar order;
    if (!m_pendingOrders.TryPop(order)) return false;
    // These fields are read before the order is moved into the list, because they are still needed
    // for the entrust report afterwards.
    const double price = order.price;
    const std::int32_t orderRef = order.orderRef, direction = order.tradeDirection;
    {
        Lock lock(m_lock);
        auto& list = m_workingOrders[order.strCode];
        // The list size before the push is the position the new order will get.
        m_workingIndex[orderRef] = {order.strCode, static_cast<std::int32_t>(list.size())};
        list.push_back(std::move(order));
    }
    // The lock's scope has ended here, so this function does not hold it while calling into the
    // books.
    const auto seconds = static_cast<std::int64_t>(tick.time);
    m_books.SetEntrustData(price, orderRef, Trade_MakeLocalNumber("B"), Fun_TimeToString(seconds, 6),
                           direction, 0);
    return true;
}

bool TradeVarManager::OrderCancel(std::int32_t orderRef, const std::string& orderSysId) {
    File_Log("TradeVarManager::OrderCancel", "============撤单 orderRef=%d strOrderSysId=%s", orderRef,
             orderSysId.c_str());
    // An order still in the pending queue is not in the index, so the cancel returns false for it.
    Lock lock(m_lock);
    auto at = m_workingIndex.find(orderRef);
    if (at == m_workingIndex.end()) return false;
    auto& list = m_workingOrders[at->second.strCode];
    for (auto it = list.begin(); it != list.end(); ++it)
        if (it->orderRef == orderRef) {
            list.erase(it);
            m_workingIndex.erase(at);
            return true;
        }
    return false;
}

// The index entry is written after the push, hence size() - 1. If a guid is added twice, the index
// points to the later order.
bool TradeVarManager::AddOptionVar(const TradeVar& order) {
    Lock lock(m_lock);
    auto& list = m_optionLists[order.strCode];
    list.push_back(order);
    m_optionIndex[order.strGuid] = {order.strCode, static_cast<std::int32_t>(list.size() - 1)};
    return true;
}

// Returns 1 whether or not the guid is known, so the result does not tell a caller that anything
// changed. A disabled order keeps its place in the list and is skipped by CheckTrigger.
std::int32_t TradeVarManager::EnableOptionVar(const std::string& guid, bool enable) {
    Lock lock(m_lock);
    auto it = m_optionIndex.find(guid);
    if (it != m_optionIndex.end()) {
        auto& list = m_optionLists[it->second.strCode];
        // The stored position is checked against the current list before it is used to index the
        // vector.
        if (it->second.index < static_cast<std::int32_t>(list.size()))
            list[it->second.index].bIsValid = enable;
    }
    return 1;
}

std::int32_t TradeVarManager::ModifyOptionVar(const TradeVar& order) {
    Lock lock(m_lock);
    auto it = m_optionIndex.find(order.strGuid);
    if (it != m_optionIndex.end()) {
        auto& list = m_optionLists[it->second.strCode];
        if (it->second.index < static_cast<std::int32_t>(list.size())) {
            // The whole order is replaced in place, so its position and index entry remain as they
            // were. The code and guid in the new order should therefore match the old ones.
            list[it->second.index] = order;
            // A modified order is active again even if it had been disabled before.
            list[it->second.index].bIsValid = true;
        }
    }
    return 1;
}

std::int32_t TradeVarManager::DelOptionList(const std::string& guid) {
    Lock lock(m_lock);
    auto it = m_optionIndex.find(guid);
    if (it == m_optionIndex.end()) return 1;
    // The code is copied because the index entry that holds it is erased below, while the code is
    // still needed for rebuilding.
    const std::string code = it->second.strCode;
    auto& list = m_optionLists[code];
    for (auto o = list.begin(); o != list.end(); ++o)
        if (o->strGuid == guid) {
            list.erase(o);
            break;
        }
    // The registry describes only orders that are still there.
    m_optionIndex.erase(it);
    // Erasing shifts every later order down by one, so the positions are written anew. With orders
    // A, B, C, deleting A moves B from 1 to 0 and C from 2 to 1.
    for (std::size_t i = 0; i < list.size(); ++i)
        m_optionIndex[list[i].strGuid] = {code, static_cast<std::int32_t>(i)};
    File_Log("TradeVarManager::DelOptionList", "删除条件单");
    return 1;
}

// Empties each vector but keeps the contract keys, so other code must treat a present key with an
// empty list as having no orders, as CheckTrigger and HasOrders do.
std::int32_t TradeVarManager::ClearOptionLists() {
    Lock lock(m_lock);
    for (auto& [code, list] : m_optionLists)
        list.clear();
    m_optionIndex.clear();
    return 0;
}

// Leaves the pending queue alone: orders waiting there can still become working orders later.
void TradeVarManager::ClearWorkingOrders() {
    Lock lock(m_lock);
    m_workingOrders.clear();
    m_workingIndex.clear();
}

void TradeVarManager::PrintRuningOption() const {
    Lock lock(m_lock);
    for (const auto& [code, list] : m_optionLists)
        for (const TradeVar& o : list)
            File_Log("TradeVarManager::PrintRuningOption", "当前运行的条件单 合约=%s 条件单=%s", code.c_str(),
                     o.strMemo.c_str());
}

// Returns a copy made under the lock, so the caller can walk it while ticks change the list. An
// unknown contract gives an empty vector.
std::vector<TradeVar> TradeVarManager::OptionOrders(const std::string& code) const {
    Lock lock(m_lock);
    auto it = m_optionLists.find(code);
    return it == m_optionLists.end() ? std::vector<TradeVar>{} : it->second;
}

std::vector<TradeVar> TradeVarManager::AllOptionOrders() const {
    Lock lock(m_lock);
    std::vector<TradeVar> all;
    for (const auto& [code, list] : m_optionLists)
        all.insert(all.end(), list.begin(), list.end());
    return all;
}

std::vector<TradeVar> TradeVarManager::WorkingOrders(const std::string& code) const {
    Lock lock(m_lock);
    auto it = m_workingOrders.find(code);
    return it == m_workingOrders.end() ? std::vector<TradeVar>{} : it->second;
}

bool TradeVarManager::HasOrders() const {
    // The queue is looked at before the lock is taken, since m_lock guards the maps and not the
    // queue.
    if (m_pendingOrders.Size() > 0) return true;
    Lock lock(m_lock);
    for (const auto* lists : {&m_workingOrders, &m_optionLists})
        for (const auto& [code, orders] : *lists)
            if (!orders.empty()) return true;
    return false;
}

bool TradeVarManager::CheckTrigger(const TickRecord& tick) {
    Lock lock(m_lock);
    const std::string code(TickRecord_Text(tick.code));
    auto found = m_optionLists.find(code);
    if (found == m_optionLists.end() || found->second.empty()) return false;
    // Firing an order erases it from m_optionLists, which would invalidate iterators into the live
    // vector. The pass therefore walks a copy.
    const std::vector<TradeVar> orders = found->second;
    const double last = tick.last;
    bool any = false;
    // Taken by value so that HandleRundle can raise or lower the stop in o; the change reaches the
    // live list only through the write-back below.
    for (TradeVar o : orders) {
        if (!o.bIsValid) continue;
        bool fired = false, moved = false;
        switch (o.conditionType) {
        case 0:
            fired = HandleOneway(o, last, false);
            break;
        case 1:
            fired = HandleOneway(o, last, true);
            break;
        case 2:
            fired = HandleBreakout(o, last, false);
            break;
        case 3:
            fired = HandleBreakout(o, last, true);
            break;
        case 4:
            fired = HandleTwoway(o, tick, false);
            break;
        case 5:
            fired = HandleOpenWithStopsFirst(o, last);
            break;
        case 6:
            fired = HandleRundle(o, last, moved);
            break;
        case kConditionTimed:
        case 8: // tracking: the timed rule on dVar1, which the tracking dialog leaves 0
            fired = HandleTimed(o, tick);
            break;
        case 12:
            fired = HandleTwoway(o, tick, true);
            break;
        default:
            break;
        }
        // The moved stop is stored in the live list, matched by orderRef rather than by position,
        // because orders fired earlier in this pass may have shifted the positions. Without this
        // the next tick would start again from the old stop.
        if (moved) {
            auto& own = m_optionLists[code];
            for (TradeVar& kept : own)
                if (kept.orderRef == o.orderRef) kept = o;
        }
        any = any || fired || moved;
    }
    return any;
}

// Fires once when the price reaches dVar1. The order is then priced from dVar1 itself, not from
// the last price.
bool TradeVarManager::HandleOneway(const TradeVar& o, double last, bool reverse) {
    // The side to wait on follows from o.price: with price 98 and dVar1 100 it waits for a rise to
    // 100, with price 103 for a fall to 100. Equal values take the falling side.
    const bool hit = o.price < o.dVar1 - kEps ? ReachesUp(o, last, o.dVar1) : ReachesDown(o, last, o.dVar1);
    if (!hit) return false;
    File_Log("TradeVarManager::HandleOneway", reverse ? "自定义条件反手条件触发" : "单向限价开平条件触发");
    if (reverse)
        m_books.ChangeEntry(m_env, o.orderRef, [](TradeListClass& entry) {
            entry.m_tradeVar.conditionType = kConditionReverse;
        });
    return PlaceTriggeredOrder(o.dVar1, o);
}

// Opens a position when the price breaks the upper level dVar1 or the lower level dVar2; a level
// of 0 is switched off. Upward opens long and downward opens short, and reverse swaps the two.
bool TradeVarManager::HandleBreakout(const TradeVar& o, double last, bool reverse) {
    std::int32_t direction = 0;
    if (std::fabs(o.dVar1) > kEps && ReachesUp(o, last, o.dVar1))
        direction = reverse ? DIR_OPEN_SHORT : DIR_OPEN_LONG;
    // Checked second, so if both levels are reached on the same tick the lower one decides the
    // direction.
    if (std::fabs(o.dVar2) > kEps && ReachesDown(o, last, o.dVar2))
        direction = reverse ? DIR_OPEN_LONG : DIR_OPEN_SHORT;
    if (direction == 0) return false;
    File_Log("TradeVarManager::HandleBreakout", reverse ? "突破反向开仓条件触发" : "突破顺势开仓条件触发");
    // The direction comes from the level that was broken, so it is set on a copy and replaces
    // whatever the stored order carried.
    TradeVar order = o;
    order.tradeDirection = direction;
    return PlaceTriggeredOrder(last, order);
}

// Closes a position at a take level dVar1 or a stop level dVar2, whichever is reached. For a long
// the take lies above and the stop below; for a short it is the other way round. Directions other
// than the two closes never hit.
bool TradeVarManager::HandleTwoway(const TradeVar& o, const TickRecord& tick, bool secondStage) {
    const double last = tick.last;
    // A level of 0 is off in both stages. The second stage also accepts negative levels, while the
    // first needs them above zero.
    const bool take = secondStage ? std::fabs(o.dVar1) > kEps : o.dVar1 > kEps;
    const bool stop = secondStage ? std::fabs(o.dVar2) > kEps : o.dVar2 > kEps;
    bool hit = false;
    if (o.tradeDirection == DIR_CLOSE_LONG)
        hit = (take && ReachesUp(o, last, o.dVar1)) || (stop && ReachesDown(o, last, o.dVar2));
    else if (o.tradeDirection == DIR_CLOSE_SHORT)
        hit = (take && ReachesDown(o, last, o.dVar1)) || (stop && ReachesUp(o, last, o.dVar2));
    if (!hit) return false;
    File_Log("TradeVarManager::HandleTwoway",
             secondStage ? "开仓自带盈损前面限价条件条件触发" : "双向限价盈损条件触发");
    if (secondStage) return PlaceTriggeredOrder(last, o);
    // The first kind is priced from the side it trades against: the best bid when selling out a
    // long, the best ask when buying back a short.
    return PlaceTriggeredOrder(o.tradeDirection == DIR_CLOSE_LONG ? tick.bidPrice[0] : tick.askPrice[0], o);
}

// Waits for the entry limit dVar3, choosing the side from o.price as HandleOneway does. It then
// sends the opening order as kind 12, the kind CheckTrigger handles with the second-stage close
// rule.
bool TradeVarManager::HandleOpenWithStopsFirst(const TradeVar& o, double last) {
    const bool hit = o.price < o.dVar3 - kEps ? ReachesUp(o, last, o.dVar3) : ReachesDown(o, last, o.dVar3);
    if (!hit) return false;
    File_Log("TradeVarManager::HandleOpenWithStopsFirst", "开仓自带盈损前面限价条件条件触发");
    // The entry turns into the second stage and drops the first stage's limit from its memo.
    m_books.ChangeEntry(m_env, o.orderRef, [](TradeListClass& entry) {
        entry.m_tradeVar.conditionType = 12;
        std::vector<std::string> words = Words(entry.strMemo);
        // The limit is the fourth word of the memo. A shorter memo is left as it is.
        if (words.size() >= 4) words.erase(words.begin() + 3);
        entry.strMemo = JoinWords(words);
        entry.m_tradeVar.strMemo = entry.strMemo;
    });
    TradeVar order = o;
    order.conditionType = 12;
    // Priced here and passed straight to FireOrder, because PlaceTriggeredOrder would overwrite
    // kind 12 with the immediate or reverse kind.
    order.price = o.dVar3 + (IsBuy(o.tradeDirection) ? o.addPriceValue : -o.addPriceValue);
    return FireOrder(order);
}

// Closes at dVar1 or at the stop dVar2, and otherwise lets the stop follow the price in whole
// steps of dVar4. A move is reported through moved while the return value stays false, since
// nothing was sent.
bool TradeVarManager::HandleRundle(TradeVar& o, double last, bool& moved) {
    bool hit = false;
    if (o.tradeDirection == DIR_CLOSE_LONG)
        hit = ReachesUp(o, last, o.dVar1) || ReachesDown(o, last, o.dVar2);
    else if (o.tradeDirection == DIR_CLOSE_SHORT)
        hit = ReachesDown(o, last, o.dVar1) || ReachesUp(o, last, o.dVar2);
    if (hit) {
        File_Log("TradeVarManager::HandleRundle", "梯级自动盈损条件触发");
        return PlaceTriggeredOrder(last, o);
    }
    const double step = o.dVar4;
    if (step <= kEps) return false; // no step: the stop stays where it is
    const double d = last - o.price;
    if (std::fabs(d) <= step - kEps) return false;
    // Only full steps count. For a long with price 100, first stop dVar3 = 95 and step 2, a last
    // price of 105 gives n = floor(5 / 2) = 2 and a stop of 95 + 2 * 2 = 99.
    const double n = std::floor(std::fabs(d) / step);
    if (o.tradeDirection == DIR_CLOSE_LONG) {
        const double stop = o.dVar3 + n * step;
        // The stop only ever tightens. If the long above falls back to 102, the formula gives 97,
        // which is below 99, so 99 stays. The short branch mirrors this and only lowers the stop.
        if (d > kEps && stop > o.dVar2 + kEps) {
            File_Log("TradeVarManager::HandleRundle",
                     "===开仓自带盈损 LONG_SELL dTemp=%.2f, tradeVar.dVar2=%.2f", stop, o.dVar2);
            o.dVar2 = stop;
            moved = true;
        }
    } else {
        const double stop = o.dVar3 - n * step;
        if (d < -kEps && stop < o.dVar2 - kEps) {
            File_Log("TradeVarManager::HandleRundle",
                     "===开仓自带盈损 SHORT_SELL dTemp=%.2f, tradeVar.dVar2=%.2f", stop, o.dVar2);
            o.dVar2 = stop;
            moved = true;
        }
    }
    // The books' entry is updated here; the manager's own list is updated by CheckTrigger after
    // the handler returns.
    if (moved) UpdateStopText(o);
    return false;
}

bool TradeVarManager::HandleTimed(const TradeVar& o, const TickRecord& tick) {
    const auto t = static_cast<std::int64_t>(tick.time);
    // dVar1 holds the due time in the same seconds as the tick time; fractions are cut off on both
    // sides before they are compared.
    const auto s = static_cast<std::int64_t>(o.dVar1);
    // Due from its time on: the first tick at or after it sends the order, however late it comes.
    // No time (a tracking order from its dialog) is never due.
    if (s <= 0 || t < s) return false;
    if (o.conditionType == kConditionTimed) File_Log("TradeVarManager::HandleTimed", "预定时间发送条件触发");
    return PlaceTriggeredOrder(tick.last, o);
}

// Brings the books' entry in line with a moved stop: both memo texts and dVar2 change in one
// ChangeEntry call.
void TradeVarManager::UpdateStopText(const TradeVar& o) {
    m_books.ChangeEntry(m_env, o.orderRef, [&](TradeListClass& entry) {
        std::vector<std::string> words = Words(entry.strMemo);
        const std::string stop =
            "止损价=" +
            Fun_DoubleToString(trading::Trade_PriceDecimals(*Trade_Core().instruments, o.strCode), o.dVar2);
        // The stop is the third word of the memo. With fewer words the text has no stop to
        // replace, but dVar2 is still updated.
        if (words.size() >= 3) words[2] = stop;
        entry.strMemo = JoinWords(words);
        entry.m_tradeVar.strMemo = entry.strMemo;
        entry.m_tradeVar.dVar2 = o.dVar2;
    });
    PlaySound(2);
}

// Turns a triggered condition into a sendable order: it caps a close at the hands that can be
// closed, sets the kind and adds the price offset. Returning false before FireOrder leaves the
// condition in place for a later tick.
bool TradeVarManager::PlaceTriggeredOrder(double price, const TradeVar& o) {
    TradeVar order = o;
    if (Trade_IsClose(order.tradeDirection)) {
        std::vector<PositionClass> records;
        m_books.ReadCodePositionData(m_env, order.strCode, records);
        // No position yet: the conditional order stays and is tried on the next tick.
        if (records.size() != 2) return false;
        // The two records are read by position: the long side first, the short side second.
        const PositionClass& side = records[order.tradeDirection == DIR_CLOSE_LONG ? 0 : 1];
        // Every hand is being closed by another order: the conditional order stays and waits,
        // rather than being spent on an order of no hands.
        if (side.canUseVol < 1) return false;
        // A close of 5 hands with only 3 usable goes out for 3. The condition is then spent, so
        // the other 2 are not retried.
        if (side.canUseVol < order.vol) order.vol = side.canUseVol;
    }
    order.conditionType = (o.conditionType == 1 || o.conditionType == kConditionReverse)
                              ? kConditionReverse
                              : kConditionImmediate;
    // The offset makes the limit easier to fill: from 100 with a value of 2, a buy is sent at 102
    // and a sell at 98.
    order.price = price + (IsBuy(order.tradeDirection) ? o.addPriceValue : -o.addPriceValue);
    return FireOrder(order);
}

bool TradeVarManager::FireOrder(TradeVar order) {
    // The order leaves its list entry, this manager and its stored row before anything is sent:
    // whatever happens next it fires once, never again on a later tick or at a later start.
    TradeListClass entry;
    std::int32_t entryDirection = order.tradeDirection;
    const bool listed =
        m_books.GetTradeListObj(m_env, order.strGuid.empty() ? order.orderRef : -1, order.strGuid, entry);
    if (listed && entry.tradeStatus == STATUS_CANCELLED) {
        // Deleted by the user while this pass ran: nothing is sent.
        DelOptionList(order.strGuid);
        return false;
    }
    if (listed) {
        // The direction is taken from the books' entry, because a handler such as HandleBreakout
        // may have put another one into the order.
        entryDirection = entry.m_tradeVar.tradeDirection;
        Trade_DelOptionByGuid(entry.strGuid);
    } else {
        // With no entry in the books, the stored row has to be removed directly.
        m_db.DelRecordFromOptionList(order, false);
    }
    DelOptionList(order.strGuid);
    // An entry with direction DIR_CANCEL only plays its sound. No order is sent, yet it counts as
    // fired.
    if (entryDirection == DIR_CANCEL) {
        PlaySound(12);
        return true;
    }
    PlaySound(2);
    // ENV_HIS_SIM keeps the code as it stands; the other environments trade under the code
    // GetRealCode returns.
    if (m_env != ENV_HIS_SIM) order.strCode = Trade_Core().instruments->GetRealCode(order.strCode);
    if (m_env == ENV_REAL) {
        const trading::RealAccountHooks hooks = Trade_GetRealAccountHooks();
        // A missing hook is treated as a failed send, so the user gets the event message instead
        // of silence.
        const std::int32_t result = hooks.tradeVarToCommand ? hooks.tradeVarToCommand(order) : TRADE_NO_ENV;
        if (result != TRADE_OK)
            Event_AddMessage("交易事件", std::string("条件单触发下单失败:") + Trade_ResultText(result), "",
                             2);
        // Returns true even if the send failed, since the condition has already been used up.
        return true;
    }
    // The simulated order is entered as a new one, so it must not carry the identity of the
    // conditional order just removed.
    order.orderRef = -1;
    order.strGuid.clear();
    const std::int32_t result = m_books.AddData(m_env, order, 0, true);
    if (result == TRADE_OK) {
        // Queued only once the books have accepted it, so a refused order never reaches the
        // simulated exchange.
        PushOrder(order);
        return true;
    }
    if (result == TRADE_NOT_ENOUGH_MONEY)
        Event_AddMessage("交易事件", "条件单触发开仓资金不足,请确认!", "", 2);
    return false;
}

// Fills against the best bid and ask only, in list order, so earlier orders are served first. The
// lock is held throughout, including during the fill handler. Returns true if at least one order
// was filled, even partly.
bool TradeVarManager::MatchWorkingOrders(const TickRecord& tick) {
    const std::string code(TickRecord_Text(tick.code));
    Lock lock(m_lock);
    auto found = m_workingOrders.find(code);
    if (found == m_workingOrders.end() || found->second.empty()) return false;
    const auto tickSeconds = static_cast<std::int64_t>(tick.time);
    // The best levels are shared by every order of the tick: what one order takes is gone.
    double bidLeft = tick.bidVolume[0], askLeft = tick.askVolume[0];
    std::vector<std::size_t> filled;
    bool any = false;
    // The vector is looked up and its size read again on each round, because the fill handler may
    // have grown it and moved its elements.
    for (std::size_t i = 0; i < m_workingOrders[code].size(); ++i) {
        TradeVar& o = m_workingOrders[code][i];
        // An order stamped later than the tick cannot be filled by it.
        if (static_cast<std::int64_t>(o.quoteTime) > tickSeconds) continue;
        double fillPrice = 0;
        double* available = nullptr;
        if (o.tradeDirection == DIR_OPEN_SHORT || o.tradeDirection == DIR_CLOSE_LONG) {
            // A sell fills when the bid is at or above its limit, and at the bid: a limit of 99
            // with a bid of 100 fills at 100. Buys below do the same against the ask.
            if (o.price - tick.bidPrice[0] < kEps) {
                fillPrice = tick.bidPrice[0];
                available = &bidLeft;
            }
        } else if (o.tradeDirection == DIR_OPEN_LONG || o.tradeDirection == DIR_CLOSE_SHORT) {
            if (o.price - tick.askPrice[0] > -kEps) {
                fillPrice = tick.askPrice[0];
                available = &askLeft;
            }
        }
        if (available == nullptr) continue;
        // With 5 hands on the bid, sells of 3 and 4 get 3 and 2, and the second keeps working with
        // 2 left. Less than one whole hand is cut to 0 and skipped.
        const std::int32_t volume =
            static_cast<double>(o.vol) >= *available ? static_cast<std::int32_t>(*available) : o.vol;
        if (volume <= 0) continue;
        *available -= volume;
        // The remainder is stored before the handler is called, since o may no longer refer to
        // valid memory after it.
        o.vol -= volume;
        const TradeVar order = o; // the fill handler may add to this manager's vectors
        BarRecord quote;
        Trade_GetLastQuote(quote, code);
        Trade_DealHandle(quote, order.orderRef, volume, order.vol, Fun_TimeToString(tickSeconds, 6),
                         Trade_MakeLocalNumber("T"), fillPrice);
        const bool netted = Trade_Core().instruments->BrokerKind() == 1;
        Trade_ChangeCodePositionInfo(code, [&](CodePositionInfo& info) {
            // For broker kind 1 an opening order is booked by Trade_NetOpenCounts instead of
            // simply being added to today's hands.
            if (netted && Trade_IsOpen(order.tradeDirection)) return Trade_NetOpenCounts(info, order.tradeDirection, volume);
            // A close takes yesterday's hands first, then today's.
            const auto closeFrom = [volume](std::int32_t& yesterday, std::int32_t& today) {
                // Closing 3 with 2 from yesterday and 5 from today leaves 0 and 4.
                const std::int32_t fromYesterday = std::min(yesterday, volume);
                yesterday -= fromYesterday;
                today -= volume - fromYesterday;
            };
            switch (order.tradeDirection) {
            case DIR_CLOSE_LONG:
                closeFrom(info.yesterdayLongPosition, info.todayLongPosition);
                break;
            case DIR_CLOSE_SHORT:
                closeFrom(info.yesterdayShortPosition, info.todayShortPosition);
                break;
            case DIR_OPEN_LONG:
                info.todayLongPosition += volume;
                break;
            case DIR_OPEN_SHORT:
                info.todayShortPosition += volume;
                break;
            default:
                break;
            }
        });
        filled.push_back(i);
        any = true;
    }
    auto& list = m_workingOrders[code];
    // Runs from the back so that an erase does not shift the positions still to be handled. Partly
    // filled orders stay, as their vol is not 0.
    for (auto it = filled.rbegin(); it != filled.rend(); ++it)
        if (*it < list.size() && list[*it].vol == 0) {
            m_workingIndex.erase(list[*it].orderRef);
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(*it));
        }
    // Rewrites the positions of the remaining orders, which covers both the erased ones and those
    // the handler added.
    for (std::size_t i = 0; i < list.size(); ++i)
        m_workingIndex[list[i].orderRef] = {code, static_cast<std::int32_t>(i)};
    return any;
}
