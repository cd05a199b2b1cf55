#pragma once

// The desk's calls on the evaluation record store, over the evaluation connection of the
// process-wide trade database (open once the trade database started for a user whose
// evaluationdb.db exists; closed, every call gives its failure value).

#include <cstdint>
#include <string>
#include <vector>

#include "editor/backtest/evaluation_store.h"

EvaluationStore& Trade_EvaluationStore();

std::int32_t Trade_SaveEvaluationRecord(const EvaluationTexts& record);
bool Trade_SaveEvaluationTrades(std::int32_t id, const std::vector<ModalTradeInfo>& trades,
                                std::vector<double> points, std::vector<double> money);
bool Trade_SaveEvaluationCurve(std::int32_t id, const std::vector<EvaluationCurvePoint>& curve);
// A record with its trades and curve, in one transaction.
EvaluationSaveOutcome Trade_SaveEvaluation(const EvaluationTexts& record,
                                           const std::vector<ModalTradeInfo>& trades,
                                           const std::vector<double>& points,
                                           const std::vector<double>& money,
                                           const std::vector<EvaluationCurvePoint>& curve);

// A configuration of the strategy list's settings under a new name; its optionId or -1.
std::int32_t Trade_SaveEvaluationConfig(const std::string& name,
                                        const std::vector<trading::AutoTradeModel>& settings);
// Nothing for optionId -1.
void Trade_ReadEvaluationConfig(std::int32_t optionId, std::vector<trading::AutoTradeModel>& list);
void Trade_ReadEvaluationConfigNames(std::vector<EvaluationConfigName>& list);
// The name and its settings (every configuration with `all`), together.
bool Trade_DeleteEvaluationConfig(std::int32_t optionId, bool all);
