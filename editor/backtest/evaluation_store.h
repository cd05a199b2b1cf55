#pragma once

// The evaluation records and named configurations of a user's evaluationdb.db, over a
// connection its owner opened (the trade database's evaluation connection in the desk). Every
// statement binds its values. A closed connection gives the failure value at once and logs
// nothing; a failing statement is logged with the connection's error.

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "editor/backtest/evaluation_layout.h"
#include "editor/evaluation/run_modal.h"
#include "foundation/sqlite_db.h"
#include "trading/orders/auto_trade_model.h"

// What saving one evaluation with its trades and curve came to.
enum class EvaluationSaveOutcome { Saved, Exists, Failed };

class EvaluationStore {
public:
    // `priceStep` gives a contract's minimum price change (0 when unknown); the default asks
    // the instrument catalogue.
    explicit EvaluationStore(SQLite& db, std::function<double(const std::string& code)> priceStep = {});

    bool IsOpen() const { return db_.IsOpen(); }

    // The new HisDataList row's id; -1 when closed, when a record of the same strategy,
    // contract, cycle and start time exists, or when the insert fails.
    std::int32_t AddOneRecordToHisDataList(const EvaluationTexts& record);
    // Appends the rows matching the filters (GBK; "全部策略", "全部合约", "全部周期" and an
    // empty start time match every row), latest start time first. Text 29 stays empty.
    void ReadHisDataList(std::vector<EvaluationTexts>& list, const std::string& strategy,
                         const std::string& contract, const std::string& cycle, std::string startTime);
    // The trades of record `id` with the cumulative points and money at each (entry i of both
    // lists belongs to trade i), in one transaction: a failing row rolls every row back. False
    // when closed, when there is no trade, or on a failure.
    bool AddDataToHisTradeList(std::int32_t id, const std::vector<ModalTradeInfo>& trades,
                               const std::vector<double>& points, const std::vector<double>& money);
    // The equity points of record `id`, one transaction as above.
    bool AddDataToHisProfitAndLossCurve(std::int32_t id, const std::vector<EvaluationCurvePoint>& curve);
    // The record, its trades and its curve in one transaction, so a failure leaves no row of it.
    EvaluationSaveOutcome SaveEvaluation(const EvaluationTexts& record,
                                         const std::vector<ModalTradeInfo>& trades,
                                         const std::vector<double>& points, const std::vector<double>& money,
                                         const std::vector<EvaluationCurvePoint>& curve);

    // The new optionId of a configuration name (GBK, compared exactly); -1 when closed, when
    // the name exists or a statement fails.
    std::int32_t SaveOneRecordToEvaluationOptionName(const std::string& name);
    // One strategy's settings under `optionId`.
    bool SaveOneRecordToEvaluationOption(std::int32_t optionId, const trading::AutoTradeModel& settings);
    // Appends the settings of `optionId`; columns a row lacks leave their fields at the
    // defaults. True when the list is not empty afterwards; false when closed.
    bool ReadAllEvaluationOption(std::int32_t optionId, std::vector<trading::AutoTradeModel>& list);
    void ReadEvaluationOptionName(std::vector<EvaluationConfigName>& list);
    // The rows of `optionId`, or every row with `all`; true when the statement ran.
    bool DelAllEvaluationOption(std::int32_t optionId, bool all);
    bool DelAllEvaluationOptionName(std::int32_t optionId, bool all);

    // A configuration: its name, then every strategy's settings in list order (a failing row
    // does not stop the others). The optionId or -1 when the name could not be saved.
    std::int32_t SaveConfig(const std::string& name, const std::vector<trading::AutoTradeModel>& settings);
    // The name and its settings rows (every configuration with `all`) in one transaction.
    bool DeleteConfig(std::int32_t optionId, bool all);

private:
    bool RecordExists(const EvaluationTexts& record);
    bool InsertTrades(std::int32_t id, const std::vector<ModalTradeInfo>& trades,
                      const std::vector<double>& points, const std::vector<double>& money);
    bool InsertCurve(std::int32_t id, const std::vector<EvaluationCurvePoint>& curve);
    bool DeleteOptionRows(const char* table, std::int32_t optionId, bool all, const char* operation);
    void LogError(const char* operation);

    SQLite& db_;
    std::function<double(const std::string& code)> priceStep_;
};
