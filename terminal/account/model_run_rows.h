#pragma once

#include <QString>
#include <functional>
#include <vector>

#include "records/position_class.h"
#include "trading/tradedb/trade_db.h"

// The profit of a model's fills: the curve {cumulative money, time of the close} and, per fill
// (oldest first), the cumulative point and money result up to it.
struct ModelRunProfit {
    std::vector<records::CurvePoint> curve;
    std::vector<double> rowPoints;
    std::vector<double> rowMoney;
};

// `newestFirst` as the model's trade list gives it.
ModelRunProfit ModelRun_Profit(const std::vector<TradeRecord>& newestFirst);

// The fee of a fill: opening fee for openings, closing fee for closes.
using ModelRunFeeFn = std::function<double(const TradeRecord& record)>;
double ModelRun_CatalogueFee(const TradeRecord& record);

// The 13 texts of each row, newest on top with the highest number: number, contract, name,
// buy/sell, open/close, price, lots, fee, cumulative points, cumulative money, trade time, order
// reference, trade number. Without per-row results (`profit` empty) the results read "0".
std::vector<std::vector<QString>> ModelRun_Rows(const std::vector<TradeRecord>& newestFirst,
                                                const ModelRunProfit& profit, const ModelRunFeeFn& fee,
                                                int decimals);
