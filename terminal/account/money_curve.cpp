/*
 * Fetches the money curve from the trading core's books, per closed trade or per day, by kind.
 */
#include "terminal/account/money_curve.h"

#include "trading/books/trading_core.h"

std::vector<records::CurvePoint> MoneyCurve_Points(int kind) {
    const TradeListManager& books = Trade_Core().books;
    if (kind == 0) return books.GetOneTradeProfitLoss();
    std::vector<records::CurvePoint> days;
    books.GetDayMoneyCurve(days);
    return days;
}
