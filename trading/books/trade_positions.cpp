// The accounting half of TradeListManager: positions, commissions, margins, profit, curves.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "foundation/log_writer.h"
#include "foundation/time_helpers.h"
#include "trading/books/trade_list_book.h"
#include "trading/books/trade_list_manager.h"
#include "trading/tradedb/trade_db.h"

using namespace trade_book;

namespace {

// A ratio of about 1 or more is read as a fee per hand, a smaller one as a share of turnover. So 3
// means 3 per hand and 0.0001 means a ten-thousandth of the turnover. The tolerance keeps a 1 that
// rounding left slightly below 1 on the per-hand side.
bool PerHand(double ratio) {
    return ratio - 1 > -kEps;
}

} // namespace

// Margin is contract value times a ratio: 2 hands at 4000 with a point value of 10 are worth
// 80000, and a ratio of 0.1 takes 8000. Both output pointers may be null.
double TradeListManager::CalMargin(std::int32_t env, const std::string& code, std::int32_t volume,
                                   double* zepMargin, double* value, double price) const {
    InstrumentRecord inst;
    Instrument(code, inst);
    const double v = price * volume * Trade_PointValue(inst);
    if (value) *value = v;
    if (zepMargin) *zepMargin = inst.serviceMarginRatio * v;
    // Only the real account looks for a broker rate, and only that map needs the lock. The lock is
    // re-entrant, so callers that already hold it can come through here. An entry with an empty
    // InstrumentID counts as no rate and the catalogue ratio applies.
    if (env == ENV_REAL) {
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        auto it = m_marginRates.find(code);
        if (it != m_marginRates.end() && !it->second.InstrumentID.empty())
            return it->second.LongMarginRatioByMoney * v;
    }
    return inst.marginRatio * v;
}

// Takes no lock and returns a pointer into m_commissionRates, so the caller must hold m_lock for
// as long as it uses the result. The lookup goes by product code, not by contract code.
const CommissionRate* TradeListManager::BrokerCommissionRate(std::int32_t env,
                                                             const std::string& code) const {
    if (env != ENV_REAL) return nullptr;
    auto it = m_commissionRates.find(m_instruments->GetProductCode(code));
    return it != m_commissionRates.end() && !it->second.InstrumentID.empty() ? &it->second : nullptr;
}

// The broker's rate wins when there is one, otherwise the catalogue fee applies. With fee_k
// 0.0001, no tax and a turnover of 80000 the commission is 8.
double TradeListManager::CalOpenCommision(std::int32_t env, const std::string& code, std::int32_t volume,
                                          double& zepCommision, double turnover) const {
    double commission = 0, rate = 0;
    bool perHand = false;
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    const CommissionRate* broker = BrokerCommissionRate(env, code);
    // Read even when a broker rate exists, because the zep factor below comes from the catalogue
    // in both cases.
    FeeRecord fee;
    m_instruments->GetFeeRecord(code, fee);
    if (broker) {
        perHand = PerHand(broker->OpenRatioByVolume);
        rate = perHand ? broker->OpenRatioByVolume : broker->OpenRatioByMoney;
        commission = perHand ? volume * rate : rate * turnover;
    } else {
        // In the catalogue case the tax is a share of turnover whichever way fee_k is counted: 2
        // hands at fee_k 3 with tax 0.00005 on 80000 give 6 + 4 = 10.
        perHand = fee.fee_k >= 1;
        commission =
            perHand ? volume * fee.fee_k + fee.tax * turnover : fee.tax * turnover + fee.fee_k * turnover;
        rate = fee.fee_k;
    }
    // The zep part is a fraction of the fee without the tax, since `rate` holds fee_k alone. A fee
    // of 8 with zep_k 0.5 gives 4.
    zepCommision = perHand ? fee.zep_k * rate * volume : rate * turnover * fee.zep_k;
    return commission;
}

// The closing counterpart of CalOpenCommision. `closeToday` picks between two broker rates and has
// no effect when the catalogue fee is used.
double TradeListManager::CalCloseCommision(std::int32_t env, const std::string& code, std::int32_t volume,
                                           bool closeToday, double& zepCommision, double turnover) const {
    double commission = 0, rate = 0;
    bool perHand = false;
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    const CommissionRate* broker = BrokerCommissionRate(env, code);
    // A missing broker rate is only logged; the calculation goes on with the catalogue fee, so a
    // close is still booked.
    if (env == ENV_REAL && !broker)
        File_Log("TradeListManager::CalCloseCommision",
                 "错误:没查询到此合约相关的手续费信息,只能使用系统的手续费计算.");
    FeeRecord fee;
    m_instruments->GetFeeRecord(code, fee);
    if (broker) {
        perHand = PerHand(broker->CloseRatioByVolume);
        if (perHand)
            rate = closeToday ? broker->CloseTodayRatioByVolume : broker->CloseRatioByVolume;
        else
            rate = closeToday ? broker->CloseTodayRatioByMoney : broker->CloseRatioByMoney;
        commission = perHand ? volume * rate : rate * turnover;
    } else {
        rate = fee.fee_pa;
        perHand = fee.fee_k >= 1;
        commission = perHand ? volume * fee.fee_pa : fee.fee_pa * turnover;
    }
    zepCommision = perHand ? fee.zep_pa * rate * volume : rate * turnover * fee.zep_pa;
    return commission;
}

// Both sides are created together on the first fill of a contract, so callers can index either
// side without a check. For a contract already present nothing is rewritten, and `inst` is
// ignored.
std::array<PositionClass, 2>& TradeListManager::MakePositions(EnvBook& book, const TradeListClass& t,
                                                              const InstrumentRecord& inst) {
    auto [it, made] = book.positions.try_emplace(t.strCode);
    if (made) {
        for (int side : {kLong, kShort}) {
            PositionClass& r = it->second[side];
            r.strCode = t.strCode;
            r.instrument = inst;
            r.strCodeChName = t.m_tradeVar.strCodeChName;
            r.direction = side == kLong ? DIR_OPEN_LONG : DIR_OPEN_SHORT;
        }
    }
    return it->second;
}

// The list holds indexes into book.fills for one contract and side. Today's open fills run from
// todayStart to the end of the list, earlier ones from yesterdayStart up to but not including
// yesterdayEnd. Two earlier fills followed by one of today give 0, 2 and todayStart 2. Earlier
// fills must be appended before today's, or they would fall inside today's range.
void TradeListManager::AppendOpenIndex(EnvBook& book, PositionClass& record, const TradeListClass& t,
                                       std::int32_t fillIndex) {
    auto& list = book.openIndex[OpenIndexKey(t.strCode, record.direction)];
    list.push_back(fillIndex);
    const auto n = static_cast<std::int32_t>(list.size());
    if (t.isToday) {
        // Set only for the first fill. When a close uses up today's range, HandlePostionToInfo
        // moves the start to the list's end, which is just where the next fill lands, so no reset
        // is needed.
        if (record.todayStart == -1) record.todayStart = n - 1;
    } else {
        if (record.yesterdayStart == -1) record.yesterdayStart = n - 1;
        record.yesterdayEnd = n;
    }
}

// Adds an opening fill to a side and reweights both averages. Holding 2 hands at 100 and adding 1
// at 130 gives (200 + 130) / 3 = 110. The position average follows transactionPrice and the open
// average follows openPrice.
void TradeListManager::CalAveragePrice(std::int32_t env, PositionClass& r, const TradeListClass& f) {
    const std::int32_t q = f.TradedVolume;
    // Both weighted sums need the volume from before this fill, so they must be taken before
    // `r.vol` grows.
    const double a = r.vol * r.positionAveragePrice + q * f.transactionPrice;
    const double b = r.vol * r.openAveragePrice + f.openPrice * q;
    r.value = Trade_PointValue(r.instrument) * a;
    double z = 0;
    // Only the new hands' margin is added, at their own price; margin already held is not
    // revalued. The zep part is capped so that it never exceeds the whole margin.
    r.margin += CalMargin(env, r.strCode, q, &z, nullptr, f.transactionPrice);
    r.zepMargin = std::min(r.zepMargin + z, r.margin);
    File_Log("TradeListManager::CalAveragePrice", "计算均价前 pc.vol=%d pc.canUseVol=%d tlc.TradedVolume=%d",
             r.vol, r.canUseVol, q);
    r.vol += q;
    r.canUseVol += q;
    r.positionAveragePrice = r.vol ? a / r.vol : 0;
    r.openAveragePrice = r.vol ? b / r.vol : 0;
    File_Log("TradeListManager::CalAveragePrice",
             "计算均价后 pc.vol=%d pc.canUseVol=%d pc.positionAveragePrice=%.2f", r.vol, r.canUseVol,
             r.positionAveragePrice);
}

// Closes hands in list order and totals what stays open. With fills of 3, 2 and 4 hands and 4 to
// close, the first is emptied, the second keeps 1 and the third is untouched: newStart points at
// the second and leftVol is 5. Fills are reduced in place, so TradedVolume in book.fills means
// hands still open. Takes no lock, so the caller must hold it.
TradeListManager::PassResult TradeListManager::HandlePostionToInfo(std::int32_t env, PositionClass& r,
                                                                   bool today, double fillPrice,
                                                                   std::int32_t& volume,
                                                                   std::int32_t closeDirection) {
    PassResult out;
    EnvBook& book = Book(env);
    std::int32_t first, end;
    auto& list = book.openIndex[OpenIndexKey(r.strCode, r.direction)];
    if (today) {
        first = r.todayStart;
        end = static_cast<std::int32_t>(list.size());
        // No fill was ever indexed for this range, so `volume` stays as it is for the other pass,
        // the totals are zero and the start is handed back unchanged.
        if (first == -1) return out.newStart = first, out;
    } else {
        first = r.yesterdayStart;
        end = r.yesterdayEnd;
        if (first == -1 || first >= end) return out.newStart = first, out;
    }
    const double point = Trade_PointValue(r.instrument);
    const double d = fillPrice;
    std::int32_t remaining = volume;
    // Stands for "nothing left open" until the loop meets the first fill that still has hands.
    out.newStart = end;
    // The loop does not stop once everything is closed: the later fills must still be added to the
    // leftovers, from which the caller rebuilds the averages.
    for (std::int32_t k = first; k < end; ++k) {
        TradeListClass& e = book.fills[list[k]];
        const std::int32_t h = e.TradedVolume;
        if (remaining > 0) {
            const std::int32_t closed = std::min(h, remaining);
            e.TradedVolume = h - closed;
            remaining -= closed;
            if (e.TradedVolume > 0) {
                out.leftVol += e.TradedVolume;
                out.leftValue += e.TradedVolume * e.transactionPrice;
                out.leftOpenValue += e.TradedVolume * e.openPrice;
            }
            if (closed > 0) {
                const double w = closed * point;
                // Closing a long gains when the close price is higher, closing a short when it is
                // lower. Two long hands taken at 100 and closed at 105 with a point value of 10
                // give 5 * 20 = 100.
                const double part = closeDirection == DIR_CLOSE_LONG ? (d - e.transactionPrice) * w
                                                                     : (e.transactionPrice - d) * w;
                out.profit += part;
                double z = 0;
                // The closed hands carry their whole round trip: the opening fee at the opening
                // price plus the closing fee at the close price. Whether the today rate applies is
                // decided by the day of each opening fill, not by the order's flag.
                const double partCommission =
                    CalOpenCommision(env, r.strCode, closed, z, e.transactionPrice * w) +
                    CalCloseCommision(env, r.strCode, closed, e.isToday != 0, z, w * d);
                out.commision += partCommission;
                AddTradeContractData(env, r.strCode, closed, closeDirection, e.transactionPrice, part,
                                     partCommission);
            }
        } else {
            out.leftVol += h;
            out.leftValue += h * e.transactionPrice;
            out.leftOpenValue += h * e.openPrice;
        }
        // Later closes start here, so emptied fills at the front are not walked again.
        if (e.TradedVolume > 0 && out.newStart == end) out.newStart = k;
    }
    // Hands this range could not cover go back to the caller, which passes them to the other
    // range.
    volume = remaining;
    File_Log("TradeListManager::HandlePostionToInfo",
             "计算持仓均价值 3 leftPositonValue=%.2f  leftPositionOpenValue=%.2f leftPositionVol=%d",
             out.leftValue, out.leftOpenValue, out.leftVol);
    return out;
}

// Books a fill into a position that keeps long and short hands separately. Only an unknown
// environment returns false; a close without a position is logged and still returns true. Takes no
// lock itself, so the caller must hold m_lock.
bool TradeListManager::AddPositionToMap(std::int32_t env, const TradeListClass& t, std::int32_t fillIndex) {
    if (!Trade_IsListEnv(env)) return false;
    EnvBook& book = Book(env);
    InstrumentRecord inst;
    Instrument(t.strCode, inst);
    const std::int32_t dir = t.m_tradeVar.tradeDirection;
    if (Trade_IsOpen(dir)) {
        auto& records = MakePositions(book, t, inst);
        // Direction 0 only creates the contract's row, so a contract that was opened but never
        // closed is listed too.
        if (book.contractData.find(t.strCode) == book.contractData.end())
            AddTradeContractData(env, t.strCode, 0, 0, 0, 0, 0);
        PositionClass& r = records[dir == DIR_OPEN_LONG ? kLong : kShort];
        AppendOpenIndex(book, r, t, fillIndex);
        CalAveragePrice(env, r, t);
        return true;
    }
    if (!Trade_IsClose(dir)) return true;
    auto found = book.positions.find(t.strCode);
    if (found == book.positions.end()) {
        File_Log("TradeListManager::AddPositionToMap", "平仓没有持仓 合约=%s 平仓量=%d", t.strCode.c_str(),
                 t.TradedVolume);
        return true;
    }
    PositionClass& r = found->second[SideOfClose(dir)];
    File_Log("TradeListManager::AddPositionToMap",
             "============计算浮盈开始 委托时间=%s 成交时间=%s 平仓量=%d", t.strEntrustTime.c_str(),
             t.strTradeTime.c_str(), t.TradedVolume);
    std::int32_t closing = t.TradedVolume;
    if (closing > r.vol) {
        // More than is held: book what the position covers and report the rest.
        File_Log("TradeListManager::AddPositionToMap", "平仓量大于持仓量 合约=%s 平仓量=%d 持仓量=%d",
                 t.strCode.c_str(), closing, r.vol);
        closing = r.vol;
    }
    // The held volume drops before the passes run; they work from the fills and do not read it.
    r.vol -= closing;
    // The close froze its hands when it was placed; one placed elsewhere did not.
    r.canUseVol = std::min(r.canUseVol, r.vol);
    // The hands still to close, taken from the open fills pass by pass.
    std::int32_t left = closing;
    PassResult first, second;
    // Both passes run even when the first covers the close, because the second then totals what
    // stays open in its range. With 2 earlier hands and 3 of today, an ordinary close of 4 takes
    // both earlier ones and 2 of today's, leaving 1.
    if (t.isCloseToday) {
        first = HandlePostionToInfo(env, r, true, t.transactionPrice, left, dir);
        if (r.todayStart != -1) r.todayStart = first.newStart;
        second = HandlePostionToInfo(env, r, false, t.transactionPrice, left, dir);
        if (r.yesterdayStart != -1) r.yesterdayStart = second.newStart;
    } else {
        first = HandlePostionToInfo(env, r, false, t.transactionPrice, left, dir);
        if (r.yesterdayStart != -1) r.yesterdayStart = first.newStart;
        second = HandlePostionToInfo(env, r, true, t.transactionPrice, left, dir);
        if (r.todayStart != -1 && second.newStart > r.todayStart) r.todayStart = second.newStart;
    }
    const double profit = first.profit + second.profit;
    const std::int32_t leftVol = first.leftVol + second.leftVol;
    const double leftValue = first.leftValue + second.leftValue;
    const double leftOpen = first.leftOpenValue + second.leftOpenValue;
    const double commission = first.commision + second.commision;
    // The averages are rebuilt from the fills that remain, since a close removes particular fills
    // and so shifts the average. With 1 hand at 100 and 1 at 110 the average is 105; after closing
    // the first it is 110.
    r.positionAveragePrice = leftVol ? leftValue / leftVol : 0;
    r.openAveragePrice = leftVol ? leftOpen / leftVol : 0;
    File_Log("TradeListManager::AddPositionToMap",
             "计算持仓均价值 4 dTotal=%.2f  dOpenTotal=%.2f dTotalVol=%d openAveragePrice=%.2f "
             "positionAveragePrice=%.2f",
             leftValue, leftOpen, leftVol, r.openAveragePrice, r.positionAveragePrice);
    r.value = leftVol ? Trade_PointValue(inst) * leftValue : 0;
    double z = 0;
    // Margin is recomputed for all remaining hands at their new average, instead of subtracting a
    // share for the closed ones.
    r.margin = leftVol ? CalMargin(env, t.strCode, leftVol, &z, nullptr, r.positionAveragePrice) : 0;
    r.zepMargin = std::min(leftVol ? z : 0.0, r.margin);
    BookClosedProfit(env, profit, commission, t.strTradeTime, true);
    return true;
}

// Books a fill on a netted position: a buy first reduces the short side and only the rest opens
// long, and a sell does the reverse. With 5 short hands, buying 7 closes 5 and opens 2 long. The
// order's open or close flag matters only for telling a buy from a sell. The caller must hold
// m_lock.
bool TradeListManager::AddPositionToMap_Sp(std::int32_t env, TradeListClass& t,
                                           std::int32_t fillIndex) {
    if (!Trade_IsListEnv(env)) return false;
    EnvBook& book = Book(env);
    InstrumentRecord inst;
    Instrument(t.strCode, inst);
    auto& records = MakePositions(book, t, inst);
    const bool buy =
        t.m_tradeVar.tradeDirection == DIR_OPEN_LONG || t.m_tradeVar.tradeDirection == DIR_CLOSE_SHORT;
    PositionClass& own = records[buy ? kLong : kShort];
    PositionClass& opposite = records[buy ? kShort : kLong];
    const double point = Trade_PointValue(inst);
    const std::int32_t closed = std::min(opposite.vol, t.TradedVolume);
    AddTradeContractData(env, t.strCode, 0, 0, 0, 0, 0);
    if (closed > 0) {
        // Profit is taken against the opposite side's average, not fill by fill as in
        // HandlePostionToInfo, so it must be read before that side is reduced. Closing 3 short
        // hands averaging 100 at 90 gives 30 times the point value.
        const double openPrice = opposite.positionAveragePrice;
        const double profit =
            closed * point * (buy ? openPrice - t.transactionPrice : t.transactionPrice - openPrice);
        // The closed lots' round trip: their opening fee and this fill's share of its own.
        double z = 0;
        // The fill's own fee is split by hands: if 5 of 7 hands offset, 5/7 of it belongs to the
        // close.
        const double commission = CalOpenCommision(env, t.strCode, closed, z, closed * point * openPrice) +
                                  t.commision * closed / t.TradedVolume;
        AddTradeContractData(env, t.strCode, closed, Trade_OffsetCloseOf(t.m_tradeVar.tradeDirection), openPrice,
                             profit, commission);
        t.nettedClose = closed;
        // Lots opened on an earlier day are taken first; none left, the close is of today's.
        t.isCloseToday = opposite.yesterdayStart == -1 || opposite.yesterdayStart >= opposite.yesterdayEnd;
        // The last argument leaves the per-day money figure alone here; the trade curve and the
        // total still move.
        BookClosedProfit(env, profit, commission, t.strTradeTime, false);
    }
    AppendOpenIndex(book, own, t, fillIndex);
    // Netting. The part left open keeps the price of the fills that opened it: the closed
    // part's profit is already booked, so it must not reappear in the floating profit.
    const std::int32_t left = t.TradedVolume - closed;
    opposite.vol -= closed;
    opposite.canUseVol = std::min(opposite.canUseVol, opposite.vol);
    if (opposite.vol == 0) opposite.positionAveragePrice = opposite.openAveragePrice = 0;
    // Hands are left over only when the opposite side has been emptied, so a contract held on one
    // side before the fill is held on at most one side after it.
    if (left > 0) {
        const double a = own.vol * own.positionAveragePrice + left * t.transactionPrice;
        own.vol += left;
        own.canUseVol += left;
        own.positionAveragePrice = own.openAveragePrice = a / own.vol;
    }
    // Both sides may have changed, so both get their margin again. CalMargin also writes the value
    // of a side that still holds hands, at its average price.
    for (PositionClass* r : {&own, &opposite}) {
        double z = 0;
        r->margin = r->vol ? CalMargin(env, t.strCode, r->vol, &z, &r->value, r->positionAveragePrice) : 0;
        r->zepMargin = r->vol ? std::min(z, r->margin) : 0;
    }
    return true;
}

// Keeps one running row per contract of what has been closed. Direction 0 creates or renames the
// row without adding figures; DIR_CLOSE_LONG adds to the long columns and any other value to the
// short ones.
void TradeListManager::AddTradeContractData(std::int32_t env, const std::string& code, std::int32_t volume,
                                            std::int32_t direction, double openPrice, double profit,
                                            double commision) {
    EnvBook& book = Book(env);
    InstrumentRecord inst;
    Instrument(code, inst);
    TradeContractData& d = book.contractData[code];
    d.strCode = code;
    d.strCodeChName = inst.displayName;
    if (direction == 0) return;
    double z = 0, v = 0;
    const double m = CalMargin(env, code, volume, &z, &v, openPrice);
    const double point = Trade_PointValue(inst);
    d.closeVol += volume;
    d.margin += m;
    d.zepMargin += z;
    d.openValue += v;
    d.profitLoss += profit;
    d.commision += commision;
    if (direction == DIR_CLOSE_LONG) {
        d.closeLongVol += volume;
        d.longOpenValue += v;
        // Dividing the summed value by point value and hands gives the average opening price of
        // everything closed so far. With a point value of 10, 2 hands at 100 and 1 at 130 sum to
        // 3300, which gives 110. The checks avoid a division by zero.
        d.longOpenAveragePrice = point && d.closeLongVol ? d.longOpenValue / point / d.closeLongVol : 0;
    } else {
        d.closeShortVol += volume;
        d.shortOpenValue += v;
        d.shortOpenAveragePrice = point && d.closeShortVol ? d.shortOpenValue / point / d.closeShortVol : 0;
    }
}

// Records a close in the total, the curves and the change flags. Starting from 100000 with 500
// already earned, a profit of 200 and a commission of 10 put 100690 on the trade curve and 100700
// in the day's figure: the total holds profit before commission.
void TradeListManager::BookClosedProfit(std::int32_t env, double profit, double commision,
                                        const std::string& tradeTime, bool dayMoney) {
    EnvBook& book = Book(env);
    File_Log("TradeListManager::BookClosedProfit", "profitLoss=%.2f m_totalProfitLoss[nIndex]=%.2f", profit,
             book.money.totalProfitLoss);
    book.money.totalProfitLoss += profit;
    File_Log("TradeListManager::BookClosedProfit", "总浮盈 m_totalProfitLoss[nIndex]=%.2f",
             book.money.totalProfitLoss);
    const double money = book.money.startMoney + book.money.totalProfitLoss;
    const auto time = static_cast<double>(Fun_ParseDateTimeFull(tradeTime));
    book.oneTradeProfitLoss.push_back({money - commision, time});
    // Each close of a date overwrites the last, so a day ends with the figure of its final close.
    if (dayMoney) book.dayMoney[Fun_GetDatePart(tradeTime)] = money;
    // Only queued here, in the order of booking.
    m_fillCurve.push_back({money, book.money.startMoney, profit, time});
    g_bMoneyCurveChanged = 1;
    g_bTradeListChanged = 1;
}

std::int32_t TradeListManager::UpdatePositionInfo(std::int32_t env, const std::string& code, double lastPrice,
                                                  std::int32_t& result, std::int64_t tickTime) {
    if (!Trade_IsListEnv(env)) {
        result = TRADE_NO_ENV;
        return 0;
    }
    result = TRADE_OK;
    // A price of practically zero is ignored, as it would turn the whole position value into a
    // loss. The old figures stay and `result` is still TRADE_OK.
    if (std::fabs(lastPrice) < kEps) return 0;
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    EnvBook& book = Book(env);
    auto it = book.positions.find(code);
    if (it == book.positions.end()) return 0;
    if (env != ENV_HIS_SIM) {
        const int second = Fun_GetDaySeconds(tickTime);
        // The window runs from 15:00:00 up to but not including 15:30:00 and only adds a log line;
        // the price is used all the same.
        if (second > 14 * 3600 + 59 * 60 + 59 && second < 15 * 3600 + 30 * 60)
            File_Log("TradeListManager::UpdatePositionInfo", "收盘后价格 %s price=%.3f", code.c_str(),
                     lastPrice);
    }
    bool holds = false;
    for (PositionClass& r : it->second) {
        // Cleared so that the sum over all positions no longer counts a closed side.
        if (r.vol < 1) {
            r.profitLoss = 0;
            continue;
        }
        holds = true;
        const double u = r.vol * Trade_PointValue(r.instrument);
        // The sign flips the price difference for shorts: 2 short hands averaging 100, priced at
        // 95 with a point value of 10, earn -1 * -5 * 20 = 100.
        const double sign = r.direction == DIR_OPEN_LONG ? 1 : -1;
        r.value = u * lastPrice;
        r.profitLoss = sign * (lastPrice - r.positionAveragePrice) * u;
        r.profitLossByOpen = sign * (lastPrice - r.openAveragePrice) * u;
        // The return rates are percentages of margin, so a side whose margin is still zero must
        // skip the division. A profit of 100 on a margin of 400 is 25.
        if (std::fabs(r.margin) < kEps) {
            r.returnRateByOpen = 0;
        } else {
            r.returnRateByOpen = r.profitLossByOpen * 100 / r.margin;
            r.returnRate = r.profitLoss * 100 / r.margin;
        }
    }
    // The sum must come first, because the equity is built from the floating profit it leaves in
    // the book.
    SumDynamicProfitLoss(book);
    UpdateEquity(env, book);
    return holds ? 2 : 0;
}

// Summed afresh over every contract rather than adjusted, so a repeated tick cannot count a profit
// twice. The caller must hold m_lock.
void TradeListManager::SumDynamicProfitLoss(EnvBook& book) {
    book.money.dynamicProfitLoss = 0;
    book.money.dynamicProfitLossByOpen = 0;
    for (const auto& [code, records] : book.positions)
        for (const PositionClass& r : records) {
            book.money.dynamicProfitLoss += r.profitLoss;
            book.money.dynamicProfitLossByOpen += r.profitLossByOpen;
        }
}

// Equity is start money plus closed and floating profit, less commission: 100000 + 500 + 200 - 30
// = 100670. The real account takes its closed profit from the broker's reply, the other
// environments from the total kept by BookClosedProfit.
void TradeListManager::UpdateEquity(std::int32_t env, EnvBook& book) {
    const double closed = env == ENV_REAL ? m_accountCloseProfit : book.money.totalProfitLoss;
    book.money.totalMoney =
        book.money.startMoney + closed + book.money.dynamicProfitLoss - book.money.totalCommision;
    g_bPositionListChanged = 1;
    g_bAccountChanged = 1;
}

// Rebuilds the margin and value totals from positions and working orders, starting at zero, so it
// can be called again at any time.
void TradeListManager::CalTotalMargin(std::int32_t env) {
    if (!Trade_IsListEnv(env)) return;
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    EnvBook& book = Book(env);
    MoneyFigures& m = book.money;
    m.totalMargin = m.totalZepMargin = m.totalValue = 0;
    struct Sums {
        double margin[2] = {0, 0};
        double zep[2] = {0, 0};
    };
    // Contracts of one product share an entry: 5000 of long margin in one month and 3000 of short
    // in another take 5000, not 8000. The value total still counts both sides.
    std::map<std::string, Sums> products;
    for (const auto& [code, records] : book.positions) {
        Sums& s = products[m_instruments->GetProductCode(code)];
        for (int side : {kLong, kShort}) {
            const PositionClass& r = records[side];
            if (r.vol <= 0) continue;
            m.totalValue += r.value;
            s.margin[side] += r.margin;
            s.zep[side] += r.zepMargin;
        }
    }
    // Per product only the larger side takes margin.
    for (const auto& [product, s] : products) {
        // The zep margin comes from the side chosen by full margin, even if the other side's zep
        // figure is larger; equal margins choose long.
        const int side = s.margin[kLong] >= s.margin[kShort] ? kLong : kShort;
        m.totalMargin += s.margin[side];
        m.totalZepMargin += s.zep[side];
    }
    // Only orders that can still be cancelled can hold margin: walking the cancel index keeps
    // each fill's recount independent of how many orders the day has seen.
    for (const auto& [ref, index] : book.cancelIndex) {
        const TradeListClass& e = book.orders[index];
        if (e.tradeStatus != STATUS_ENTRUSTED && e.tradeStatus != STATUS_PART_FILLED) continue;
        // An order that carries its own margin figure keeps it. Otherwise the margin is worked out
        // at the order's price for the hands not yet filled.
        if (e.positionMargin > kEps) {
            InstrumentRecord inst;
            Instrument(e.strCode, inst);
            m.totalMargin += e.positionMargin;
            m.totalZepMargin += e.positionZepMargin;
            m.totalValue += e.m_tradeVar.price * Trade_PointValue(inst) * e.SurplusVolume;
        } else {
            double z = 0, v = 0;
            m.totalMargin += CalMargin(env, e.strCode, e.SurplusVolume, &z, &v, e.m_tradeVar.price);
            m.totalZepMargin += z;
            m.totalValue += v;
        }
    }
}

// Fills in margin for positions that had none, for instance when no usable rate was known at
// booking. Sides with a margin are not revalued, so a changed rate does not touch them.
void TradeListManager::UpdateCodeMargin(const std::string& code) {
    // Read once, so the check and every use of the book refer to the same environment even if the
    // current one is switched meanwhile.
    const std::int32_t env = g_tradeEnv.load();
    if (!Trade_IsListEnv(env)) return;
    // Under the lock: the reply arrives on the broker's thread while fills change the records.
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    auto it = Book(env).positions.find(code);
    if (it == Book(env).positions.end()) return;
    bool changed = false;
    for (PositionClass& r : it->second) {
        if (std::fabs(r.margin) >= kEps) continue;
        double z = 0;
        r.margin = CalMargin(env, code, r.vol, &z, nullptr, r.positionAveragePrice);
        r.zepMargin = std::min(r.zepMargin + z, r.margin);
        changed = true;
    }
    if (changed) CalTotalMargin(env);
}

void TradeListManager::SetStartMoney(double money) {
    const std::int32_t env = g_tradeEnv.load();
    if (!Trade_IsListEnv(env)) return;
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    EnvBook& book = Book(env);
    book.money.startMoney = money;
    // As text, the zero date comes before any real date, so it can mark the starting point of a
    // simulation whose days are not the calendar's.
    const std::string key = env == ENV_HIS_SIM ? "0000-00-00" : Fun_GetDatePart(Fun_GetCurTimeString(6));
    book.dayMoney[key] = money;
    // Start money is part of equity, which would otherwise stay out of date until the next tick.
    UpdateEquity(env, book);
}

// Each point pairs a day's money with its position in the sequence, 0, 1, 2 and so on, not with
// its date. `out` is cleared only when there is something to give, so otherwise it keeps its old
// content.
void TradeListManager::GetDayMoneyCurve(std::vector<records::CurvePoint>& out) const {
    const std::int32_t env = g_tradeEnv.load();
    if (!Trade_IsListEnv(env)) return;
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    const EnvBook& book = Book(env);
    if (book.dayMoney.empty()) return;
    out.clear();
    double i = 0;
    for (const auto& [date, money] : book.dayMoney)
        out.push_back({money, i++});
}

std::vector<records::CurvePoint> TradeListManager::GetOneTradeProfitLoss() const {
    const std::int32_t env = g_tradeEnv.load();
    if (!Trade_IsListEnv(env)) return {};
    // A copy under the lock: fills append to the live list on other threads.
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    // Refers to the live list; the returned copy is made before the lock is released.
    const auto& points = Book(env).oneTradeProfitLoss;
    File_Log("TradeListManager::GetOneTradeProfitLoss", "获取资金曲线数据 m_OnetradeProfitLoss[%d].size=%d",
             env, static_cast<int>(points.size()));
    return points;
}

// Replaces the whole curve of the current environment. An empty list is ignored, so this cannot be
// used to clear it.
void TradeListManager::SetOneTradeProfitLoss(const std::vector<records::CurvePoint>& points) {
    const std::int32_t env = g_tradeEnv.load();
    if (!Trade_IsListEnv(env) || points.empty()) return;
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    Book(env).oneTradeProfitLoss = points;
}

bool TradeListManager::HasPositionEntries(std::int32_t env) const {
    if (!Trade_IsListEnv(env)) return false;
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return !Book(env).positions.empty();
}

// The empty code selects every contract.
void TradeListManager::ReadPositionData(std::vector<PositionClass>& out) const {
    ReadCodePositionData(g_tradeEnv.load(), "", out);
}

// Appends without clearing `out`, and adds both sides of a contract even when one holds nothing,
// so callers must check the volume.
void TradeListManager::ReadCodePositionData(std::int32_t env, const std::string& code,
                                            std::vector<PositionClass>& out) const {
    if (!Trade_IsListEnv(env)) return;
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    for (const auto& [key, records] : Book(env).positions)
        if (code.empty() || key == code) out.insert(out.end(), records.begin(), records.end());
}

// Gives the hands still free to close, not the hands held. The direction is that of the close:
// DIR_CLOSE_LONG asks for the long side, 0 for both together and any other value for the short
// side.
std::int32_t TradeListManager::QueryCodePositionData(std::int32_t env, const std::string& code,
                                                     std::int32_t direction) const {
    if (!Trade_IsListEnv(env)) return 0;
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    const auto& positions = Book(env).positions;
    auto it = positions.find(code);
    if (it == positions.end()) return 0;
    if (direction == 0) return it->second[kLong].canUseVol + it->second[kShort].canUseVol;
    return it->second[direction == DIR_CLOSE_LONG ? kLong : kShort].canUseVol;
}

// Appends to `out` without clearing it, including rows of contracts that have no close yet.
void TradeListManager::ReadTradeContractData(std::vector<TradeContractData>& out) const {
    const std::int32_t env = g_tradeEnv.load();
    if (!Trade_IsListEnv(env)) return;
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    for (const auto& [code, data] : Book(env).contractData)
        out.push_back(data);
}

// `key` must be what GetProductCode returns for the product's contracts, or BrokerCommissionRate
// will not find the rate. Commissions already booked stay as they are.
void TradeListManager::SetCommissionRate(const std::string& key, const CommissionRate& rate) {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    m_commissionRates[key] = rate;
}

// Stored by contract code, unlike the commission rates. Existing positions do not change by this
// alone; UpdateCodeMargin applies the rate to those without margin.
void TradeListManager::SetMarginRate(const std::string& code, const MarginRate& rate) {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    m_marginRates[code] = rate;
}

// Equity does not move here; the figure takes effect at the real account's next UpdateEquity.
void TradeListManager::SetAccountCloseProfit(double closeProfit) {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    m_accountCloseProfit = closeProfit;
}

double TradeListManager::GetAccountCloseProfit() const {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return m_accountCloseProfit;
}

// Returns a copy taken under the lock, so the figures belong together; an unknown environment
// gives all zeros.
TradeListManager::MoneyFigures TradeListManager::GetMoney(std::int32_t env) const {
    if (!Trade_IsListEnv(env)) return {};
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return Book(env).money;
}

// Replaces every figure at once and recalculates nothing. A caller that reads with GetMoney,
// changes one figure and writes back overwrites whatever was booked in between.
void TradeListManager::SetMoney(std::int32_t env, const MoneyFigures& money) {
    if (!Trade_IsListEnv(env)) return;
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    Book(env).money = money;
}
