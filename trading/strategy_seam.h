#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "records/bar_record.h"
#include "trading/auto_trade_model.h"

// What the trading core asks of the strategy engine, which sits above it. The engine installs
// its functions at start-up; until then every entry answers as an engine without models would.
struct StrategyHooks {
    // The current bar of the running history playback; false when none runs.
    bool (*playbackBar)(BarRecord& out) = nullptr;
    // False refuses an opening order beyond the model's limits.
    bool (*canOpen)(std::int32_t modelId, std::int32_t direction, std::int32_t volume, const BarRecord& bar,
                    double price) = nullptr;
    // Applies a fill to the model's positions (model 0 changes nothing).
    void (*setModalPosition)(std::int32_t modelId, std::int32_t direction, double price, std::int32_t volume,
                             const std::string& timeText) = nullptr;
    // The settings record of the model (its position book included); false for an unknown model.
    bool (*getModalPosition)(std::int32_t modelId, AutoTradeModel& out) = nullptr;
    // Long, short and total positions of a model (-1: the playback model).
    void (*getPositionCounts)(std::int32_t modelId, std::int32_t& longVol, std::int32_t& shortVol,
                              std::int32_t& total) = nullptr;
    void (*getPositionPrices)(std::int32_t modelId, double& longPrice, double& shortPrice) = nullptr;
    // Copies of every loaded model's settings.
    void (*getAllData)(std::vector<AutoTradeModel>& out) = nullptr;
    // Strategy name of a strategy id ("策略自动开仓" for -1).
    std::string (*policyName)(std::int32_t policyId) = nullptr;
    // Strategy id of a model index.
    std::int32_t (*modalPolicyId)(std::int32_t modelIndex) = nullptr;
    // Stores the model's position row.
    void (*saveModalPosition)(std::int32_t modelId) = nullptr;
    // The model's kind in the table of running strategies (1: it places orders).
    std::int32_t (*modelKind)(std::int32_t modelId) = nullptr;
    // Writes a run mode into the formulas of the playback view; false when no playback exists.
    bool (*setPlaybackRunMode)(std::int32_t mode) = nullptr;
};

// The installed hooks (a copy is taken by every reader).
StrategyHooks Trade_GetStrategyHooks();
void Trade_SetStrategyHooks(const StrategyHooks& hooks);
