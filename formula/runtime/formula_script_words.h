#pragma once

// The words of the script language that read a formula's data or act for it: bar times, quotes,
// contract properties, outputs, account figures, the strategy's orders with its risk exits, and
// its position and performance. Included at the end of formula_base.h.
//
// The order words book the strategy's own position and trade record inside the formula, the
// same in every host, and in live mode (m_runMode REAL_DATA) hand the order to the host's order
// callback, where the trading core applies the model's settings (simulation, real account or
// playback). History passes only book: they replay the past.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "formula_base.h"
#include "formula_log.h"
#include "formula_numbers.h"
#include "formula_time_text.h"

// Strategy order directions, as the host's order callback and the trade records number them.
inline constexpr int kOrderOpenShort = 1;
inline constexpr int kOrderCloseShort = 2;
inline constexpr int kOrderOpenLong = 3;
inline constexpr int kOrderCloseLong = 4;

inline double FormulaTime_DateNumber(const std::tm& tm) {
    return (tm.tm_year + 1900) * 10000.0 + (tm.tm_mon + 1) * 100.0 + tm.tm_mday;
}
inline double FormulaTime_ClockNumber(const std::tm& tm) {
    return tm.tm_hour * 10000.0 + tm.tm_min * 100.0 + tm.tm_sec;
}

// Calendar fields of the current bar; -1 without bars.
inline double FormulaTime_BarField(const DataSourceRecord& data, int std::tm::*field, int offset,
                                   FormulaZoneSpan& kept) {
    std::tm tm{};
    if (data.BarCount() == 0 || !FormulaTime_Local(data.BarTime(0), tm, kept)) return -1;
    return tm.*field + offset;
}

inline double FormulaBase::Date(double offset) const {
    std::tm tm{};
    if (Data(0).BarCount() == 0 || !FormulaTime_Local(Data(0).BarTime(offset), tm, m_zoneSpan)) return m_Infinite;
    return FormulaTime_DateNumber(tm);
}
inline double FormulaBase::Year() const {
    return FormulaTime_BarField(Data(0), &std::tm::tm_year, 1900, m_zoneSpan);
}
inline double FormulaBase::Month() const {
    return FormulaTime_BarField(Data(0), &std::tm::tm_mon, 1, m_zoneSpan);
}
inline double FormulaBase::Day() const {
    return FormulaTime_BarField(Data(0), &std::tm::tm_mday, 0, m_zoneSpan);
}
inline double FormulaBase::Hour() const {
    return FormulaTime_BarField(Data(0), &std::tm::tm_hour, 0, m_zoneSpan);
}
inline double FormulaBase::Minute() const {
    return FormulaTime_BarField(Data(0), &std::tm::tm_min, 0, m_zoneSpan);
}
inline double FormulaBase::Second() const {
    return FormulaTime_BarField(Data(0), &std::tm::tm_sec, 0, m_zoneSpan);
}
inline double FormulaBase::Weekday() const {
    return FormulaTime_BarField(Data(0), &std::tm::tm_wday, 0, m_zoneSpan);
}
inline double FormulaBase::CurrentDate() const {
    std::tm tm{};
    return FormulaTime_Local(static_cast<double>(std::time(nullptr)), tm, m_zoneSpan) ? FormulaTime_DateNumber(tm) : 0.0;
}
inline double FormulaBase::CurrentTime() const {
    std::tm tm{};
    return FormulaTime_Local(static_cast<double>(std::time(nullptr)), tm, m_zoneSpan) ? FormulaTime_ClockNumber(tm) : 0.0;
}
inline std::string FormulaBase::TimeToString(double time, double format) const {
    return FormatBarTime(time, DoubleToInt(format), m_zoneSpan);
}

// The money value of a price change of 1 for one lot; 1 while the contract is not known, so
// that profits read in price points.
inline double FormulaBase::Multiplier() const {
    const double tick = Data(0).instrument.tickValue;
    return std::isfinite(tick) && tick > 0 ? tick : 1.0;
}
inline double FormulaBase::BigPointValue() const {
    return Multiplier();
}

inline void FormulaBase::Alert(std::string_view text) {
    // Live passes repeat a bar: the alert is given once per bar and text.
    if (!FirstLiveSay(text, m_lastAlert, m_lastAlertTime)) return;
    std::string message = m_fomulaName + " Alert: " + m_lastAlert + "\r\n";
    WriteFormulaLog(FormulaLog_Line("FormulaBase::Alert", message));
    if (m_pHostContext && m_pHostContext->callbacks && m_pHostContext->callbacks->playSound)
        m_pHostContext->callbacks->playSound(0, "\xbe\xaf\xb8\xe6"); // 警告
}

// The host plays the sound named by the text, once per bar and text of a live run.
inline void FormulaBase::Sound(std::string_view text) {
    if (!FirstLiveSay(text, m_lastSound, m_lastSoundTime)) return;
    if (m_pHostContext && m_pHostContext->callbacks && m_pHostContext->callbacks->playSound)
        m_pHostContext->callbacks->playSound(0, m_lastSound);
}

inline bool FormulaBase::FirstLiveSay(std::string_view text, std::string& last, double& lastTime) {
    const double time = Data(0).BarTime(0);
    if (m_runMode != REAL_DATA || (time == lastTime && text == last)) return false;
    lastTime = time;
    last = std::string(text);
    return true;
}

// Takes back the current bar's point of a line output.
inline void FormulaBase::UnPlot(std::string_view name) {
    if (!m_pValueMap) return;
    const auto found = m_pValueMap->find(name);
    if (found == m_pValueMap->end() || found->second.empty()) return;
    PlotPoint& last = found->second.back();
    if (last.time == Data(0).BarTime(0)) last.value = m_Infinite;
}

inline double FormulaBase::TradeInfo(int selector) const {
    if (!m_pHostContext || !m_pHostContext->callbacks || !m_pHostContext->callbacks->getTradeInfo) return 0.0;
    return m_pHostContext->callbacks->getTradeInfo(Data(0).code, DoubleToInt(m_PolicyId), selector);
}

inline double FormulaBase::Portfolio_UsedMargin() const {
    const double ratio = Data(0).instrument.marginRatio;
    return (m_logicPositionLongCount * m_longAvgPrice + m_logicPositionShortCount * m_shortAvgPrice) *
           Multiplier() * ratio;
}

inline double FormulaBase::EntryPrice() const {
    if (m_logicPositionLongCount > 0) return m_longAvgPrice;
    if (m_logicPositionShortCount > 0) return m_shortAvgPrice;
    return 0.0;
}

inline double FormulaBase::BarsSinceEntry() const {
    if (CurrentContracts() == 0 || m_ledger.entryBar < 0) return m_Infinite;
    return Data(0).CurrentBar() - m_ledger.entryBar;
}

inline double FormulaBase::PositionProfit() const {
    const double close = Data(0).Close(0);
    if (!std::isfinite(close)) return 0.0;
    return ((close - m_longAvgPrice) * m_logicPositionLongCount +
            (m_shortAvgPrice - close) * m_logicPositionShortCount) *
           Multiplier();
}

// One order of the strategy: booked into its position and trade record, then, live, handed to
// the host. The booked lots; 0 when nothing was booked (no lots, no price, nothing to close,
// outside the trading windows, or a repeated pass of a bar that already ordered this direction).
inline double FormulaBase::StrategyOrder(int direction, double lots, double price) {
    const DataSourceRecord& main = Data(0);
    if (main.BarCount() == 0) return 0;
    if (!std::isfinite(price)) price = main.Close(0);
    int quantity = DoubleToInt(lots);
    if (m_tradeSettings.enabled && m_tradeSettings.nBuyNum != 0) quantity = m_tradeSettings.nBuyNum;
    if (!std::isfinite(price) || quantity <= 0) return 0;
    // History passes see no quote (bid and ask 0): a price of the quote, such as Q_AskPrice(0)
    // plus ticks, fills within the bar as the inner fills do.
    if (main.latest.bidPrice == 0 && main.latest.askPrice == 0) price = WithinBar(price);
    const double barTime = main.BarTime(0);
    if (barTime != m_ledger.orderBarTime) {
        m_ledger.orderBarTime = barTime;
        m_ledger.orderDirections = 0;
    }
    // A pass that repeats a live bar places no order of a direction an earlier pass of that bar
    // placed; the first pass of a bar places all it is asked for.
    const unsigned bit = 1u << direction;
    if ((!GetUpdateStatus() && (m_ledger.orderDirections & bit) != 0) || !IsTradeTimeAllowed()) return 0;

    const bool isLong = direction == kOrderOpenLong || direction == kOrderCloseLong;
    std::int32_t& position = isLong ? m_logicPositionLongCount : m_logicPositionShortCount;
    double& average = isLong ? m_longAvgPrice : m_shortAvgPrice;
    if (direction == kOrderCloseLong || direction == kOrderCloseShort) {
        quantity = std::min(quantity, position);
        if (quantity <= 0) return 0;
        const double profit = (isLong ? price - average : average - price) * quantity * Multiplier();
        ++m_ledger.trades;
        if (profit > 1e-9) {
            m_ledger.grossProfit += profit;
            ++m_ledger.wins;
        } else if (profit < -1e-9) {
            m_ledger.grossLoss += profit;
            ++m_ledger.losses;
        }
        average = CalcAvgPrice(position, -quantity, average, price);
        position -= quantity;
    } else {
        average = CalcAvgPrice(position, quantity, average, price);
        position += quantity;
        m_ledger.entryBar = main.CurrentBar();
    }
    m_ledger.orderDirections |= bit;
    m_fills.push_back(FormulaFill{main.code, direction, price, quantity, barTime, 0.0});
    if (m_runMode == REAL_DATA && m_pHostContext && m_pHostContext->callbacks &&
        m_pHostContext->callbacks->tradeOrder)
        m_pHostContext->callbacks->tradeOrder(main.code, direction, quantity, price, DoubleToInt(m_PolicyId));
    return quantity;
}

// Buy and SellShort first close the opposite position, then open.
inline double FormulaBase::Buy(double lots, double price) {
    if (m_logicPositionShortCount > 0) StrategyOrder(kOrderCloseShort, m_logicPositionShortCount, price);
    return StrategyOrder(kOrderOpenLong, lots, price);
}
inline double FormulaBase::SellShort(double lots, double price) {
    if (m_logicPositionLongCount > 0) StrategyOrder(kOrderCloseLong, m_logicPositionLongCount, price);
    return StrategyOrder(kOrderOpenShort, lots, price);
}
inline double FormulaBase::Sell(double lots, double price) {
    return StrategyOrder(kOrderCloseLong, lots, price);
}
inline double FormulaBase::BuyToCover(double lots, double price) {
    return StrategyOrder(kOrderCloseShort, lots, price);
}

// Risk exits, checked on the current bar against the average entry price: the whole position
// is closed at the exit price, or at the bar's far end when the bar lies beyond it.
inline double FormulaBase::StopLoss(double points) {
    const DataSourceRecord& main = Data(0);
    if (!(points > 0)) return 0;
    if (m_logicPositionLongCount > 0 && main.Low(0) <= m_longAvgPrice - points)
        return Sell(m_logicPositionLongCount, std::min(m_longAvgPrice - points, main.High(0)));
    if (m_logicPositionShortCount > 0 && main.High(0) >= m_shortAvgPrice + points)
        return BuyToCover(m_logicPositionShortCount, std::max(m_shortAvgPrice + points, main.Low(0)));
    return 0;
}
inline double FormulaBase::ProfitTarget(double points) {
    const DataSourceRecord& main = Data(0);
    if (!(points > 0)) return 0;
    if (m_logicPositionLongCount > 0 && main.High(0) >= m_longAvgPrice + points)
        return Sell(m_logicPositionLongCount, std::max(m_longAvgPrice + points, main.Low(0)));
    if (m_logicPositionShortCount > 0 && main.Low(0) <= m_shortAvgPrice - points)
        return BuyToCover(m_logicPositionShortCount, std::min(m_shortAvgPrice - points, main.High(0)));
    return 0;
}

// Closes the position at the close of the last bar before a session end: the ends of the
// contract's sessions ("210000-023000|090000-113000|..."), or 15:00:00 when it lists none.
inline double FormulaBase::ExitOnClose() {
    const DataSourceRecord& main = Data(0);
    if (CurrentContracts() == 0 || main.BarCount() == 0) return 0;
    const std::int64_t start = FormulaTime_SecondsOfDay(main.BarTime(0), m_zoneSpan);
    const std::int64_t finish = start + std::max(main.kind, 1);
    std::vector<std::string> sessions;
    SplitText(main.instrument.sessionRemarks, "|", sessions);
    bool last = false;
    bool listed = false;
    for (const std::string& session : sessions) {
        const std::size_t dash = session.find('-');
        if (dash == std::string::npos) continue;
        const int end = std::atoi(session.c_str() + dash + 1);
        const std::int64_t endSeconds = end / 10000 * 3600 + end / 100 % 100 * 60 + end % 100;
        listed = true;
        last = last || (start < endSeconds && endSeconds <= finish);
    }
    if (!listed) last = start < 54000 && 54000 <= finish;
    if (!last) return 0;
    const double close = main.Close(0);
    return m_logicPositionLongCount > 0 ? Sell(m_logicPositionLongCount, close)
                                        : BuyToCover(m_logicPositionShortCount, close);
}
