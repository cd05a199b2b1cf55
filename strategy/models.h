#pragma once

// The table of strategy models: each model one runner on one contract and period under its own
// automatic-trading settings, addressed by its index in the table. One model lock serialises
// these operations; it is taken before the engine lock, never from inside the engine.

#include <cstdint>
#include <string>
#include <vector>

#include "records/tick_record.h"
#include "strategy/policy_manager.h"
#include "trading/orders/auto_trade_model.h"

// Index of the new model; -1 missing plug-in, -2 engine version, or another loader failure.
std::int32_t Modal_CreatModal(const trading::AutoTradeModel& settings);
void Modal_StartModal(std::size_t index);
void Modal_DelModal(std::size_t index);
void Modal_Release();
std::int32_t Modal_GetModalPolicyId(std::size_t index);
void Modal_ChangeModal(std::size_t index, std::int32_t mode);
// A copy of the model's display data: strategy name, both descriptions, contract and period;
// an empty record out of range.
ModelFormulaInfo Modal_GetPolicyIndicatorInfo(std::size_t index);
void Modal_PushData(const TickRecord& tick);
// Both logic positions -1 leave the strategy's logic position as it is.
void Modal_ModifyModalVar(std::size_t index, std::int32_t modalLong, std::int32_t modalShort,
                          std::int32_t logicLong, std::int32_t logicShort, double modalLongPrice,
                          double modalShortPrice, double logicLongPrice, double logicShortPrice);
void Modal_SetLogicPosition(std::size_t index, const trading::AutoTradeModel& logic);
void Modal_ModifyAutoTradeParam(std::size_t index, const trading::AutoTradeModel& settings);
void Modal_GetAllData(std::vector<trading::AutoTradeModel>& out);
void Modal_SetPlaybackModal(const trading::AutoTradeModel& settings, const std::string& code,
                            std::int32_t period);
std::size_t Modal_GetModalCount();
// The view of the model's strategy; 0 out of range.
ViewKey Modal_GetModalView(std::size_t index);
// "策略自动开仓" for -1, else the running-strategy name (empty when never named).
std::string UI_GetPolicyName(std::int32_t policyId);

// Fills every entry of the trading core's strategy hooks that the models answer (positions too).
void Modal_InstallHooks();
