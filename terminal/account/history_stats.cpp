/*
 * Turns a list of trade records into account statistics, profit curves, display texts and a CSV
 * export. HistoryStats_Compute reads the records once for volumes and costs, then walks the
 * matched closing results for profit, drawdown and winning runs, filling the per-trade curve on
 * the way. HistoryStats_DayCurve condenses that curve to days. HistoryStats_Texts formats the
 * statistics in the row order of HistoryStats_Labels, so the two lists must change together.
 */
#include "terminal/account/history_stats.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <set>

#include "foundation/text_helpers.h"
#include "foundation/time_helpers.h"
#include "refdata/instrument_info.h"
#include "terminal/account/trade_matching.h"
#include "ui/text.h"

namespace {

// Months since year 0 of the time's local date.
int MonthNumber(std::int64_t time) {
    const std::string date = Fun_TimeToString(time, kTimeCompactDate); // YYYYMMDD
    // March 2024 gives 12 * 2024 + 3 = 24291; the day of the month plays no part.
    return 12 * std::atoi(date.substr(0, 4).c_str()) + std::atoi(date.substr(4, 2).c_str());
}

// Whole years between the months of the two times; a shorter period counts as one year.
int PeriodYears(std::int64_t start, std::int64_t end) {
    // May 2023 to April 2025 is 23 months, which truncates to 1 year; May 2025 makes it 2.
    const int years = (MonthNumber(end) - MonthNumber(start)) / 12;
    return years == 0 ? 1 : years;
}

std::pair<std::int64_t, std::int64_t> PeriodTimes(const std::vector<TradeRecord>& records,
                                                  const HistoryPeriod& period) {
    if (!period.allData) return {period.from, period.to};
    // The records must not be empty, which both callers check first. The first and last entries
    // set the period, so the list has to run from oldest to newest.
    return {Fun_ParseDateTimeFull(records.front().strTradeTime),
            Fun_ParseDateTimeFull(records.back().strTradeTime)};
}

std::string DatePart(const std::string& text) {
    // Text without a space is returned whole, as find then gives npos.
    return text.substr(0, text.find(' '));
}

QString Format(const char* format, double value) {
    char text[96];
    std::snprintf(text, sizeof text, format, value);
    return QString::fromUtf8(text);
}

QString Money(double value) {
    return Format("%.2f RMB", value);
}
QString Ratio(double value) {
    // Takes a fraction: 0.1234 becomes "12.34 %".
    return Format("%.2f %%", value * 100);
}
QString Count(std::int64_t value, const char16_t* unit) {
    return QString::number(value) + u' ' + QString::fromUtf16(unit);
}

// A field as a spreadsheet reads it back: quoted when it holds a separator, a quote or a line
// end; a leading apostrophe when it would start a formula (a negative number stays a number).
std::string CsvField(const std::string& field) {
    std::string value = field;
    if (!value.empty()) {
        const char first = value.front();
        // Only consulted for a leading minus: "-12.5" stays a number, while "-" alone or "-A1"
        // gets the apostrophe.
        const bool number =
            value.size() > 1 && value.find_first_not_of("-0123456789.", 1) == std::string::npos;
        if (first == '=' || first == '+' || first == '@' || (first == '-' && !number))
            value.insert(0, 1, '\'');
    }
    // Tested after the apostrophe is added, so that it ends up inside the quotes. A quote within
    // the field is doubled: a"b becomes "a""b".
    if (value.find_first_of(",\"\r\n") == std::string::npos) return value;
    std::string quoted = "\"";
    for (const char c : value) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + '"';
}

} // namespace

HistoryTradeStats HistoryStats_Compute(const std::vector<TradeRecord>& records, double initCapital,
                                       const HistoryPeriod& period, std::vector<records::CurvePoint>& byTrade,
                                       const HistoryMarginFn& margin) {
    HistoryTradeStats s;
    s.initCapital = initCapital;
    byTrade.clear();
    if (records.empty()) return s;

    std::set<std::string> days;
    for (const TradeRecord& r : records) {
        // Turnover, commission and trading days count openings and closings alike; the figures
        // after the IsOpening test count openings only.
        s.turnover += r.vol * r.price;
        s.commission += Fun_StringToDouble(r.strCommision);
        days.insert(DatePart(r.strTradeTime));
        if (!TradeMatch_IsOpening(r.direction)) continue;
        s.tradeCount += 1;
        s.lots += r.vol;
        // Strictly greater, so among equally large openings the first one sets the ratio. It is
        // the margin share of the largest opening by lots, even if another needed more margin.
        if (r.vol > s.maxLots) {
            s.maxLots = r.vol;
            const double m =
                margin ? margin(r) : CFuturesInstrumentInfo::CalMargin(r.strCode, r.vol, r.price);
            s.maxPositionRatio = initCapital != 0 ? m / initCapital : 0;
        }
    }
    s.tradingDays = static_cast<std::int32_t>(days.size());

    // Starting at zero makes an opening loss count: a first close of -200 on a capital of 1000
    // gives a swing of 200 / 1000 = 0.2.
    double peak = 0; // the running peak of the cumulative profit, from the start
    double run = 0, runBase = 0;
    bool first = true;
    for (const ClosingResult& c : TradeMatch_ClosingResults(records)) {
        const double money = c.money;
        s.profit += money;
        // The curve holds the cumulative profit before commission, at the time of the record that
        // `c.record` indexes.
        byTrade.push_back({s.profit, records[c.record].tradeTime});
        if (first) {
            // Starts from the first close's cumulative profit, so a maximum below zero is possible
            // when no close brings the total above it.
            s.maxEquity = s.minEquity = s.profit;
            first = false;
        }
        s.maxEquity = std::max(s.maxEquity, s.profit);
        s.minEquity = std::min(s.minEquity, s.profit);
        peak = std::max(peak, s.profit);
        if (peak + initCapital != 0)
            s.swingRatio = std::max(s.swingRatio, (peak - s.profit) / (peak + initCapital));
        if (money > 0) {
            s.wins += 1;
            s.grossProfit += money;
            // A run is measured against the equity it began with. On 1000, closes of 100 and 50
            // give 150 / 1000 = 0.15; after a loss of 30, a gain of 60 gives 60 / 1120. A close of
            // exactly zero neither counts nor ends a run.
            if (run == 0) runBase = s.profit - money;
            run += money;
            if (runBase + initCapital != 0)
                s.bestRunRatio = std::max(s.bestRunRatio, run / (runBase + initCapital));
        } else if (money < 0) {
            s.losses += 1;
            s.grossLoss += money;
            run = 0;
        }
    }

    s.finalEquity = s.profit + initCapital - s.commission;
    if (s.wins + s.losses > 0) s.winRate = static_cast<double>(s.wins) / (s.wins + s.losses);
    // Also covers a sheet with neither profit nor loss.
    if (s.grossProfit == std::fabs(s.grossLoss)) {
        s.profitLossRatioText = "1 : 1";
    } else {
        // A sheet without losses divides by a cent, as the ratio has no other finite value.
        const double loss =
            Fun_CompareDouble(kCompareLess, std::fabs(s.grossLoss), 0.01) ? 0.01 : std::fabs(s.grossLoss);
        s.profitLossRatioText = Fun_DoubleToString(2, s.grossProfit / loss) + " : 1";
    }
    const double net = s.profit - s.commission;
    if (s.tradingDays > 0) s.perDay = net / s.tradingDays;
    if (s.lots > 0) s.perLot = net / s.lots;
    if (initCapital != 0) {
        const auto [start, end] = PeriodTimes(records, period);
        // Simple division without compounding: a net 300 on 1000 over two years is 0.15 a year and
        // 0.3 in total.
        s.annualReturn = net / (initCapital * PeriodYears(start, end));
        s.totalReturn = net / initCapital;
    }
    return s;
}

std::vector<records::CurvePoint> HistoryStats_DayCurve(const std::vector<records::CurvePoint>& byTrade) {
    std::vector<records::CurvePoint> days;
    std::string lastDay;
    for (const records::CurvePoint& p : byTrade) {
        const std::string day = Fun_TimeToString(static_cast<std::int64_t>(p.x), kTimeDate);
        if (!days.empty() && day == lastDay) {
            // The money is cumulative, so a day's last point is its closing total, while the time
            // stays that of its first point: 10 at 09:30 and 25 at 14:00 leave 25 at 09:30. Only
            // neighbours are compared, so the points of one day must be adjacent.
            days.back().money = p.money;
        } else {
            days.push_back(p);
            lastDay = day;
        }
    }
    return days;
}

const std::array<const char16_t*, kHistoryStatRows>& HistoryStats_Labels() {
    static const std::array<const char16_t*, kHistoryStatRows> labels = {
        u" 查询账户",     u" 账户名称",     u" 开始日期",     u" 结束日期",     u" 初始资金",
        u" 最终净值",     u" 商品盈亏",     u" 手续费",       u" 交易天数",     u" 交易次数",
        u" 交易手数",     u" 总成交额",     u" 盈利笔数",     u" 亏损笔数",     u" 胜率",
        u" 盈利金额",     u" 亏损金额",     u" 盈亏比",       u" 均天盈亏",     u" 均笔盈亏",
        u" 年收益率",     u" 总收益率",     u" 最大连续回测", u" 最大连续盈利", u" 最大持仓手数",
        u" 最大持仓比例", u" 期间最大权益", u" 期间最小权益"};
    return labels;
}

std::array<QString, kHistoryStatRows> HistoryStats_Texts(const HistoryTradeStats& s,
                                                         const std::vector<TradeRecord>& records,
                                                         const HistoryPeriod& period, const QString& account,
                                                         const QString& accountName) {
    std::array<QString, kHistoryStatRows> t;
    // Leaves every text empty, and must precede PeriodTimes, which reads the first and last
    // records.
    if (records.empty()) return t;
    const auto [start, end] = PeriodTimes(records, period);
    t = {account,
         accountName,
         QString::fromStdString(Fun_TimeToString(start, kTimeDate)),
         QString::fromStdString(Fun_TimeToString(end, kTimeDate)),
         Money(s.initCapital),
         Money(s.finalEquity),
         Money(s.profit),
         Money(s.commission),
         Count(s.tradingDays, u"天"),
         Count(s.tradeCount, u"次"),
         Count(s.lots, u"手"),
         Money(s.turnover),
         Count(s.wins, u"笔"),
         Count(s.losses, u"笔"),
         Ratio(s.winRate),
         Money(s.grossProfit),
         Money(s.grossLoss),
         QString::fromStdString(s.profitLossRatioText),
         Format("%.2f", s.perDay) + QString::fromUtf16(u" /天"),
         Format("%.2f", s.perLot) + QString::fromUtf16(u" /笔"),
         Ratio(s.annualReturn),
         Ratio(s.totalReturn),
         Ratio(s.swingRatio),
         Ratio(s.bestRunRatio),
         Count(s.maxLots, u"手"),
         Ratio(s.maxPositionRatio),
         Money(s.maxEquity),
         Money(s.minEquity)};
    return t;
}

std::string HistoryTrades_CsvText(const std::vector<TradeRecord>& records) {
    std::string text = ui::Text_ToGbk(
        QString::fromUtf16(u"名称,合约,买卖,开平,价格,手数,下单时间,报单时间,成交时间,报单号,成交号,条件\n"));
    for (const TradeRecord& r : records) {
        // The order must match the twelve header names above. The fields go out in the bytes they
        // are stored in; only the header is converted to GBK.
        const std::string* fields[] = {&r.strCodeName,  &r.strCode,     &r.strBuySell,   &r.strKaiPing,
                                       &r.strPrice,     &r.strVol,      &r.strOrderTime, &r.strEntrustTime,
                                       &r.strTradeTime, &r.strReportNo, &r.strTradeNo,   &r.strMemo};
        for (std::size_t i = 0; i < std::size(fields); ++i) {
            if (i != 0) text += ',';
            text += CsvField(*fields[i]);
        }
        text += '\n';
    }
    return text;
}
