#pragma once

// The positions a model books from the fills of its orders, its strategy's logic position, and
// the opening limits the trading core asks about before it sends a strategy's opening order.
// Records are keyed by the model's policy id; -1 is the playback model. The records have a lock
// of their own, taken innermost (after the engine lock), so the order path never needs the
// model lock.

#include <cstdint>
#include <functional>
#include <string>

#include "records/bar_record.h"
#include "strategy/policy_info.h"
#include "trading/orders/auto_trade_model.h"

inline constexpr std::int32_t kPlaybackModelId = -1;

namespace strategy {

// A model's settings with the two members that exist only in memory.
struct ModelPositionRecord : trading::AutoTradeModel {
    std::int64_t lastOpenTime = 0;
    std::int32_t policyId = 0;
};

} // namespace strategy

// Sets the record of a model in the table (its settings and the view its strategy runs in);
// the positions the record holds are replaced by those of `settings`.
void Modal_PutPositionRecord(std::int32_t policyId, const trading::AutoTradeModel& settings, ViewKey view);
// The model left the table: its record stays for fills still on their way, without a strategy.
void Modal_DetachPositionRecord(std::int32_t policyId);
// Replaces the positions and settings of a record, keeping its strategy view.
void Modal_SetPositionRecord(std::int32_t policyId, const strategy::ModelPositionRecord& record);
// Copies the model and logic positions, their average prices and the total.
void Modal_CopyPositions(const trading::AutoTradeModel& from, trading::AutoTradeModel& to);
// Drops the records of the models, keeping the playback model record.
void Modal_ClearModelRecords();
// Drops every record (tests).
void Modal_ClearPositionRecords();
// Reads the strategy's logic position into the record of the id.
void Modal_ReadLogicPosition(std::int32_t policyId);
// Stores the record's positions in its row of the trade database.
void Modal_StorePositionRow(std::int32_t policyId);

// Where the playback strategy's logic position is read from; unset: it is left as it is.
using PlaybackLogicReader = std::function<bool(std::int32_t& longCount, double& longPrice,
                                               std::int32_t& shortCount, double& shortPrice)>;
void Modal_SetPlaybackLogicReader(PlaybackLogicReader reader);

double Modal_CalAvgPrice(std::int32_t volume, std::int32_t added, double avgPrice, double price);
// True lets the order through; an order let through is in flight until its fills are booked
// (Modal_SetModalPosition) or it ends (Modal_EndOrder): an opening counts against the limits as
// held, a close as gone.
bool Modal_CanOpen(std::int32_t volume, const BarRecord& bar, double price, std::int32_t policyId,
                   std::int32_t direction);
// Lots of an order let through that will never fill: refused on the way or cancelled.
void Modal_EndOrder(std::int32_t policyId, std::int32_t direction, std::int32_t volume);
// No order of the model is on its way any more (a new run whose books start empty).
void Modal_EndAllOrders(std::int32_t policyId);
void Modal_SetModalPosition(std::int32_t policyId, std::int32_t direction, double price, std::int32_t volume,
                            const std::string& timeText);
void Modal_SaveModalPosition(std::int32_t policyId);
void Modal_GetPositionCounts(std::int32_t policyId, std::int32_t& longVol, std::int32_t& shortVol,
                             std::int32_t& total);
void Modal_GetPositionPrices(std::int32_t policyId, double& longPrice, double& shortPrice);
// A copy of the record of the id, created empty when missing.
strategy::ModelPositionRecord Modal_GetModalPosition(std::int32_t policyId);

// Fills the position entries of the trading core's strategy hooks, keeping the others.
void Modal_InstallPositionHooks();
