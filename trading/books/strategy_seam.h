#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "records/bar_record.h"
#include "trading/orders/auto_trade_model.h"

namespace trading {

// What the trading core asks of the strategy engine, which sits above it. The engine installs
// its functions at start-up; until then every entry answers as an engine without models would.
struct StrategyHooks {
    // The current bar of the running history playback; false when none runs.
    std::function<bool(BarRecord& out)> playbackBar;
    // False refuses an opening order beyond the model's limits; an order let through is in
    // flight until its fills are booked or endOrder is told it ended.
    std::function<bool(std::int32_t modelId, std::int32_t direction, std::int32_t volume,
                       const BarRecord& bar, double price)>
        canOpen;
    // Lots of an order canOpen let through that will not fill (refused later, cancelled).
    std::function<void(std::int32_t modelId, std::int32_t direction, std::int32_t volume)> endOrder;
    // Applies a fill to the model's positions (model 0 changes nothing).
    std::function<void(std::int32_t modelId, std::int32_t direction, double price, std::int32_t volume,
                       const std::string& timeText)>
        setModalPosition;
    // The settings record of the model (its position book included); false for an unknown model.
    std::function<bool(std::int32_t modelId, AutoTradeModel& out)> getModalPosition;
    // Long, short and total positions of a model (-1: the playback model).
    std::function<void(std::int32_t modelId, std::int32_t& longVol, std::int32_t& shortVol,
                       std::int32_t& total)>
        getPositionCounts;
    std::function<void(std::int32_t modelId, double& longPrice, double& shortPrice)> getPositionPrices;
    // Copies of every loaded model's settings.
    std::function<void(std::vector<AutoTradeModel>& out)> getAllData;
    // Strategy name of a strategy id ("策略自动开仓" for -1).
    std::function<std::string(std::int32_t policyId)> policyName;
    // Strategy id of a model index.
    std::function<std::int32_t(std::int32_t modelIndex)> modalPolicyId;
    // Stores the model's position row.
    std::function<void(std::int32_t modelId)> saveModalPosition;
    // The model's kind in the table of running strategies (1: it places orders).
    std::function<std::int32_t(std::int32_t modelId)> modelKind;
    // Writes a run mode into the formulas of the playback view; false when no playback exists.
    std::function<bool(std::int32_t mode)> setPlaybackRunMode;
};

} // namespace trading

// The installed hooks (a copy is taken by every reader).
trading::StrategyHooks Trade_GetStrategyHooks();
// The hooks as set last, shared instead of copied: every order and fill asks for them.
std::shared_ptr<const trading::StrategyHooks> Trade_StrategyHooks();
void Trade_SetStrategyHooks(const trading::StrategyHooks& hooks);
// Tells the engine that an order of the model ends unfilled by `volume` lots (model 0 changes
// nothing).
void Trade_EndStrategyOrder(std::int32_t modelId, std::int32_t direction, std::int32_t volume);
