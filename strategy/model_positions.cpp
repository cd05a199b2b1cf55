/*
 * Keeps each model's booked positions and decides whether a new order may go out. Modal_CanOpen
 * checks an order against the model's limits and reserves its lots; Modal_SetModalPosition later
 * books the fill and takes the lots out of the reservation, while Modal_EndOrder frees lots that
 * will not fill. The entries live in one map under g_recordsLock. The strategy's own logic
 * position is read from the engine before that lock is taken, then copied into the record.
 * Modal_InstallPositionHooks connects all this to the trading side.
 */
#include "strategy/model_positions.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <mutex>
#include <vector>

#include "foundation/event_records.h"
#include "foundation/locked_value.h"
#include "foundation/log_writer.h"
#include "foundation/request_paths.h"
#include "foundation/time_helpers.h"
#include "strategy/view_manager.h"
#include "trading/books/strategy_seam.h"
#include "trading/books/trading_core.h"
#include "trading/orders/trade_var.h"

namespace {

constexpr const char* kEvent = "交易事件";
// Indexed by the direction number, which DirectionName limits to 0 through 6.
constexpr const char* kDirectionNames[] = {"无信号", "开空", "平空", "开多", "平多", "撤单", "止损位"};

struct PositionEntry {
    strategy::ModelPositionRecord record;
    ViewKey view = 0; // the view of the model's strategy; 0 once the model left the table
    // Lots let through and not yet filled or ended. Openings count against the limits as if
    // held, so a second order sent before the first fills cannot pass them too; closes count as
    // gone, so the opening of a reversal is measured against what is left once its close fills.
    std::int32_t inFlightLong = 0, inFlightShort = 0;
    std::int32_t inFlightCloseLong = 0, inFlightCloseShort = 0;

    // Anything but the three named cases lands on the short closes, so callers check first that
    // the direction is an opening or a close.
    std::int32_t& InFlight(std::int32_t direction) {
        switch (direction) {
        case DIR_OPEN_LONG:
            return inFlightLong;
        case DIR_OPEN_SHORT:
            return inFlightShort;
        case DIR_CLOSE_LONG:
            return inFlightCloseLong;
        default:
            return inFlightCloseShort;
        }
    }
    void Release(std::int32_t direction, std::int32_t volume) {
        std::int32_t& lots = InFlight(direction);
        // Stops at 0, since a fill may be booked for lots that were never reserved here; a
        // negative count would make room for orders over the limit.
        lots = std::max(0, lots - volume);
    }
    // The positions once every order let through has filled.
    std::int32_t ExpectedLong() const {
        // With 5 held, 5 closing and 3 opening this gives 0 + 3 = 3. The floor applies before the
        // openings are added, so closing 7 of 5 does not eat into them.
        return std::max(0, record.nModalLongPosition - inFlightCloseLong) + inFlightLong;
    }
    std::int32_t ExpectedShort() const {
        return std::max(0, record.nModalShortPosition - inFlightCloseShort) + inFlightShort;
    }
};

// Guards the map and the entries in it. The engine lock comes before this one, so code holding it
// must not call into the engine.
std::mutex g_recordsLock;
std::map<std::int32_t, PositionEntry> g_records;
foundation::LockedValue<PlaybackLogicReader> g_playbackLogic;

// The entry of the id, created empty when missing; the caller holds g_recordsLock.
PositionEntry& EntryOf(std::int32_t policyId) {
    // An existing entry is left alone. The plain getters come through here too, so merely asking
    // about an unknown id leaves an empty record behind.
    auto [it, added] = g_records.try_emplace(policyId);
    if (added) it->second.record.policyId = policyId;
    return it->second;
}

const char* DirectionName(std::int32_t direction) {
    return direction >= 0 && direction <= 6 ? kDirectionNames[direction] : "";
}

// `read` tells a real position of zero from one that could not be read; ApplyLogic leaves the
// record alone in the second case.
struct LogicPosition {
    bool read = false;
    std::int32_t longCount = 0, shortCount = 0;
    double longPrice = 0, shortPrice = 0;
};

// Takes the lock just for the lookup, so that the caller can go on to the engine without holding
// it.
ViewKey ModelView(std::int32_t policyId) {
    std::lock_guard lock(g_recordsLock);
    const auto it = g_records.find(policyId);
    return it == g_records.end() ? 0 : it->second.view;
}

// Reads the strategy's logic position outside the record lock: the engine lock comes first.
LogicPosition ReadLogicPosition(std::int32_t policyId, bool logLastFill) {
    LogicPosition logic;
    if (policyId < 1) {
        // Ids below 1 have no view to ask, so the installed playback reader supplies the figures.
        // Without a reader `read` stays false.
        if (const PlaybackLogicReader reader = g_playbackLogic.Get())
            logic.read = reader(logic.longCount, logic.longPrice, logic.shortCount, logic.shortPrice);
        return logic;
    }
    const ViewKey view = ModelView(policyId);
    // An unknown or detached model has no view, and the record keeps the logic position it had
    // last.
    if (view == 0) return logic;
    Pm_ReadPolicyLogicPosition(view, 0, logic.longCount, logic.longPrice, logic.shortCount, logic.shortPrice);
    logic.read = true;
    // The last fill is read for its log line only.
    if (logLastFill && File_LogOn()) {
        if (FormulaFill f; Pm_GetLastPolicyFill(view, 0, f)) {
            File_Log("Modal_SetModalPosition",
                     "最后的交易数据信息 strCode=%s  方向=%d 价格=%.2f 量=%d 交易时间=%s", f.code.c_str(),
                     f.type, f.price, f.quantity,
                     Fun_TimeToString(static_cast<std::int64_t>(f.time), kTimeDateTime).c_str());
        }
    }
    return logic;
}

void ApplyLogic(strategy::ModelPositionRecord& r, const LogicPosition& logic) {
    if (!logic.read) return;
    r.nLogicLongPosition = logic.longCount;
    r.dLogicLongPositionAvgPrice = logic.longPrice;
    r.nLogicShortPosition = logic.shortCount;
    r.dLogicShortPositionAvgPrice = logic.shortPrice;
}

// The row columns mirror the booked positions.
void UpdateTotal(strategy::ModelPositionRecord& r) {
    r.ModalTotalPosition = r.nModalLongPosition + r.nModalShortPosition;
    r.ModalLongPosition = r.nModalLongPosition;
    r.ModalShortPosition = r.nModalShortPosition;
}

// Writes to the database from a copy; its callers have let go of g_recordsLock by then.
void StoreRow(const strategy::ModelPositionRecord& r) {
    Trade_Core().db.ModifyOneModalPosition(r);
}

// The event shows the message alone, while the log line also gets the figures in `logTail`. The
// constant false lets a check refuse and leave in one statement.
bool Refuse(const std::string& message, const std::string& logTail) {
    File_Log("Modal_CanOpen", "%s%s", message.c_str(), logTail.c_str());
    Event_AddMessage(kEvent, message, "", 2);
    return false;
}

std::string Format(const char* format, auto... args) {
    // Text longer than 511 bytes is cut by snprintf. The arguments go through as C varargs, so
    // strings must be passed as c_str().
    char text[512];
    std::snprintf(text, sizeof text, format, args...);
    return text;
}

bool IsOpening(std::int32_t direction) {
    return direction == DIR_OPEN_LONG || direction == DIR_OPEN_SHORT;
}

} // namespace

void Modal_PutPositionRecord(std::int32_t policyId, const trading::AutoTradeModel& settings, ViewKey view) {
    std::lock_guard lock(g_recordsLock);
    PositionEntry& entry = EntryOf(policyId);
    // Assigns only the settings part of the record, so fields the record adds itself and the lots
    // in flight survive. The booked positions belong to that part and are replaced, hence the new
    // totals below.
    static_cast<trading::AutoTradeModel&>(entry.record) = settings;
    UpdateTotal(entry.record);
    entry.view = view;
}

// The entry and its positions stay; only the link to the engine goes, so later fills are still
// booked but no logic position is read.
void Modal_DetachPositionRecord(std::int32_t policyId) {
    std::lock_guard lock(g_recordsLock);
    if (const auto it = g_records.find(policyId); it != g_records.end()) it->second.view = 0;
}

void Modal_SetPositionRecord(std::int32_t policyId, const strategy::ModelPositionRecord& record) {
    std::lock_guard lock(g_recordsLock);
    PositionEntry& entry = EntryOf(policyId);
    entry.record = record;
    // The id is set again after the copy, so the record agrees with its map key even if the one
    // passed in carried another.
    entry.record.policyId = policyId;
    UpdateTotal(entry.record);
}

// Carries over booked, logic and row positions but no limits. Modal_PutPositionRecord overwrites
// positions with those in its settings, so figures that must survive have to be copied into the
// settings first.
void Modal_CopyPositions(const trading::AutoTradeModel& from, trading::AutoTradeModel& to) {
    to.nModalLongPosition = from.nModalLongPosition;
    to.nModalShortPosition = from.nModalShortPosition;
    to.ModalLongPositionAvgPrice = from.ModalLongPositionAvgPrice;
    to.ModalShortPositionAvgPrice = from.ModalShortPositionAvgPrice;
    to.nLogicLongPosition = from.nLogicLongPosition;
    to.nLogicShortPosition = from.nLogicShortPosition;
    to.dLogicLongPositionAvgPrice = from.dLogicLongPositionAvgPrice;
    to.dLogicShortPositionAvgPrice = from.dLogicShortPositionAvgPrice;
    to.ModalLongPosition = from.ModalLongPosition;
    to.ModalShortPosition = from.ModalShortPosition;
    to.ModalTotalPosition = from.ModalTotalPosition;
}

void Modal_ClearModelRecords() {
    std::lock_guard lock(g_recordsLock);
    // The playback model's entry is kept; Modal_ClearPositionRecords drops that one too.
    std::erase_if(g_records, [](const auto& item) { return item.first != kPlaybackModelId; });
}

void Modal_ClearPositionRecords() {
    std::lock_guard lock(g_recordsLock);
    g_records.clear();
}

void Modal_SetPlaybackLogicReader(PlaybackLogicReader reader) {
    g_playbackLogic.Set(reader);
}

double Modal_CalAvgPrice(std::int32_t volume, std::int32_t added, double avgPrice, double price) {
    double result;
    // Tested first because the last branch divides by this sum. Closing all lots resets the
    // average to 0, closing some keeps it, and adding weighs by lots: 2 at 100 plus 3 at 110 give
    // (200 + 330) / 5 = 106.
    if (volume + added == 0)
        result = 0;
    else if (added < 0)
        result = avgPrice;
    else
        result = (volume * avgPrice + added * price) / (volume + added);
    File_Log("Modal_CalAvgPrice", "新持仓=%d 新均价=%.4f 原均价=%.4f 原持仓=%d 价格=%.4f 增加量=%d",
             volume + added, result, avgPrice, volume, price, added);
    return result;
}

// Every check must pass before lots are reserved, so a refusal leaves the counts unchanged. After
// true, the caller's order has to end in a booked fill or in Modal_EndOrder, or its lots go on
// counting against the limits.
bool Modal_CanOpen(std::int32_t volume, const BarRecord& bar, double price, std::int32_t policyId,
                   std::int32_t direction) {
    // One decision and its reservation under the lock: two orders checked at once see each other.
    std::lock_guard lock(g_recordsLock);
    PositionEntry& entry = EntryOf(policyId);
    const strategy::ModelPositionRecord& r = entry.record;
    const char* name = r.strPolicyModel.c_str();
    // Both sides are taken as they will stand once the orders already let through have filled, not
    // as booked now.
    std::int32_t heldLong = entry.ExpectedLong();
    std::int32_t heldShort = entry.ExpectedShort();
    std::int32_t afterLong = heldLong + (direction == DIR_OPEN_LONG ? volume : 0);
    std::int32_t afterShort = heldShort + (direction == DIR_OPEN_SHORT ? volume : 0);
    // The foreign market nets: an opening first closes the opposite side, and one that only
    // reduces the position is a close to these limits.
    const bool netted = Data_GetMarketEdition() == 1;
    if (netted) {
        // With 3 short held, buying 5 gives a net of 2 long: 3 lots before, 2 after, so the
        // position does not grow. Buying 8 leaves 5 long and is measured against the limits.
        const std::int32_t net = afterLong - afterShort, heldNet = heldLong - heldShort;
        heldLong = std::max(0, heldNet);
        heldShort = std::max(0, -heldNet);
        afterLong = std::max(0, net);
        afterShort = std::max(0, -net);
    }
    const std::int32_t held = heldLong + heldShort;
    // Limits apply only to openings that enlarge the total, so a close or a netted reduction
    // passes even when the model is already over its limit.
    const bool grows = IsOpening(direction) && afterLong + afterShort > held;
    // For the log line only; `held` already contains these lots.
    const std::int32_t pending = entry.inFlightLong + entry.inFlightShort;
    File_Log("Modal_CanOpen", "模型%s持仓  设置最大持仓=%d 当前总持仓=%d 即将开仓量=%d 其中未成交开仓=%d",
             name, r.nMaxPosition, held, volume, pending);
    // A limit of 0 means none. With a limit of 10, 6 booked and 3 in flight, an order for 1 more
    // passes at 10 and one for 2 is refused at 11.
    if (r.nMaxPosition != 0 && grows && afterLong + afterShort > r.nMaxPosition)
        return Refuse(Format("模型%s持仓或超过最大持仓数,此次不开仓,请确认.", name),
                      Format(" 设置最大持仓=%d 当前总持仓=%d 即将开仓量=%d", r.nMaxPosition, held, volume));
    File_Log("Modal_CanOpen",
             "模型%s持仓  设置最大同向持仓=%d  当前持有多仓量=%d  当前持有空仓量=%d 即将开仓量=%d", name,
             r.nSameDirectionPosition, heldLong, heldShort, volume);
    // Only the side the order opens is checked, after netting where that applies.
    if (r.nSameDirectionPosition != 0 && grows) {
        if (direction == DIR_OPEN_LONG && afterLong > r.nSameDirectionPosition)
            return Refuse(Format("模型%s多头持仓或超过同方向持仓数,此次不开仓,请确认.", name), "");
        if (direction == DIR_OPEN_SHORT && afterShort > r.nSameDirectionPosition)
            return Refuse(Format("模型%s空头持仓或超过同方向持仓数,此次不开仓,请确认.", name), "");
    }
    // Unlike the limits above, this holds for closes as well. The tolerance treats rounding
    // remains as zero.
    if (std::fabs(price) < 1e-5) {
        const std::string message = Format("模型%s开仓价格为0,此次不开仓,请确认.", name);
        File_Log("Modal_CanOpen", "模型%s开仓价格为0, price=%.2f 现价=%.2f", name, price, bar.close);
        Event_AddMessage(kEvent, message, "", 2);
        return false;
    }
    // A bar without a close has no deviation to measure against.
    if (r.nDevPriceRatio != 0 && grows && bar.close != 0) {
        const double deviation = std::fabs(price - bar.close) * 100 / bar.close;
        // The ratio is in percent and reaching it already refuses: at a close of 100 and a ratio
        // of 3, a price of 103 is turned down. The small tolerance keeps rounding from letting
        // that case through.
        if (deviation - r.nDevPriceRatio > -1e-5)
            return Refuse(Format("模型%s持仓开仓价格偏离现价%.2f%%,此次不开仓,请确认.", name, deviation),
                          Format(" price=%.2f 现价=%.2f", price, bar.close));
    }
    // Done under the same lock as the checks. Closes are reserved too, since ExpectedLong and
    // ExpectedShort subtract them.
    if (direction >= DIR_OPEN_SHORT && direction <= DIR_CLOSE_LONG) entry.InFlight(direction) += volume;
    return true;
}

// Drops the reservations in both directions at once and leaves the booked positions alone. An id
// without an entry is ignored and none is created.
void Modal_EndAllOrders(std::int32_t policyId) {
    std::lock_guard lock(g_recordsLock);
    if (const auto it = g_records.find(policyId); it != g_records.end()) {
        PositionEntry& entry = it->second;
        entry.inFlightLong = entry.inFlightShort = entry.inFlightCloseLong = entry.inFlightCloseShort = 0;
    }
}

void Modal_EndOrder(std::int32_t policyId, std::int32_t direction, std::int32_t volume) {
    // Keeps InFlight away from directions it would count as short closes. A negative volume would
    // add lots to the reservation instead of freeing them.
    if (direction < DIR_OPEN_SHORT || direction > DIR_CLOSE_LONG || volume <= 0) return;
    std::lock_guard lock(g_recordsLock);
    if (const auto it = g_records.find(policyId); it != g_records.end())
        it->second.Release(direction, volume);
}

// Books one fill in this order: net the opposite side, free the reservation, change the position
// and average, refresh the totals, then report. Id 0 is ignored.
void Modal_SetModalPosition(std::int32_t policyId, std::int32_t direction, double price, std::int32_t volume,
                            const std::string& timeText) {
    if (policyId == 0) return;
    // Read before the record lock is taken, because this call needs the engine lock.
    const LogicPosition logic = ReadLogicPosition(policyId, true);
    strategy::ModelPositionRecord r;
    std::vector<std::string> events;
    {
        std::lock_guard lock(g_recordsLock);
        PositionEntry& entry = EntryOf(policyId);
        strategy::ModelPositionRecord& rec = entry.record;
        const char* name = rec.strPolicyModel.c_str();
        File_Log("Modal_SetModalPosition", "%s策略当前持仓,多仓=%d,空仓=%d,总仓=%d", name,
                 rec.nModalLongPosition, rec.nModalShortPosition, rec.ModalTotalPosition);
        std::int32_t open = volume;
        // The foreign market nets: an opening first closes the opposite side.
        if (Data_GetMarketEdition() == 1 && IsOpening(direction)) {
            // With 3 short held, a purchase of 5 takes the short side to 0 and leaves `open` at 2,
            // which is booked as long below. The reference writes straight into the record.
            std::int32_t& opposite =
                direction == DIR_OPEN_LONG ? rec.nModalShortPosition : rec.nModalLongPosition;
            if (opposite > 0) {
                const std::int32_t netted = std::min(opposite, volume);
                opposite -= netted;
                open -= netted;
            }
        }
        // Now held (or gone), no longer in flight.
        if (direction >= DIR_OPEN_SHORT && direction <= DIR_CLOSE_LONG) entry.Release(direction, volume);
        // Nothing is left to book when netting used up the whole fill.
        if (open > 0 && direction >= DIR_OPEN_SHORT && direction <= DIR_CLOSE_LONG) {
            const bool longSide = direction == DIR_OPEN_LONG || direction == DIR_CLOSE_LONG;
            std::int32_t& held = longSide ? rec.nModalLongPosition : rec.nModalShortPosition;
            double& avg = longSide ? rec.ModalLongPositionAvgPrice : rec.ModalShortPositionAvgPrice;
            if (IsOpening(direction)) {
                // The average comes first, because it is weighted with the lots held before this
                // fill.
                avg = Modal_CalAvgPrice(held, open, avg, price);
                held += open;
                rec.lastOpenTime = Fun_ParseDateTimeFull(timeText);
            } else {
                // A close larger than the position takes only what is held, so the count cannot go
                // below 0: closing 4 of 3 cuts 3 and the average becomes 0.
                const std::int32_t cut = std::min(open, held);
                avg = Modal_CalAvgPrice(held, -cut, avg, price);
                held -= cut;
            }
        }
        // Has to come before the messages and the copy below, which use the total.
        UpdateTotal(rec);
        // Only warns; both sides stay booked.
        if (rec.nModalLongPosition > 0 && rec.nModalShortPosition > 0)
            Event_AddMessage(kEvent,
                             Format("模型%s持有多仓%d手,持有空仓%d手,请确认是否正确.", name,
                                    rec.nModalLongPosition, rec.nModalShortPosition),
                             "", 1);
        File_Log("Modal_SetModalPosition", "%s策略计算后持仓,多仓=%d,空仓=%d,总仓=%d", name,
                 rec.nModalLongPosition, rec.nModalShortPosition, rec.ModalTotalPosition);
        ApplyLogic(rec, logic);
        // Fills of ids below 1 are booked and stored without an event.
        if (policyId >= 1)
            Event_AddMessage(kEvent,
                             Format("模型%s在%s以%.2f价格%s%d手,目前持仓,多仓=%d,空仓=%d,总仓=%d", name,
                                    timeText.c_str(), price, DirectionName(direction), volume,
                                    rec.nModalLongPosition, rec.nModalShortPosition, rec.ModalTotalPosition),
                             "", 2);
        // Copied while locked, so the row written below shows one consistent state and the
        // database call does not hold up other orders.
        r = rec;
    }
    StoreRow(r);
}

// Reads first and locks afterwards, for the lock order. If nothing could be read, the old logic
// figures stay.
void Modal_ReadLogicPosition(std::int32_t policyId) {
    const LogicPosition logic = ReadLogicPosition(policyId, false);
    std::lock_guard lock(g_recordsLock);
    ApplyLogic(EntryOf(policyId).record, logic);
}

void Modal_StorePositionRow(std::int32_t policyId) {
    StoreRow(Modal_GetModalPosition(policyId));
}

// The logic position is refreshed before the row is written, otherwise the row would hold the
// figures of the last read.
void Modal_SaveModalPosition(std::int32_t policyId) {
    Modal_ReadLogicPosition(policyId);
    Modal_StorePositionRow(policyId);
}

void Modal_GetPositionCounts(std::int32_t policyId, std::int32_t& longVol, std::int32_t& shortVol,
                             std::int32_t& total) {
    std::lock_guard lock(g_recordsLock);
    const strategy::ModelPositionRecord& r = EntryOf(policyId).record;
    longVol = r.nModalLongPosition;
    shortVol = r.nModalShortPosition;
    total = r.ModalTotalPosition;
}

void Modal_GetPositionPrices(std::int32_t policyId, double& longPrice, double& shortPrice) {
    std::lock_guard lock(g_recordsLock);
    const strategy::ModelPositionRecord& r = EntryOf(policyId).record;
    longPrice = r.ModalLongPositionAvgPrice;
    shortPrice = r.ModalShortPositionAvgPrice;
}

// Returns a copy, so the caller can go on using it after the lock is released.
strategy::ModelPositionRecord Modal_GetModalPosition(std::int32_t policyId) {
    std::lock_guard lock(g_recordsLock);
    return EntryOf(policyId).record;
}

void Modal_InstallPositionHooks() {
    // Starts from the hooks already installed and sets only its own, so the others stay in place.
    trading::StrategyHooks hooks = Trade_GetStrategyHooks();
    // Adapts the argument order: the hook gets model and direction first, Modal_CanOpen takes them
    // last.
    hooks.canOpen = [](std::int32_t modelId, std::int32_t direction, std::int32_t volume,
                       const BarRecord& bar,
                       double price) { return Modal_CanOpen(volume, bar, price, modelId, direction); };
    hooks.setModalPosition = Modal_SetModalPosition;
    hooks.endOrder = Modal_EndOrder;
    hooks.getModalPosition = [](std::int32_t modelId, trading::AutoTradeModel& out) {
        // Only the settings part of the record fits into `out`; fields the record adds itself are
        // left off.
        out = Modal_GetModalPosition(modelId);
        return true;
    };
    hooks.getPositionCounts = Modal_GetPositionCounts;
    hooks.getPositionPrices = Modal_GetPositionPrices;
    hooks.saveModalPosition = Modal_SaveModalPosition;
    Trade_SetStrategyHooks(hooks);
}
