#pragma once

// The services formulas call while they compute: output points, closing fills booked inside the
// formula, the trading-time gate, the daily close-out and the formula log. Included at the end of
// formula_base.h.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <string_view>

#include "formula_base.h"
#include "formula_log.h"
#include "formula_numbers.h"
#include "formula_time_text.h"

// Both ends included; a start after the end wraps across midnight.
inline bool FormulaTime_InWindow(const TimeWindow& window, std::int64_t secondsOfDay) {
    if (window.start <= window.end) return window.start <= secondsOfDay && secondsOfDay <= window.end;
    return secondsOfDay >= window.start || secondsOfDay <= window.end;
}

inline std::vector<PlotPoint>& FormulaBase::LineOutput(std::string_view name) {
    if (m_plotSlotsTable != m_pValueMap) {
        m_plotSlots.clear();
        m_plotSlotsTable = m_pValueMap;
        m_plotCursor = 0;
    }
    const std::size_t slotCount = m_plotSlots.size();
    for (std::size_t k = 0, i = m_plotCursor; k < slotCount; ++k) {
        if (m_plotSlots[i].name == name) {
            m_plotCursor = i + 1 == slotCount ? 0 : i + 1;
            return *m_plotSlots[i].series;
        }
        if (++i == slotCount) i = 0;
    }
    auto found = m_pValueMap->find(name);
    if (found == m_pValueMap->end())
        found = m_pValueMap->emplace(std::string(name), std::vector<PlotPoint>()).first;
    constexpr std::size_t kMaxSlots = 32; // outputs beyond these are looked up every time
    if (slotCount < kMaxSlots) m_plotSlots.push_back(PlotSlot{std::string(name), &found->second});
    return found->second;
}

inline void FormulaBase::PlotNumeric(std::string_view name, double value) {
    if (!m_pValueMap) return;
    if (!std::isfinite(value)) value = m_Infinite;
    std::vector<PlotPoint>& series = LineOutput(name);
    const std::size_t before = series.size();
    const PlotPoint point{Data(0).BarTime(0), value, -1};
    SetValueToSeries(series, point);
    // "PlotNumeric 数据异常": a first point later than the new one means bars arrived out of order.
    if (series.size() > before && series.front().time > point.time)
        std::fputs("PlotNumeric \xca\xfd\xbe\xdd\xd2\xec\xb3\xa3\r\n", stderr);
}

inline void FormulaBase::PlotString(std::string_view name, std::string_view text) {
    if (!m_pTextMap) return;
    auto found = m_pTextMap->find(name);
    if (found == m_pTextMap->end())
        found = m_pTextMap->emplace(std::string(name), std::vector<PlotText>()).first;
    SetValueToSeries(found->second, PlotText{Data(0).BarTime(0), std::string(text)});
}

inline double FormulaBase::GetIndicatorValue(const std::string& key, double barsBack, double policyId) const {
    if (!m_pHostContext || !m_pHostContext->callbacks || !m_pHostContext->callbacks->getImportValue)
        return m_Infinite;
    return m_pHostContext->callbacks->getImportValue(key, DoubleToInt(barsBack), DoubleToInt(policyId));
}

inline double FormulaBase::CalcAvgPrice(int position, int change, double average, double price) {
    if (change == -position) return 0.0;
    if (change < 0) return average;
    return (position * average + change * price) / (position + change);
}

inline bool FormulaBase::IsTradeTimeAllowed() const {
    const FormulaTradeSettings& settings = m_tradeSettings;
    const std::int64_t t = FormulaTime_SecondsOfDay(Data(0).latest.time, m_zoneSpan);
    for (const TimeWindow* excluded : {&settings.excluded1, &settings.excluded2, &settings.excluded3,
                                       &settings.closeOut, &settings.endOfDay})
        if (excluded->on && FormulaTime_InWindow(*excluded, t)) return false;
    return !settings.allowed.on || FormulaTime_InWindow(settings.allowed, t);
}

inline double FormulaBase::WithinBar(double price) const {
    const DataSourceRecord& main = Data(0);
    const double high = main.High(0), low = main.Low(0);
    if (std::isfinite(high) && price > high + 1e-5) return high;
    if (std::isfinite(low) && price < low - 1e-5) return low;
    return price;
}

inline int FormulaBase::BookInnerFill(int type, int quantity, double price, bool timeGated) {
    if (timeGated && !IsTradeTimeAllowed()) return 0;
    const FormulaTradeSettings& settings = m_tradeSettings;
    const double requestedPrice = price;
    if (settings.enabled) {
        if (std::isfinite(settings.dAddPrice) && settings.dAddPrice > 1e-5)
            price += type == 2 ? settings.dAddPrice : -settings.dAddPrice;
        if (settings.nBuyNum != 0) quantity = settings.nBuyNum;
    }

    // Price against the market; only finite prices and bounds take part.
    const DataSourceRecord& main = Data(0);
    const double last = main.latest.close, bid = main.latest.bidPrice, ask = main.latest.askPrice;
    const auto usable = [](double a, double b) { return std::isfinite(a) && std::isfinite(b); };
    if (bid == 0 && ask == 0) { // no live quote: the bar's range bounds the price
        price = WithinBar(price);
    } else if (type == 2) { // buying back a short position
        if (usable(price, last) && price < last - 1e-5) price = last;
        if (ask != 0 && usable(price, ask) && price > ask + 1e-5) price = ask;
    } else { // selling out a long position
        if (usable(price, last) && price > last + 1e-5) price = last;
        if (usable(price, bid) && price - bid < 1e-5) price = bid;
    }

    // Quantity against the logical position. A non-positive request books nothing: it would
    // otherwise enlarge the position its caller reduces by the result.
    const int position = type == 4 ? m_logicPositionLongCount : m_logicPositionShortCount;
    if (position <= 0 || quantity <= 0) return 0;
    const int booked = std::min(quantity, position);

    m_availableFunds += price * booked * main.instrument.tickValue * main.instrument.marginRatio;
    m_fills.push_back(FormulaFill{main.code, type, price, booked, main.latest.time, 0.0});

    if (m_runMode == REAL_DATA && (bid != 0 || ask != 0)) {
        char message[512];
        // "内部成功发单  count=%d,price=%.2f  外部实际价格=%.2f", in the standard revision
        // followed by " 方向=%d 参数nBuyNum=%d 参数dAddPrice=%.2f"; prices with the contract's
        // decimals (1.14705, not 1.15).
        const int decimals = std::clamp(main.instrument.decimals, 2, 8);
        if (m_serviceRevision == FormulaServiceRevision::Compact)
            std::snprintf(message, sizeof message,
                          "\xc4\xda\xb2\xbf\xb3\xc9\xb9\xa6\xb7\xa2\xb5\xa5"
                          "  count=%d,price=%.*f  "
                          "\xcd\xe2\xb2\xbf\xca\xb5\xbc\xca\xbc\xdb\xb8\xf1"
                          "=%.*f\r\n",
                          booked, decimals, price, decimals, requestedPrice);
        else
            std::snprintf(message, sizeof message,
                          "\xc4\xda\xb2\xbf\xb3\xc9\xb9\xa6\xb7\xa2\xb5\xa5"
                          "  count=%d,price=%.*f  "
                          "\xcd\xe2\xb2\xbf\xca\xb5\xbc\xca\xbc\xdb\xb8\xf1"
                          "=%.*f "
                          "\xb7\xbd\xcf\xf2"
                          "=%d "
                          "\xb2\xce\xca\xfd"
                          "nBuyNum=%d "
                          "\xb2\xce\xca\xfd"
                          "dAddPrice=%.2f\r\n",
                          booked, decimals, price, decimals, requestedPrice, type, settings.nBuyNum,
                          settings.dAddPrice);
        WriteFormulaLog(FormulaLog_Line("FormulaBase::InnerSendOrder", message));
    }

    if (m_serviceRevision == FormulaServiceRevision::Standard) {
        if (type == 4)
            m_longAvgPrice = CalcAvgPrice(m_logicPositionLongCount, -booked, m_longAvgPrice, price);
        else if (type == 2)
            m_shortAvgPrice = CalcAvgPrice(m_logicPositionShortCount, -booked, m_shortAvgPrice, price);
    }
    return booked;
}

// A close-out is due once per day, on the first pass whose latest quote lies inside its window. A
// window that starts after it ends (a close-out after 15:00) runs to midnight; a window given in
// whole times (the end-of-day close-out of one date) is due once.
inline bool FormulaBase::CloseOutDue(const TimeWindow& window, std::int64_t& lastDay) const {
    if (window.on != 1) return false;
    const double now = Data(0).latest.time;
    constexpr std::int64_t kDay = 86400;
    std::int64_t day = 0;
    if (window.start >= kDay || window.end >= kDay) {
        if (!(now >= static_cast<double>(window.start) && now <= static_cast<double>(window.end)))
            return false;
    } else {
        const std::int64_t t = FormulaTime_SecondsOfDay(now, m_zoneSpan);
        if (t < window.start || (window.start <= window.end && t > window.end)) return false;
        std::tm tm{};
        if (!FormulaTime_Local(now, tm, m_zoneSpan)) return false;
        day = (tm.tm_year + 1900) * 10000 + (tm.tm_mon + 1) * 100 + tm.tm_mday;
    }
    if (day == lastDay) return false;
    lastDay = day;
    return true;
}

inline void FormulaBase::CheckDailyCloseOut() {
    const FormulaTradeSettings& settings = m_tradeSettings;
    if (settings.closeOut.on != 1 && settings.endOfDay.on != 1)
        return; // the common case: no local-time conversion on every pass
    const char* format = nullptr;
    // "策略内部 每日清仓" and "策略内部 结束日清仓", then the two positions.
    if (CloseOutDue(settings.closeOut, m_closeOutDay))
        format = "\xb2\xdf\xc2\xd4\xc4\xda\xb2\xbf \xc3\xbf\xc8\xd5\xc7\xe5\xb2\xd6"
                 "  m_logicPositionLongCount=%d,m_logicPositionShortCount=%d   \r\n";
    else if (CloseOutDue(settings.endOfDay, m_endOfDayDay))
        format = "\xb2\xdf\xc2\xd4\xc4\xda\xb2\xbf \xbd\xe1\xca\xf8\xc8\xd5\xc7\xe5\xb2\xd6"
                 "  m_logicPositionLongCount=%d,m_logicPositionShortCount=%d   \r\n";
    else
        return;
    if (m_serviceRevision == FormulaServiceRevision::Standard) {
        char message[256];
        std::snprintf(message, sizeof message, format, m_logicPositionLongCount, m_logicPositionShortCount);
        WriteFormulaLog(FormulaLog_Line("FormulaBase::CheckDailyCloseOut", message));
    }
    CloseOutPositions();
}

inline void FormulaBase::CloseOutPositions() {
    const BarRecord& quote = Data(0).latest;
    if (m_logicPositionLongCount > 0)
        m_logicPositionLongCount -= BookInnerFill(4, m_logicPositionLongCount, quote.bidPrice, false);
    // A short position is bought back against the ask.
    if (m_logicPositionShortCount > 0)
        m_logicPositionShortCount -= BookInnerFill(2, m_logicPositionShortCount, quote.askPrice, false);
    // Tell a live host that the strategy closed out; a non-zero flag makes it return at once.
    if (m_runMode == REAL_DATA && m_pHostContext && m_pHostContext->callbacks &&
        m_pHostContext->callbacks->playSound)
        m_pHostContext->callbacks->playSound(1, std::string());
}

inline void FormulaBase::WriteFormulaLog(std::string_view text) const {
    FormulaLog_Write(text);
}

inline void FormulaBase::BaseClear() {
    for (auto& record : m_boundData) {
        if (!record) continue;
        record->bars.clear();
        record->newBar = 0;
        record->counter = 0;
    }
    m_newBar = 0;
    // The outputs keep their room: the recalculation that follows a clear fills them again, and
    // fresh room costs a page fault per page, more than the calculation itself.
    for (auto& entry : time_Value_type_map)
        entry.second.clear();
    for (auto& entry : m_klineMap)
        entry.second.clear();
    for (auto& entry : m_textMap)
        entry.second.clear();
    m_availableFunds = m_initialFunds;
    m_logicPositionLongCount = m_logicPositionShortCount = 0;
    m_longAvgPrice = m_shortAvgPrice = 0.0;
    m_fills.clear();
    m_perBarList.clear();
    m_ledger = StrategyLedger();
    m_closeOutDay = m_endOfDayDay = -1;
    m_lastAlertTime = -1.0;
    m_lastAlert.clear();
}

inline void FormulaTemplate::Execute() {
    if (m_pBoundData->empty() || !m_pBoundData->front() || m_pBoundData->front()->bars.empty()) return;
    m_newBar = m_pBoundData->front()->newBar;
    Calculate();
    CheckDailyCloseOut();
    m_passTable.clear();
}
