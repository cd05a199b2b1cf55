/*
 * Keeps an order book per trading environment and moves each order from entry through entrust,
 * fills and cancel. AddData and AddDataToList append an entry; SetEntrustData and CreateTradeId
 * then turn returns into events for ModifyData, which updates the order, books the fill into
 * positions and money and stores it, while OrderCancel closes what is left. The reference, guid
 * and cancel indexes hold positions in the orders deque, so entries are marked cancelled rather
 * than removed one by one. The public methods share one recursive mutex, which lets them call each
 * other while holding it.
 */
#include "trading/books/trade_list_manager.h"

#include "trading/books/strategy_seam.h"
#include "trading/books/trade_list_book.h"

#include <algorithm>
#include <cmath>

#include "foundation/log_writer.h"
#include "foundation/order_sound.h"
#include "foundation/text_helpers.h"
#include "foundation/time_helpers.h"
#include "platform/process.h"
#include "trading/tradedb/trade_db.h"

using namespace trade_book;

namespace {

// Code "IF2406" with direction 3 gives "IF2406_3". AddData writes links under this key and
// DelPositionLinkOptionList reads them, so both must build it the same way.
std::string LinkKey(const std::string& code, std::int32_t direction) {
    return code + "_" + std::to_string(direction);
}

// Means live after entrust, not STATUS_WORKING: an order still waiting to be entrusted gives false
// here.
bool Working(std::int32_t status) {
    return status == STATUS_ENTRUSTED || status == STATUS_PART_FILLED;
}

void PlaySound(int n) {
    if (g_bTradeNotify.load()) UI_PlayOrderSound(n);
}

} // namespace

// The books are created before ResetAll runs, because ResetAll dereferences each one.
TradeListManager::TradeListManager(std::shared_ptr<const trading::TradeInstrumentSource> instruments)
    : m_instruments(std::move(instruments)), m_tradeDb(nullptr) {
    for (auto& book : m_books)
        book = std::make_unique<EnvBook>();
    ResetAll();
}

// Defined here because EnvBook is a complete type only where trade_list_book.h is included, and
// deleting the books needs the complete type.
TradeListManager::~TradeListManager() = default;

// There is no range check: callers test Trade_IsListEnv first, since a bad environment would index
// outside m_books.
TradeListManager::EnvBook& TradeListManager::Book(std::int32_t env) {
    return *m_books[env];
}
const TradeListManager::EnvBook& TradeListManager::Book(std::int32_t env) const {
    return *m_books[env];
}

bool TradeListManager::Instrument(const std::string& code, InstrumentRecord& out) const {
    return m_instruments->GetInstrument(code, out);
}

// The pointer is kept but not owned, so the database must outlive its use here or be replaced with
// null first. ModifyData saves under the same lock, so a swap cannot happen halfway through
// booking a fill.
void TradeListManager::SetTradeDb(TradeDbClass* db) {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    m_tradeDb = db;
}

// Resets the order side only: fills, positions, booked fill keys and money stay as they are.
// ClearEnvData is the call that drops those for one environment.
void TradeListManager::ResetAll() {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    m_positionsLoaded = m_ordersLoaded = m_positionsImported = false;
    for (auto& book : m_books) {
        // The three indexes hold positions in orders, so they must be emptied together with it; a
        // leftover position would point past the end.
        book->orders.clear();
        book->refIndex.clear();
        book->guidIndex.clear();
        book->cancelIndex.clear();
        book->orderRef = 1;
    }
}

// Sets the reference that the next order without one of its own will receive.
void TradeListManager::SetOrderRef(std::int32_t env, std::int32_t next) {
    if (!Trade_IsListEnv(env)) return;
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    Book(env).orderRef = next;
}

// Returns -1 for an environment that keeps no list.
std::int32_t TradeListManager::GetOrderRef(std::int32_t env) const {
    if (!Trade_IsListEnv(env)) return -1;
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return Book(env).orderRef;
}

// SurplusVolume starts at the full order volume and is counted down by ModifyData with each fill.
// The order time comes from the local clock and may be corrected when the entrust arrives.
void TradeListManager::MakeEntry(const TradeVar& order, TradeListClass& entry) const {
    entry.m_tradeVar = order;
    entry.strCode = order.strCode;
    entry.strMemo = order.strMemo;
    entry.vol = order.vol;
    entry.SurplusVolume = order.vol;
    entry.policyId = order.policyId;
    entry.strOrderTime = Fun_GetCurTimeString(6);
}

double TradeListManager::PendingMargin(std::int32_t env, const EnvBook& book) const {
    // Opens the simulated exchange has not yet taken in: working orders the totals do not count
    // yet, which hold margin all the same, as a broker freezes it when the order is sent.
    double margin = 0;
    // Walking the cancel index instead of the whole order list skips the day's finished orders.
    // AddData calls this under the lock before the new order is appended, so the new order's own
    // margin is not in the sum.
    for (const auto& [ref, index] : book.cancelIndex) {
        const TradeListClass& e = book.orders[index];
        const std::int32_t kind = e.m_tradeVar.conditionType;
        // Once entrusted, an order has left STATUS_WORKING and drops out of this sum, so it is not
        // counted here and in the totals as well. Orders of other condition types reserve nothing.
        if (e.tradeStatus != STATUS_WORKING || (kind != kConditionImmediate && kind != kConditionReverse) ||
            !Trade_IsOpen(e.m_tradeVar.tradeDirection))
            continue;
        margin += CalMargin(env, e.strCode, e.SurplusVolume, nullptr, nullptr, e.m_tradeVar.price);
    }
    return margin;
}

// Takes the hands of a close order out of the usable volume so that a second close cannot claim
// them. With 5 usable, a close of 3 leaves 2, and a checked close of 3 after that is refused.
// OrderCancel gives the unfilled part back.
void TradeListManager::FreezeClose(EnvBook& book, const TradeVar& order) {
    if (!Trade_IsClose(order.tradeDirection)) return;
    if (order.conditionType != kConditionImmediate && order.conditionType != kConditionReverse) return;
    auto it = book.positions.find(order.strCode);
    if (it == book.positions.end()) return;
    it->second[SideOfClose(order.tradeDirection)].canUseVol -= order.vol;
}

// Returns the position of the new entry in the deque, which the callers put in their indexes. It
// stays valid because orders are only appended or cleared as a whole.
std::int32_t TradeListManager::AppendEntry(EnvBook& book, TradeVar& order, TradeListClass&& entry,
                                           std::int32_t ref) {
    // The reference and guid are handed back through the caller's order. The guid must be read
    // before the entry is moved into the deque.
    order.orderRef = ref;
    order.strGuid = entry.strGuid;
    book.orders.push_back(std::move(entry));
    FreezeClose(book, order);
    return static_cast<std::int32_t>(book.orders.size() - 1);
}

// Checks position or money, then appends the order and indexes it by reference, guid and as
// cancellable. A refusal returns before anything is appended, so no reference is used up and no
// volume is frozen.
std::int32_t TradeListManager::AddData(std::int32_t env, TradeVar& order, std::int32_t userRef,
                                       bool checkPosition) {
    File_Log("TradeListManager::AddData",
             "当前m_orderRef[nIndex]=%d   外部添加orderRefAddValue=%d userExternorderRef=%d",
             GetOrderRef(env), 0, userRef);
    InstrumentRecord inst;
    const bool known = Instrument(order.strCode, inst);
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    // Refusals go through here too, so the change flags are raised whatever the result.
    const auto finish = [](std::int32_t result) {
        g_bMoneyCurveChanged = 1;
        g_bTradeListChanged = 1;
        return result;
    };
    if (!Trade_IsListEnv(env)) return finish(TRADE_NO_ENV);
    EnvBook& book = Book(env);

    // With checkPosition false a close skips this test and is appended even when no position is
    // held.
    if (Trade_IsClose(order.tradeDirection) && checkPosition) {
        auto it = book.positions.find(order.strCode);
        if (it == book.positions.end()) return finish(TRADE_NO_POSITION);
        const auto& side = it->second[SideOfClose(order.tradeDirection)];
        order.strCodeChName = inst.displayName;
        // Compares with the usable volume, not the held one: with 5 held and 3 frozen by an
        // earlier close, a close of 3 is refused because only 2 are usable.
        if (side.canUseVol < order.vol) return finish(TRADE_NOT_ENOUGH_POSITION);
    } else if (Trade_IsOpen(order.tradeDirection)) {
        // Only immediate opens in the two simulated environments are tested against money; other
        // opens go straight to the append.
        if ((env == ENV_HIS_SIM || env == ENV_REAL_SIM) && order.conditionType == kConditionImmediate) {
            const double margin = CalMargin(env, order.strCode, order.vol, nullptr, nullptr, order.price);
            // What remains must be above zero, not equal to it. Money 100000, margin 60000,
            // pending 25000 and a new margin of 15000 leave 0, so the order is refused unless the
            // netting rule below lets it pass.
            const double left =
                book.money.totalMoney - book.money.totalMargin - PendingMargin(env, book) - margin;
            bool pass = left > 0;
            if (!pass && m_instruments->BrokerKind() == 1) {
                // The order nets against the opposite position instead of taking margin.
                auto it = book.positions.find(order.strCode);
                if (it != book.positions.end()) {
                    const bool buy = order.tradeDirection == DIR_OPEN_LONG;
                    const auto& own = it->second[buy ? kLong : kShort];
                    const auto& opposite = it->second[buy ? kShort : kLong];
                    // Passes only if the order's own side is empty and the other side can absorb
                    // all of it. Buying 2 with no long and 3 usable short passes; buying 4 does
                    // not, nor does buying 2 while already holding 1 long.
                    pass = own.vol == 0 && opposite.canUseVol >= order.vol;
                }
            }
            if (!pass) {
                File_Log("TradeListManager::AddData",
                         "************资金不足 m_totalMoney[nIndex]=%.2f  m_totalMargin[nIndex]=%.2f "
                         "margin=%.2f  leftMoney=%.2f",
                         book.money.totalMoney, book.money.totalMargin, margin, left);
                return finish(TRADE_NOT_ENOUGH_MONEY);
            }
        }
        if (known) order.strCodeChName = inst.displayName;
    }

    TradeListClass entry;
    MakeEntry(order, entry);
    // Zero means the caller brings no reference and the counter supplies it. With the counter at
    // 7, the order gets 7 and the counter moves to 8; with userRef 50 it gets 50 and the counter
    // stays at 7.
    const std::int32_t ref = userRef != 0 ? userRef : book.orderRef;
    entry.OrderRef = ref;
    entry.m_tradeVar.orderRef = ref;
    entry.m_tradeVar.strGuid = entry.strGuid;
    // Must come before the guid index and the links below, since this call is what fills in
    // order.strGuid.
    const std::int32_t p = AppendEntry(book, order, std::move(entry), ref);
    // The order can be cancelled at once, even before any entrust return arrives.
    book.cancelIndex[ref] = p;
    book.refIndex[ref] = p;
    book.guidIndex[order.strGuid] = p;
    if (userRef == 0) ++book.orderRef;
    // Remembers drawn orders by contract and direction, so that DelPositionLinkOptionList can
    // later hand back their guids.
    if ((order.conditionType == 0 || order.conditionType == 1) && order.drawOrderType != kDrawOrderNone)
        book.links[LinkKey(order.strCode, order.tradeDirection)][order.strGuid] = 1;
    return finish(TRADE_OK);
}

// Appends an order to the current environment with no position or money check. It is not put in
// the cancel index here; ModifyData does that when the order is entrusted or part filled.
std::int32_t TradeListManager::AddDataToList(TradeVar& order, std::int32_t addValue, bool isToday) {
    const std::int32_t env = g_tradeEnv.load();
    if (!Trade_IsListEnv(env)) return TRADE_NO_ENV;
    InstrumentRecord inst;
    Instrument(order.strCode, inst);
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    EnvBook& book = Book(env);
    order.strCodeChName = inst.displayName;
    TradeListClass entry;
    MakeEntry(order, entry);
    std::int32_t ref;
    // Three sources for the reference. With the counter at 10, addValue 5 gives 15 and leaves the
    // counter at 10; an order carrying 20 keeps 20 and moves the counter to 21; an order carrying
    // -1 gets 10 and the counter becomes 11.
    if (addValue != 0) {
        ref = book.orderRef + addValue;
    } else if (order.orderRef != -1) {
        ref = order.orderRef;
        book.orderRef = ref;
    } else {
        ref = book.orderRef;
    }
    if (addValue == 0) ++book.orderRef;
    entry.OrderRef = ref;
    entry.isToday = isToday ? 1 : 0;
    const std::int32_t p = AppendEntry(book, order, std::move(entry), ref);
    book.refIndex[ref] = p;
    book.guidIndex[order.strGuid] = p;
    return TRADE_OK;
}

// Applies one entrust or fill event to the order with its reference. True means the order was
// found, even if the event was stale or repeated and changed nothing; the booked flag tells
// whether a fill was accepted. An unknown reference, an empty book or an environment without a
// list gives false.
bool TradeListManager::ModifyData(std::int32_t env, const TradeListClass& event, bool* booked) {
    if (booked) *booked = false;
    File_Log("TradeListManager::ModifyData",
             "合约=%s orderref=%d tradeListClass.tradeStatus=%s 下单量=%d 成交量=%d threadId=%d",
             event.strCode.c_str(), event.OrderRef, event.tradeStatus == STATUS_ENTRUSTED ? "委托" : "成交",
             event.vol, event.TradedVolume, platform::CurrentThreadId());
    if (!Trade_IsListEnv(env)) return false;
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    EnvBook& book = Book(env);
    if (book.orders.empty()) return false;
    auto found = book.refIndex.find(event.OrderRef);
    if (found == book.refIndex.end()) {
        File_Log("TradeListManager::ModifyData", "没有此orderref=%d , tradeListClass.tradeStatus=%d",
                 event.OrderRef, event.tradeStatus);
        return false;
    }
    const std::int32_t p = found->second;
    TradeListClass& t = book.orders[p];

    // States only move forward: an entrust after a fill or a cancel changes nothing.
    const bool notYetEntrusted = t.tradeStatus == STATUS_WORKING || t.tradeStatus == STATUS_DISABLED;
    if (event.tradeStatus == STATUS_ENTRUSTED && notYetEntrusted) {
        t.tradeStatus = STATUS_ENTRUSTED;
        t.strReportNo = event.strReportNo;
        t.entrustTime = event.entrustTime;
        t.strEntrustTime = event.strEntrustTime;
        t.isCloseToday = event.isCloseToday;
        t.m_tradeVar.tradeDirection = event.m_tradeVar.tradeDirection;
        // The local clock can run ahead of the entrust time. An order cannot be placed after it
        // was entrusted, so the earlier time wins. The times are compared as text and need the
        // same layout.
        if (t.strOrderTime > t.strEntrustTime) {
            t.orderTime = t.entrustTime;
            t.strOrderTime = t.strEntrustTime;
        }
        t.m_tradeVar.price = event.m_tradeVar.price;
        // From here on the order is found by reference only: ReadLimitOrderData no longer lists
        // it, and the calls that edit, enable or delete by guid no longer reach it.
        book.guidIndex.erase(t.strGuid);
        // Needed for orders that came through AddDataToList, which are not cancellable until this
        // point.
        book.cancelIndex[t.OrderRef] = p;
        PlaySound(2);
        // The order has just dropped out of PendingMargin, so the totals are worked out again at
        // once.
        CalTotalMargin(env);
    } else if (event.tradeStatus == STATUS_FILLED && event.TradedVolume > 0 &&
               (event.strFillKey.empty() || !book.seenFills.count(event.strFillKey))) {
        // A fill key seen before is a repeated return: booking it again would count the fill
        // twice in positions and commission.
        if (!event.strFillKey.empty()) book.seenFills.insert(event.strFillKey);
        if (booked) *booked = true;
        t.strTradeNo = event.strTradeNo;
        t.strFillKey = event.strFillKey;
        t.strTradeTime = event.strTradeTime;
        t.transactionPrice = event.transactionPrice;
        t.openPrice = event.openPrice;
        // The order's hands are counted here, fill by fill: a broker's status snapshot may
        // already say "all traded" while its trades are still on the way.
        t.TradedVolume += event.TradedVolume;
        // Caps the reduction so that the surplus cannot go below zero when a fill reports more
        // hands than are left.
        const std::int32_t dealt = std::min(t.SurplusVolume, event.TradedVolume);
        t.SurplusVolume -= dealt;
        // An order of 5 cancelled unfilled has CancelVolume 5; a late fill of 2 brings it to 3,
        // with SurplusVolume also 3. The status stays cancelled.
        if (t.tradeStatus == STATUS_CANCELLED) {
            // Traded before the cancel took: the hands were no longer cancelled.
            t.CancelVolume = std::max(0, t.CancelVolume - event.TradedVolume);
        } else {
            // An order of 5 with a fill of 2 has 3 left and is part filled; a further fill of 3
            // leaves 0 and makes it filled.
            t.tradeStatus = t.SurplusVolume == 0 ? STATUS_FILLED : STATUS_PART_FILLED;
        }
        // A part-filled order stays cancellable, even when its fill came before its entrust.
        if (t.tradeStatus == STATUS_PART_FILLED) book.cancelIndex[t.OrderRef] = p;

        // The stored fill starts from the event, so its TradedVolume is this fill's hands alone.
        // Order details, remaining volume and status then come from the order, because the event
        // carries only what the return reported.
        TradeListClass f = event;
        f.SurplusVolume = t.SurplusVolume;
        f.m_tradeVar = t.m_tradeVar;
        f.strReportNo = t.strReportNo;
        f.strCode = t.strCode;
        f.orderTime = t.orderTime;
        f.strOrderTime = t.strOrderTime;
        f.entrustTime = t.entrustTime;
        f.strEntrustTime = t.strEntrustTime;
        f.isToday = t.isToday;
        f.tradeStatus = t.tradeStatus;

        InstrumentRecord inst;
        if (!Instrument(t.strCode, inst)) {
            File_Log("TradeListManager::ModifyData", "合约不存在");
        } else {
            // Two hands at 3500 with a point value of 10 give a turnover of 70000.
            const double turnover = f.TradedVolume * f.transactionPrice * Trade_PointValue(inst);
            double zep = 0;
            const std::int32_t dir = t.m_tradeVar.tradeDirection;
            // For a close, the rate depends on the order's close-today flag, which the entrust
            // event set. The second commission figure comes back through zep.
            f.commision = Trade_IsOpen(dir) ? CalOpenCommision(env, t.strCode, f.TradedVolume, zep, turnover)
                                            : CalCloseCommision(env, t.strCode, f.TradedVolume,
                                                                t.isCloseToday != 0, zep, turnover);
            f.zepCommision = zep;
            book.money.totalCommision += f.commision;
            // Booking a position changes earlier fills but adds none: the stored one stays put.
            book.fills.push_back(std::move(f));
            TradeListClass& stored = book.fills.back();
            File_Log("TradeListManager::ModifyData", "结算开始");
            const auto fillIndex = static_cast<std::int32_t>(book.fills.size() - 1);
            // Emptied before booking and again after saving, so that a fill is stored with its own
            // curve points and none from another fill.
            m_fillCurve.clear();
            // The position takes this fill's hands, not the order's running total.
            if (m_instruments->BrokerKind() == 1)
                AddPositionToMap_Sp(env, stored, fillIndex);
            else
                AddPositionToMap(env, stored, fillIndex);
            File_Log("TradeListManager::ModifyData", "结算结束,存入数据库");
            // The fill row and the curve points it made are stored together.
            if (m_tradeDb != nullptr) m_tradeDb->DbSaveOneTradeRecord(stored, m_fillCurve);
            m_fillCurve.clear();
            // A fill without a memo got the foreign-fill memo: the order shows it too.
            t.m_tradeVar.strMemo = stored.m_tradeVar.strMemo;
            PlaySound(3);
            // Nothing is left to cancel. A part-filled order stays in the index, and a cancelled
            // one left it in OrderCancel.
            if (t.tradeStatus == STATUS_FILLED) book.cancelIndex.erase(t.OrderRef);
            // Runs after the position has been booked, so the totals reflect the new holding.
            CalTotalMargin(env);
            File_Log("TradeListManager::ModifyData", "交易成功 tradeListClass.OrderRef=%d!!!!", t.OrderRef);
        }
    }
    // Raised for any event whose order was found, including those that changed nothing.
    g_bPositionListChanged = 1;
    g_bAccountChanged = 1;
    g_bMoneyCurveChanged = 1;
    g_bTradeListChanged = 1;
    return true;
}

// Packs an entrust return into an event for the current environment, setting the fields that
// ModifyData copies in its entrust branch. The result is false if the reference is unknown.
bool TradeListManager::SetEntrustData(double price, std::int32_t orderRef, const std::string& reportNo,
                                      const std::string& entrustTime, std::int32_t direction,
                                      std::uint8_t closeToday) {
    TradeListClass event;
    event.tradeStatus = STATUS_ENTRUSTED;
    event.strReportNo = reportNo;
    event.entrustTime = Fun_GetCurTime();
    event.strEntrustTime = entrustTime;
    event.m_tradeVar.tradeDirection = direction;
    event.isCloseToday = closeToday;
    event.m_tradeVar.price = price;
    event.OrderRef = orderRef;
    return ModifyData(g_tradeEnv.load(), event);
}

// Packs a fill return into an event and reports whether it was accepted, not merely whether the
// order was found. The same fill delivered twice gives true, then false.
bool TradeListManager::CreateTradeId(std::int32_t orderRef, std::int32_t tradedVolume,
                                     std::int32_t surplusVolume, const std::string& tradeTime,
                                     const std::string& tradeNo, double openPrice, double fillPrice,
                                     const std::string& fillKey) {
    File_Log("TradeListManager::CreateTradeId",
             "******************添加数据到成交单********************openPrice=%.2f", openPrice);
    const std::int32_t env = g_tradeEnv.load();
    TradeListClass event;
    event.tradeStatus = STATUS_FILLED;
    event.strTradeNo = tradeNo;
    // Without a key of its own, the trade number serves as the fill key. If both are empty,
    // ModifyData cannot recognise a repeat and books the fill each time.
    event.strFillKey = fillKey.empty() ? tradeNo : fillKey;
    event.strTradeTime = tradeTime;
    event.transactionPrice = fillPrice;
    event.openPrice = openPrice;
    event.TradedVolume = tradedVolume;
    // Not the figure that gets stored: ModifyData replaces it with the surplus it counts itself.
    event.SurplusVolume = surplusVolume;
    event.OrderRef = orderRef;
    // Held across the lookup and ModifyData, which takes it again, so the order cannot change
    // between the two.
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    // Only two flags of the order are wanted: no copy of it.
    if (Trade_IsListEnv(env) && orderRef != -1) {
        const EnvBook& book = Book(env);
        if (const auto it = book.refIndex.find(orderRef); it != book.refIndex.end()) {
            event.isToday = book.orders[it->second].isToday;
            // ModifyData does not copy this flag from the order to the stored fill, so it has to
            // travel in the event.
            event.isCloseToday = book.orders[it->second].isCloseToday;
        }
    }
    bool booked = false;
    ModifyData(env, event, &booked);
    return booked;
}

bool TradeListManager::IsFillBooked(std::int32_t env, const std::string& fillKey) const {
    if (!Trade_IsListEnv(env)) return false;
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return Book(env).seenFills.count(fillKey) != 0;
}

// Records a key without booking anything, so a later return of that fill is ignored by ModifyData.
// An empty key is refused because empty keys take no part in the repeat check.
void TradeListManager::MarkFillBooked(std::int32_t env, const std::string& fillKey) {
    if (!Trade_IsListEnv(env) || fillKey.empty()) return;
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    Book(env).seenFills.insert(fillKey);
}

// Cancels what is left of an order that is still in the cancel index. The result is the order's
// isToday flag, or 1 when there was nothing to cancel, so it does not tell whether a cancel took
// place.
std::uint8_t TradeListManager::OrderCancel(std::int32_t orderRef, const std::string& /*reportNo*/) {
    const std::int32_t env = g_tradeEnv.load();
    if (!Trade_IsListEnv(env)) return 1;
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    EnvBook& book = Book(env);
    if (book.orders.empty()) return 1;
    auto it = book.cancelIndex.find(orderRef);
    if (it == book.cancelIndex.end()) return 1;
    TradeListClass& t = book.orders[it->second];
    // Forward only: a cancelled entry leaves the cancel index, so a repeated confirmation
    // cannot return the frozen volume twice.
    book.cancelIndex.erase(it);
    // For an order of 5 with 2 filled, this adds 3. SurplusVolume is not zeroed: the release of
    // frozen hands below needs it, and so does ModifyData if a late fill arrives.
    t.CancelVolume += t.SurplusVolume;
    t.tradeStatus = STATUS_CANCELLED;
    File_Log("TradeListManager::OrderCancel", "撤单 tlc.orderRef=%d tlc.tradeStatus=%d", t.OrderRef,
             t.tradeStatus);
    // Follows the status change, so the totals are worked out with the order already cancelled.
    CalTotalMargin(env);
    const std::int32_t dir = t.m_tradeVar.tradeDirection;
    if (Trade_IsClose(dir)) {
        auto pos = book.positions.find(t.strCode);
        if (pos != book.positions.end()) pos->second[SideOfClose(dir)].canUseVol += t.SurplusVolume;
    }
    // A strategy's opening lots that never filled no longer count against its limits.
    if (t.policyId != 0) Trade_EndStrategyOrder(t.policyId, dir, t.SurplusVolume);
    return t.isToday;
}

// Only adds the unfilled hands to the cancelled volume. The status, the cancel index and the
// frozen volume are left to OrderCancel.
void TradeListManager::SetCancelVol(std::int32_t orderRef) {
    const std::int32_t env = g_tradeEnv.load();
    if (!Trade_IsListEnv(env)) return;
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    EnvBook& book = Book(env);
    auto it = book.cancelIndex.find(orderRef);
    if (it == book.cancelIndex.end()) return;
    TradeListClass& t = book.orders[it->second];
    t.CancelVolume += t.SurplusVolume;
}

// Takes no lock: the caller must hold m_lock for as long as it uses the returned pointer. A
// reference of -1 switches the search to the guid, which finds an order only until it is
// entrusted.
const TradeListClass* TradeListManager::FindEntry(std::int32_t env, std::int32_t orderRef,
                                                  const std::string& guid) const {
    if (!Trade_IsListEnv(env)) return nullptr;
    const EnvBook& book = Book(env);
    std::int32_t p = -1;
    if (orderRef == -1) {
        auto it = book.guidIndex.find(guid);
        if (it != book.guidIndex.end()) p = it->second;
    } else {
        auto it = book.refIndex.find(orderRef);
        if (it != book.refIndex.end()) p = it->second;
    }
    return p < 0 ? nullptr : &book.orders[p];
}

// Copies the entry while locked, so the caller can use it after the lock is released. If nothing
// is found, out is left untouched.
bool TradeListManager::GetTradeListObj(std::int32_t env, std::int32_t orderRef, const std::string& guid,
                                       TradeListClass& out) const {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    const TradeListClass* entry = FindEntry(env, orderRef, guid);
    if (entry == nullptr) return false;
    out = *entry;
    return true;
}

bool TradeListManager::GetTradeVar(std::int32_t env, std::int32_t orderRef, const std::string& guid,
                                   TradeVar& out) const {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    const TradeListClass* entry = FindEntry(env, orderRef, guid);
    if (entry == nullptr) return false;
    out = entry->m_tradeVar;
    return true;
}

// Looks in the reference index, so it also reaches orders that can no longer be cancelled.
bool TradeListManager::SetCancelFlag(std::int32_t env, std::int32_t orderRef, std::int32_t flag) {
    if (!Trade_IsListEnv(env)) return false;
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    EnvBook& book = Book(env);
    auto it = book.refIndex.find(orderRef);
    if (it == book.refIndex.end()) return false;
    book.orders[it->second].cancelFlag = flag;
    return true;
}

// Appends to out without clearing it. An empty policyKey selects the orders of all policies.
void TradeListManager::ReadOrderData(std::vector<TradeListClass>& out, const std::string& policyKey) const {
    const std::int32_t env = g_tradeEnv.load();
    if (!Trade_IsListEnv(env)) return;
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    const EnvBook& book = Book(env);
    // ModifyData puts an order in this index when it becomes entrusted or part filled, so an empty
    // index spares a scan of the whole day's orders.
    if (book.cancelIndex.empty()) return;
    for (const auto& entry : book.orders)
        if (Working(entry.tradeStatus) && (policyKey.empty() || entry.m_tradeVar.strPolicyId == policyKey))
            out.push_back(entry);
}

// Lists orders still held by guid, that is, not yet entrusted, including disabled ones. They come
// out in guid order, not in order of entry.
void TradeListManager::ReadLimitOrderData(std::vector<TradeListClass>& out) const {
    const std::int32_t env = g_tradeEnv.load();
    if (!Trade_IsListEnv(env)) return;
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    const EnvBook& book = Book(env);
    for (const auto& [guid, p] : book.guidIndex)
        if (book.orders[p].tradeStatus != STATUS_CANCELLED) out.push_back(book.orders[p]);
}

void TradeListManager::ReadFillData(std::int32_t env, std::vector<TradeListClass>& out) const {
    if (!Trade_IsListEnv(env)) return;
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    const EnvBook& book = Book(env);
    out.insert(out.end(), book.fills.begin(), book.fills.end());
}

// Marks the order cancelled but keeps the entry, because other indexes refer to entries by
// position. ReadLimitOrderData then skips it by its status. The result is true even if the guid is
// unknown.
bool TradeListManager::DelOptionList(const std::string& guid) {
    const std::int32_t env = g_tradeEnv.load();
    if (!Trade_IsListEnv(env)) return true;
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    EnvBook& book = Book(env);
    auto it = book.guidIndex.find(guid);
    if (it == book.guidIndex.end()) return true;
    TradeListClass& t = book.orders[it->second];
    t.tradeStatus = STATUS_CANCELLED;
    File_Log("TradeListManager::DelOptionList", "删除条件单=%s", t.m_tradeVar.strMemo.c_str());
    return true;
}

// Disabling does not shut out an entrust: ModifyData accepts one from either state. An unknown
// guid is ignored and still returns true.
bool TradeListManager::EnableOptionVar(const std::string& guid, bool enable) {
    const std::int32_t env = g_tradeEnv.load();
    if (!Trade_IsListEnv(env)) return true;
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    EnvBook& book = Book(env);
    auto it = book.guidIndex.find(guid);
    if (it != book.guidIndex.end())
        book.orders[it->second].tradeStatus = enable ? STATUS_WORKING : STATUS_DISABLED;
    return true;
}

// Replaces the parameters of an order that is not yet entrusted. The order goes back to
// STATUS_WORKING, so editing a disabled one enables it again.
bool TradeListManager::ModifyOptionVar(const TradeVar& order) {
    const std::int32_t env = g_tradeEnv.load();
    if (!Trade_IsListEnv(env)) return true;
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    EnvBook& book = Book(env);
    auto it = book.guidIndex.find(order.strGuid);
    if (it == book.guidIndex.end()) return true;
    TradeListClass& t = book.orders[it->second];
    t.vol = t.SurplusVolume = order.vol;
    // Saved first because the assignment below overwrites the whole order, and an edit must not
    // change when it was created.
    const double createTime = t.m_tradeVar.createTime;
    t.m_tradeVar = order;
    t.m_tradeVar.createTime = createTime;
    t.strMemo = order.strMemo;
    t.tradeStatus = STATUS_WORKING;
    return true;
}

// Hands over the guids linked to this contract and direction and forgets them, so a second call
// returns an empty list. The orders themselves are not cancelled here.
std::vector<std::string> TradeListManager::DelPositionLinkOptionList(const TradeVar& order) {
    std::vector<std::string> guids;
    const std::int32_t env = g_tradeEnv.load();
    if (!Trade_IsListEnv(env)) return guids;
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    auto& links = Book(env).links;
    auto it = links.find(LinkKey(order.strCode, order.tradeDirection));
    if (it == links.end()) return guids;
    for (const auto& [guid, flag] : it->second)
        guids.push_back(guid);
    it->second.clear();
    return guids;
}

// Drawn orders that are not cancelled are pushed through PushDrawLineOrder before the guid index
// goes. The entries stay in the order list and can still be found by reference.
void TradeListManager::DelAllLimitOrderData() {
    const std::int32_t env = g_tradeEnv.load();
    if (!Trade_IsListEnv(env)) return;
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    EnvBook& book = Book(env);
    for (const auto& [guid, p] : book.guidIndex) {
        const TradeListClass& t = book.orders[p];
        if (t.tradeStatus != STATUS_CANCELLED && t.m_tradeVar.drawOrderType != kDrawOrderNone)
            t.m_tradeVar.PushDrawLineOrder();
    }
    book.guidIndex.clear();
}

// The change runs under the lock and works on the stored entry itself, so it should be brief and
// must not keep the reference. It should leave OrderRef alone, since the indexes are keyed by it.
bool TradeListManager::ChangeEntry(std::int32_t env, std::int32_t orderRef,
                                   const std::function<void(TradeListClass&)>& change) {
    if (!Trade_IsListEnv(env)) return false;
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    EnvBook& book = Book(env);
    auto it = book.refIndex.find(orderRef);
    if (it == book.refIndex.end()) return false;
    change(book.orders[it->second]);
    return true;
}

// Empties one environment's lists but keeps its start and total money, its order counter and its
// links. The three loading flags are shared, so they fall for the whole manager whichever
// environment is cleared.
void TradeListManager::ClearEnvData(std::int32_t env) {
    if (!Trade_IsListEnv(env)) return;
    File_Log("TradeListManager::ClearEnvData",
             "清除所有的列表数据和条件单 m_tradeListClassVec[nIndex].clear()");
    // Under the lock: worker threads may still be applying events to this environment.
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    Book(env).ClearLists();
    m_positionsLoaded = m_ordersLoaded = m_positionsImported = false;
}

void TradeListManager::SyncCodePositionInfo() {
    const std::int32_t env = g_tradeEnv.load();
    if (!Trade_IsListEnv(env)) return;
    // A copy of the volumes, so that the lock can be released before the position counts are
    // updated. Holding both locks would risk a deadlock with code that takes them in the other
    // order.
    std::vector<std::pair<std::string, std::array<std::int32_t, 2>>> volumes;
    {
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        for (const auto& [code, records] : Book(env).positions)
            volumes.push_back({code, {records[kLong].vol, records[kShort].vol}});
    }
    // The position-count lock is taken with no other lock held.
    for (const auto& [code, vol] : volumes)
        Trade_ChangeCodePositionInfo(code, [&, longVol = vol[0], shortVol = vol[1]](CodePositionInfo& info) {
            // A side without volume leaves its counts as they were: 4 long and 0 short sets the
            // two long figures to 4 and does not touch the short ones.
            if (longVol > 0) info.todayLongPosition = info.todayLongCanUsePosition = longVol;
            if (shortVol > 0) info.todayShortPosition = info.todayShortCanUsePosition = shortVol;
        });
}

void TradeListManager::SetPositionsLoaded(bool loaded) {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    m_positionsLoaded = loaded;
}

void TradeListManager::SetOrdersLoaded(bool loaded) {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    m_ordersLoaded = loaded;
}

// Tests and sets the flag under one lock, so of several callers only the first since the last
// reset gets true.
bool TradeListManager::MarkPositionsImported() {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    const bool first = !m_positionsImported;
    m_positionsImported = true;
    return first;
}

// Returns whether any of the three flags was set, read before they are cleared.
bool TradeListManager::ResetImports() {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    const bool imported = m_positionsLoaded || m_ordersLoaded || m_positionsImported;
    m_positionsLoaded = m_ordersLoaded = m_positionsImported = false;
    return imported;
}

// Needs both positions and orders, in whichever order they finish loading. The imported flag plays
// no part.
bool TradeListManager::IsAccountDataReady() const {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return m_positionsLoaded && m_ordersLoaded;
}

bool Trade_IsAccountDataReady() {
    return Trade_GetTradeListManager().IsAccountDataReady();
}
