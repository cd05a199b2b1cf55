/*
 * Turns a model's fills, which arrive newest first, into running profit figures and the texts of
 * the grid. Matching works on an oldest-first copy, so the per-row totals are indexed oldest first
 * as well. The row builder walks the fills in that same order and turns the finished rows round at
 * the end.
 */
#include "terminal/account/model_run_rows.h"

#include <algorithm>

#include "foundation/text_helpers.h"
#include "refdata/instrument_info.h"
#include "terminal/account/trade_matching.h"
#include "ui/text.h"

ModelRunProfit ModelRun_Profit(const std::vector<TradeRecord>& newestFirst) {
    ModelRunProfit p;
    const std::vector<TradeRecord> oldestFirst(newestFirst.rbegin(), newestFirst.rend());
    const std::vector<ClosingResult> closes = TradeMatch_ClosingResults(oldestFirst);
    double points = 0, money = 0;
    std::size_t next = 0;
    for (std::size_t i = 0; i < oldestFirst.size(); ++i) {
        // The closing results are used up in step with the fills, so they must come in ascending
        // record order. A fill without a result repeats the totals so far: an opening at 100
        // closed at 108 with trade unit 10 gives rowMoney 0, 80 and one curve point of 80.
        if (next < closes.size() && closes[next].record == i) {
            points += closes[next].points;
            money += closes[next].money;
            p.curve.push_back({money, oldestFirst[i].tradeTime});
            ++next;
        }
        p.rowPoints.push_back(points);
        p.rowMoney.push_back(money);
    }
    return p;
}

double ModelRun_CatalogueFee(const TradeRecord& r) {
    if (TradeMatch_IsOpening(r.direction))
        return CFuturesInstrumentInfo::CalOpenFee(r.strCode, r.vol, r.price);
    if (TradeMatch_IsClosing(r.direction))
        return CFuturesInstrumentInfo::CalCloseFee(r.strCode, r.vol, r.price);
    return 0;
}

std::vector<std::vector<QString>> ModelRun_Rows(const std::vector<TradeRecord>& newestFirst,
                                                const ModelRunProfit& profit, const ModelRunFeeFn& fee,
                                                int decimals) {
    std::vector<std::vector<QString>> rows;
    const auto number = [decimals](double value) {
        return QString::fromStdString(Fun_DoubleToString(decimals, value));
    };
    const std::size_t n = newestFirst.size();
    for (std::size_t i = 0; i < n; ++i) {
        const TradeRecord& r = newestFirst[n - 1 - i];
        // The profit may be empty or cover fewer fills than are listed now; rows past its end read
        // "0" instead of indexing outside the vectors.
        const bool known = i < profit.rowPoints.size() && i < profit.rowMoney.size();
        rows.push_back({QString::number(i + 1), ui::Text_FromGbk(r.strCode), ui::Text_FromGbk(r.strCodeName),
                        ui::Text_FromGbk(r.strBuySell), ui::Text_FromGbk(r.strKaiPing),
                        ui::Text_FromGbk(r.strPrice), ui::Text_FromGbk(r.strVol), number(fee(r)),
                        known ? number(profit.rowPoints[i]) : QStringLiteral("0"),
                        known ? number(profit.rowMoney[i]) : QStringLiteral("0"),
                        ui::Text_FromGbk(r.strTradeTime), ui::Text_FromGbk(r.strReportNo),
                        ui::Text_FromGbk(r.strTradeNo)});
    }
    std::reverse(rows.begin(), rows.end());
    return rows;
}
