/*
 * Offers evaluation records and configurations as free functions, so callers need not hold a
 * store. The functions forward their arguments to the single EvaluationStore that
 * Trade_EvaluationStore returns and pass its results back unchanged.
 */
#include "evaluation/store/evaluation_facade.h"

#include "trading/books/trading_core.h"

EvaluationStore& Trade_EvaluationStore() {
    // Built on the first call, so Trade_Core() is reached then and not at program start; the same
    // object serves every later call.
    static EvaluationStore store(Trade_Core().db.EvaluationDb());
    return store;
}

std::int32_t Trade_SaveEvaluationRecord(const EvaluationTexts& record) {
    return Trade_EvaluationStore().AddOneRecordToHisDataList(record);
}

bool Trade_SaveEvaluationTrades(std::int32_t id, const std::vector<ModalTradeInfo>& trades,
                                std::vector<double> points, std::vector<double> money) {
    // points and money are this function's own copies, so the caller's vectors stay as they were
    // whatever the store does with them.
    return Trade_EvaluationStore().AddDataToHisTradeList(id, trades, points, money);
}

bool Trade_SaveEvaluationCurve(std::int32_t id, const std::vector<EvaluationCurvePoint>& curve) {
    return Trade_EvaluationStore().AddDataToHisProfitAndLossCurve(id, curve);
}

EvaluationSaveOutcome Trade_SaveEvaluation(const EvaluationTexts& record,
                                           const std::vector<ModalTradeInfo>& trades,
                                           const std::vector<double>& points,
                                           const std::vector<double>& money,
                                           const std::vector<EvaluationCurvePoint>& curve) {
    return Trade_EvaluationStore().SaveEvaluation(record, trades, points, money, curve);
}

std::int32_t Trade_SaveEvaluationConfig(const std::string& name,
                                        const std::vector<trading::AutoTradeModel>& settings) {
    return Trade_EvaluationStore().SaveConfig(name, settings);
}

void Trade_ReadEvaluationConfig(std::int32_t optionId, std::vector<trading::AutoTradeModel>& list) {
    // -1 is also what a failed save returns and what the load dialog reports before a choice; such
    // an id leaves the list untouched.
    if (optionId == -1) return;
    Trade_EvaluationStore().ReadAllEvaluationOption(optionId, list);
}

void Trade_ReadEvaluationConfigNames(std::vector<EvaluationConfigName>& list) {
    Trade_EvaluationStore().ReadEvaluationOptionName(list);
}

bool Trade_DeleteEvaluationConfig(std::int32_t optionId, bool all) {
    return Trade_EvaluationStore().DeleteConfig(optionId, all);
}
