// The shipped function library end to end: scripts in English and in Chinese go through the
// translator against the installed catalogue and class template, are built with the installed
// build template and runtime headers, and run on fixture bars in a bare host. Every output and
// every order is worked out here from the bars.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <fstream>
#include <sstream>

#include "translator/tests/library_test_support.h"

using namespace library_test;

namespace {

// Registered during static initialisation, so its set-up has run before the first test builds a
// plug-in. GoogleTest owns and deletes the object.
testing::Environment* const g_environment = testing::AddGlobalTestEnvironment(new InstallTreeEnvironment);

// Stands in the expected series for bars without a value, such as an average before enough bars
// exist. The helpers test it with std::isnan, so kFormulaInvalid has to be a NaN.
constexpr double kNaN = kFormulaInvalid;
constexpr double kMultiplier = 10.0; // the fixture contract's money value of one point

// Reads the bytes unchanged, line ends included. A file that cannot be opened gives empty text and
// no error here.
std::string ReadInstalled(const std::string& relative) {
    std::ifstream in(std::string(SUITE_OUT_DIR) + "/" + relative, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A formula of a freshly built plug-in, bound to the fixture contract.
struct PluginRun {
    explicit PluginRun(const std::string& path) : library(path) {}
    // Declared before the formula and so destroyed after it: the formula's code lives in this
    // library, which has to stay loaded until the formula is gone.
    PluginLibrary library;
    FormulaHostContext context{{}, &kRecordingCallbacks};
    std::unique_ptr<PluginFormula> formula;

    // Has to run before Feed and Output, which use the formula made here. Each call makes a new
    // one, so the series, fills and funds of a history pass do not reach the live pass.
    void Start(int runMode) {
        formula = std::make_unique<PluginFormula>(library, &context);
        DataSourceRecord& main = formula->main();
        main.kind = 60;
        main.instrument.minChange = 1;
        main.instrument.tickValue = kMultiplier;
        // The first session ends at 09:15, which makes bar 14 its last minute; the ExitOnClose
        // case relies on that.
        main.instrument.sessionRemarks = "090000-091500|091500-113000";
        formula->formula().m_runMode = runMode;
        formula->formula().m_initialFunds = formula->formula().m_availableFunds = 5000;
        // Comes last, so that anything the host recorded while the new formula was made and the
        // old one destroyed is dropped.
        g_host = HostRecord();
    }
    void Feed(const std::vector<BarRecord>& bars) {
        for (const BarRecord& bar : bars)
            formula->AddBar(bar);
    }
    std::vector<double> Output(const std::string& name) { return Values(formula->Output(name)); }
};

// Second implementations of the library words, over the fixture bars.
struct Bars {
    // Index 0 is the oldest bar, whereas a script counts back from the current one: Close[2] on
    // bar i is C(i - 2) here. The accessors do not check the index.
    std::vector<BarRecord> bars;
    double O(int i) const { return bars[i].open; }
    double H(int i) const { return bars[i].high; }
    double L(int i) const { return bars[i].low; }
    double C(int i) const { return bars[i].close; }
    double V(int i) const { return bars[i].volume; }
    int Size() const { return static_cast<int>(bars.size()); }
    // Simple average of the n values ending at bar i. With n = 4, bars 0 to 2 have no value and
    // bar 3 is the first, over bars 0 to 3. The accessor comes as a member pointer, so any price
    // can be averaged.
    double Mean(double (Bars::*field)(int) const, int i, int n) const {
        if (i + 1 < n) return kNaN;
        double sum = 0;
        for (int k = i - n + 1; k <= i; ++k)
            sum += (this->*field)(k);
        return sum / n;
    }
    // Widens the bar's range to the previous close, so that a gap counts: high 12, low 11 and
    // previous close 9 give 3, not 1. Bar 0 has no previous close and uses its plain range.
    double TrueRange(int i) const {
        if (i == 0) return H(0) - L(0);
        return std::max(H(i), C(i - 1)) - std::min(L(i), C(i - 1));
    }
};

// True on the bar where a is above b after being level or below one bar earlier. The margin of
// 1e-5 keeps rounding noise between equal averages from counting as a cross. A missing value on
// either bar rules a cross out. Callers swap the arguments to find the downward cross.
bool CrossedAbove(const std::vector<double>& a, const std::vector<double>& b, int i) {
    return i > 0 && !std::isnan(a[i]) && !std::isnan(b[i]) && !std::isnan(a[i - 1]) &&
           !std::isnan(b[i - 1]) && a[i] - b[i] > 1e-5 && a[i - 1] - b[i - 1] <= 1e-5;
}

// The strategy's own book as the order words keep it.
struct Book {
    int longs = 0, shorts = 0;
    double longAverage = 0, shortAverage = 0;
    // The losing trades are summed as a negative number, so the net profit is gross + loss.
    double gross = 0, loss = 0;
    // The entry bar is not reset when a position closes, so a reader has to check for open lots
    // before using it.
    int trades = 0, wins = 0, losses = 0, entryBar = -1;
    std::vector<HostOrder> fills;
    // Adds lots to one side and moves its average price by weight: 2 lots at 100 and 1 at 106 give
    // 306 / 3 = 102. It leaves the other side alone; Buy and SellShort close that first.
    void Open(bool isLong, int lots, double price, int bar) {
        int& position = isLong ? longs : shorts;
        double& average = isLong ? longAverage : shortAverage;
        // Uses the old lot count, so it has to come before the position grows.
        average = (position * average + lots * price) / (position + lots);
        position += lots;
        entryBar = bar;
        // The direction numbers are 3 to open long, 1 to open short, 4 to close long and 2 to
        // close short. The formula's fills and the host's orders are compared with them.
        fills.push_back({"rb1705", isLong ? 3 : 1, lots, price});
    }
    // Closes at most what is open and does nothing on an empty side. The average price stays as it
    // is after a partial close. Two long lots from 100 closed at 103 earn 3 * 2 * 10 = 60.
    void Close(bool isLong, int lots, double price) {
        int& position = isLong ? longs : shorts;
        double& average = isLong ? longAverage : shortAverage;
        lots = std::min(lots, position);
        if (lots <= 0) return;
        const double profit = (isLong ? price - average : average - price) * lots * kMultiplier;
        // Counted before the profit is judged: a close at the entry price is a trade, but neither
        // a win nor a loss.
        ++trades;
        if (profit > 0) {
            gross += profit;
            ++wins;
        } else if (profit < 0) {
            loss += profit;
            ++losses;
        }
        position -= lots;
        if (position == 0) average = 0;
        fills.push_back({"rb1705", isLong ? 4 : 2, lots, price});
    }
    // Turns a short position round at one price in two fills: going from 2 short lots to 1 long
    // gives direction 2 with 2 lots, then direction 3 with 1 lot.
    void Buy(int lots, double price, int bar) {
        if (shorts > 0) Close(false, shorts, price);
        Open(true, lots, price, bar);
    }
    void SellShort(int lots, double price, int bar) {
        if (longs > 0) Close(true, longs, price);
        Open(false, lots, price, bar);
    }
    // Open profit in money. Both sides can be added without a check, because a side without lots
    // contributes 0.
    double Floating(double close) const {
        return ((close - longAverage) * longs + (shortAverage - close) * shorts) * kMultiplier;
    }
};

// The fills as orders, to compare them with what the host was handed.
std::vector<HostOrder> AsOrders(const std::vector<FormulaFill>& fills) {
    std::vector<HostOrder> orders;
    for (const FormulaFill& fill : fills)
        orders.push_back({fill.code, fill.type, fill.quantity, fill.price});
    return orders;
}

void ExpectOrders(const std::vector<HostOrder>& actual, const std::vector<HostOrder>& expected) {
    // The sizes come first because one index runs over both lists. On a mismatch ASSERT leaves
    // only this helper, and the calling test goes on.
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i) {
        EXPECT_EQ(actual[i].code, expected[i].code) << "order " << i;
        EXPECT_EQ(actual[i].direction, expected[i].direction) << "order " << i;
        EXPECT_EQ(actual[i].volume, expected[i].volume) << "order " << i;
        EXPECT_DOUBLE_EQ(actual[i].price, expected[i].price) << "order " << i;
    }
}

using Expected = std::map<std::string, std::vector<double>>;

// One script in two languages with a single way to work out its results, so both texts have to
// translate to formulas that behave alike.
struct ScriptCase {
    std::string name;
    std::string english;
    std::string chinese;
    // Expected outputs, and the fills (empty for a script that places no order).
    std::function<Expected(const Bars&, std::vector<HostOrder>& fills)> expect;
    // Further checks of a live run.
    std::function<void(PluginRun&, const Bars&)> live;
};

// Calls value once per bar, oldest first. The running total behind "cum" depends on that order.
std::vector<double> PerBar(const Bars& b, const std::function<double(int)>& value) {
    std::vector<double> out;
    for (int i = 0; i < b.Size(); ++i)
        out.push_back(value(i));
    return out;
}

// Words that need only the current bar, so no expected value here depends on an earlier one.
const ScriptCase kMathTextColourLogic{
    "MathTextColourLogic",
    R"(Vars
    String s;
Begin
    PlotNumeric("abs", Abs(Open - Close));
    PlotNumeric("power", Power(High - Low, 2) + Sqr(2) + Sqrt(16));
    PlotNumeric("max", Max(Open, Close) - Min(Open, Close));
    PlotNumeric("round", Round(Close / 7, 2));
    PlotNumeric("mod", Mod(Vol, 7) + Floor(2.5) + Ceiling(2.5) + IntPart(-2.5));
    PlotNumeric("ln", Ln(Exp(2)) + Log(1000) + Atan(0) + Sign(Open - Close));
    s = Text(Vol);
    PlotNumeric("text", Len(s) * 100 + InStr(s, "2") + StrToNum(Right(s, 2)) / 1000);
    PlotNumeric("colour", RGB(1, 2, 3) + Red);
    PlotBool("between", Between(Close, Low, Open));
    PlotNumeric("iif", IIF(Close > Open, 1, -1));
End
)",
    R"(策略逻辑变量声明
    字符串类型 s;
编写开始
    输出数值型值("abs", 绝对值(开盘价 - 收盘价));
    输出数值型值("power", 幂函数(最高价 - 最低价, 2) + 平方(2) + 平方根(16));
    输出数值型值("max", 最大值(开盘价, 收盘价) - 最小值(开盘价, 收盘价));
    输出数值型值("round", 四舍五入(收盘价 / 7, 2));
    输出数值型值("mod", 求余(成交量, 7) + 向下取整(2.5) + 向上取整(2.5) + 取整数部分(-2.5));
    输出数值型值("ln", 自然对数(指数函数(2)) + 常用对数(1000) + 反三角函数(0) + 符号(开盘价 - 收盘价));
    s = 数值转字符串(成交量);
    输出数值型值("text", 字符串长度(s) * 100 + 查找字符串(s, "2") + 字符串转数值(右取字符串(s, 2)) / 1000);
    输出数值型值("colour", 颜色值(1, 2, 3) + 红色);
    输出布尔型值("between", 介于(收盘价, 最低价, 开盘价));
    输出数值型值("iif", 条件取值(收盘价 大于 开盘价, 1, -1));
编写结束
)",
    [](const Bars& b, std::vector<HostOrder>&) {
        Expected e;
        e["abs"] = PerBar(b, [&](int i) { return std::fabs(b.O(i) - b.C(i)); });
        // Sqr(2) and Sqrt(16) give 4 each, hence the two constants.
        e["power"] = PerBar(b, [&](int i) { return (b.H(i) - b.L(i)) * (b.H(i) - b.L(i)) + 4 + 4; });
        // The larger of open and close minus the smaller is their absolute difference, which is
        // the first output again.
        e["max"] = e["abs"];
        e["round"] = PerBar(b, [&](int i) { return std::round(b.C(i) / 7 * 100) / 100; });
        // Floor(2.5) is 2 and Ceiling(2.5) is 3. IntPart(-2.5) cuts toward zero and gives -2,
        // where rounding down would give -3.
        e["mod"] = PerBar(b, [&](int i) { return std::fmod(b.V(i), 7) + 2 + 3 - 2; });
        // Ln(Exp(2)) is 2, Log has base ten and gives 3 for 1000, and Atan(0) adds nothing.
        e["ln"] = PerBar(b, [&](int i) {
            const double d = b.O(i) - b.C(i);
            return 2.0 + 3.0 + (d > 0 ? 1 : d < 0 ? -1 : 0);
        });
        // A volume of 125 has 3 digits, its "2" stands at place 2 counted from 1, and its last two
        // digits are 25: 300 + 2 + 0.025. Without a "2" the place is 0. The volume needs at least
        // two digits for substr.
        e["text"] = PerBar(b, [&](int i) {
            const std::string s = std::to_string(static_cast<int>(b.V(i)));
            const std::size_t two = s.find('2');
            return s.size() * 100.0 + (two == std::string::npos ? 0 : two + 1) +
                   std::stod(s.substr(s.size() - 2)) / 1000;
        });
        // Red is the lowest byte: RGB(1, 2, 3) is 1 + 512 + 196608 = 197121, and the constant Red
        // adds 255.
        e["colour"] = PerBar(b, [](int) { return 1 + 2 * 256 + 3 * 65536 + 255.0; });
        // Both bounds belong to the range, so a close equal to the low or the open gives 1.
        e["between"] = PerBar(b, [&](int i) {
            return b.C(i) >= std::min(b.L(i), b.O(i)) && b.C(i) <= std::max(b.L(i), b.O(i)) ? 1.0 : 0.0;
        });
        e["iif"] = PerBar(b, [&](int i) { return b.C(i) > b.O(i) ? 1.0 : -1.0; });
        return e;
    },
    nullptr};

// Words that look back over earlier bars, and they treat the first bars differently. Average,
// Summation, StdDev and AvgTrueRange have no value until their length is filled, while Highest,
// Lowest, HighestBar and CountIf work with the bars there are.
const ScriptCase kSeries{
    "Series",
    R"(Params
    Numeric Length(4);
Vars
    NumericSeries Fast;
    NumericSeries Slow;
Begin
    Fast = Average(Close, Length);
    Slow = XAverage(Close, 8);
    PlotNumeric("avg", Fast);
    PlotNumeric("xavg", Slow);
    PlotNumeric("sum", Summation(Vol, 3));
    PlotNumeric("cum", Cum(Vol));
    PlotNumeric("highest", Highest(High, 5) - Lowest(Low, 5));
    PlotNumeric("hbar", HighestBar(Close, 6));
    PlotNumeric("std", StdDev(Close, 5));
    PlotNumeric("count", CountIf(Close > Open, 4));
    PlotNumeric("atr", AvgTrueRange(3) + TrueRange);
    PlotBool("up", CrossOver(Fast, Slow));
    PlotBool("down", Fast CrossUnder Slow);
End
)",
    R"(参数声明
    数值类型 Length(4);
策略逻辑变量声明
    数值序列类型 Fast;
    数值序列类型 Slow;
编写开始
    Fast = 平均值(收盘价, Length);
    Slow = 指数平均(收盘价, 8);
    输出数值型值("avg", Fast);
    输出数值型值("xavg", Slow);
    输出数值型值("sum", 求和(成交量, 3));
    输出数值型值("cum", 累计值(成交量));
    输出数值型值("highest", 最高值(最高价, 5) - 最低值(最低价, 5));
    输出数值型值("hbar", 最高值位置(收盘价, 6));
    输出数值型值("std", 标准差(收盘价, 5));
    输出数值型值("count", 条件计数(收盘价 大于 开盘价, 4));
    输出数值型值("atr", 平均真实波幅(3) + 真实波幅);
    输出布尔型值("up", 上穿(Fast, Slow));
    输出布尔型值("down", Fast 下穿 Slow);
编写结束
)",
    [](const Bars& b, std::vector<HostOrder>&) {
        Expected e;
        e["avg"] = PerBar(b, [&](int i) { return b.Mean(&Bars::C, i, 4); });
        // The exponential average starts from the first close and moves by 2 / (8 + 1) of the
        // distance: closes of 90 and 99 give 90 + 9 * 2 / 9 = 92.
        std::vector<double> x;
        for (int i = 0; i < b.Size(); ++i)
            x.push_back(i == 0 ? b.C(0) : (b.C(i) - x.back()) * 2.0 / 9.0 + x.back());
        e["xavg"] = x;
        e["sum"] = PerBar(b, [&](int i) { return i < 2 ? kNaN : b.V(i - 2) + b.V(i - 1) + b.V(i); });
        double total = 0;
        // Each call adds to the captured total and returns it, so the bars have to be visited once
        // and in order.
        e["cum"] = PerBar(b, [&](int i) { return total += b.V(i); });
        e["highest"] = PerBar(b, [&](int i) {
            double high = b.H(i), low = b.L(i);
            for (int k = std::max(0, i - 4); k <= i; ++k) {
                high = std::max(high, b.H(k));
                low = std::min(low, b.L(k));
            }
            return high - low;
        });
        // Counts the bars back to the highest close among this bar and the five before it. The
        // walk goes backwards with a strict comparison, so the newest of equal closes wins: closes
        // 5, 7, 7, 6 give 1.
        e["hbar"] = PerBar(b, [&](int i) {
            int best = i;
            for (int k = i; k >= std::max(0, i - 5); --k)
                if (b.C(k) > b.C(best)) best = k;
            return static_cast<double>(i - best);
        });
        e["std"] = PerBar(b, [&](int i) {
            const double mean = b.Mean(&Bars::C, i, 5);
            if (std::isnan(mean)) return kNaN;
            double squares = 0;
            for (int k = i - 4; k <= i; ++k)
                squares += (b.C(k) - mean) * (b.C(k) - mean);
            // Divides by all 5 values and not by 4, so this is the deviation of a population, not
            // of a sample.
            return std::sqrt(squares / 5);
        });
        e["count"] = PerBar(b, [&](int i) {
            double n = 0;
            for (int k = std::max(0, i - 3); k <= i; ++k)
                n += b.C(k) > b.O(k) ? 1 : 0;
            return n;
        });
        // Three true ranges exist from bar 2 on, which makes that the first value; the bar's own
        // range is then added to the average.
        e["atr"] = PerBar(b, [&](int i) {
            if (i < 2) return kNaN;
            return (b.TrueRange(i - 2) + b.TrueRange(i - 1) + b.TrueRange(i)) / 3 + b.TrueRange(i);
        });
        // A reference into the map, which stays valid while further outputs are inserted below.
        const std::vector<double>& fast = e["avg"];
        // The average over 4 bars begins on bar 3 and a cross needs two bars with values, so bar 4
        // is the first that can show one.
        e["up"] = PerBar(b, [&](int i) { return CrossedAbove(fast, x, i) ? 1.0 : 0.0; });
        e["down"] = PerBar(b, [&](int i) { return CrossedAbove(x, fast, i) ? 1.0 : 0.0; });
        return e;
    },
    nullptr};

// Several words are packed into one output with different weights, which keeps the number of plots
// small. The symbol text cannot go among the numbers and is left to the live check.
const ScriptCase kTimeMarketProperty{
    "TimeMarketProperty",
    R"(Begin
    PlotNumeric("date", Date);
    PlotNumeric("clock", Hour * 10000 + Minute * 100 + Second);
    PlotNumeric("calendar", Year * 10000 + Month * 100 + Day + Weekday / 10);
    PlotNumeric("time", Time - Time[1]);
    PlotNumeric("bars", Close[2] + OpenInt - OpenInt[1]);
    PlotNumeric("quote", Q_AskPrice - Q_BidPrice + Q_AskVol * 100 + Q_BidVol + Q_Last - Close + Q_LastVol - Vol + Q_OpenInt - OpenInt);
    PlotNumeric("level", Q_AskPrice(0) - Q_BidPrice(0) + OneJump() + OneJump);
    PlotNumeric("property", CurrentBar * 1000 + BarCount + MinMove + BigPointValue * 10 + BarInterval / 60);
    PlotString("symbol", Symbol + TimeToString(Time, 2));
End
)",
    R"(编写开始
    输出数值型值("date", 当前日期);
    输出数值型值("clock", 小时 * 10000 + 分钟 * 100 + 秒);
    输出数值型值("calendar", 年份 * 10000 + 月份 * 100 + 日 + 星期 / 10);
    输出数值型值("time", 当前时间 - 当前时间[1]);
    输出数值型值("bars", 收盘价[2] + 持仓量 - 持仓量[1]);
    输出数值型值("quote", 卖一价 - 买一价 + 卖一量 * 100 + 买一量 + 最新成交价 - 收盘价 + 现量 - 成交量 + 最新持仓量 - 持仓量);
    输出数值型值("level", 卖一价(0) - 买一价(0) + 一跳价位() + 一跳价位);
    输出数值型值("property", 当前Bar * 1000 + K线数量 + 跳 + 合约乘数 * 10 + K线周期 / 60);
    显示字符("symbol", 合约代码 + 时间转字符串(当前时间, 2));
编写结束
)",
    [](const Bars& b, std::vector<HostOrder>&) {
        Expected e;
        // Splits the bar's time in the machine's local time zone, not in UTC.
        const auto local = [&](int i) {
            const std::time_t t = static_cast<std::time_t>(b.bars[i].time);
            std::tm tm{};
            localtime_r(&t, &tm);
            return tm;
        };
        e["date"] = PerBar(b, [&](int i) {
            const std::tm tm = local(i);
            // tm_year counts from 1900 and tm_mon from 0, hence the two corrections.
            return (tm.tm_year + 1900) * 10000.0 + (tm.tm_mon + 1) * 100 + tm.tm_mday;
        });
        e["clock"] = PerBar(b, [&](int i) {
            const std::tm tm = local(i);
            // The clock is read as one decimal number: 09:14:00 gives 91400.
            return tm.tm_hour * 10000.0 + tm.tm_min * 100 + tm.tm_sec;
        });
        e["calendar"] = PerBar(b, [&](int i) {
            const std::tm tm = local(i);
            // The weekday goes into the first decimal place, with Sunday as 0.
            return (tm.tm_year + 1900) * 10000.0 + (tm.tm_mon + 1) * 100 + tm.tm_mday + tm.tm_wday / 10.0;
        });
        // Bar 0 has no earlier time to subtract; after it the fixture bars lie 60 seconds apart.
        e["time"] = PerBar(b, [&](int i) { return i == 0 ? kNaN : 60.0; });
        // Close[2] exists from bar 2 on, and the open interest of the fixture grows by 3 from bar
        // to bar.
        e["bars"] = PerBar(b, [&](int i) { return i < 2 ? kNaN : b.C(i - 2) + 3; });
        // The spread is 2, the ask volume 6 counts a hundredfold and the bid volume is 4. The last
        // price, volume and open interest of the quote equal those of the bar, so these
        // differences vanish.
        e["quote"] = PerBar(b, [](int) { return 2 + 600 + 4.0; });
        // The quote level 0 is the first level; the tick size is 1.
        e["level"] = PerBar(b, [](int) { return 2 + 1 + 1.0; });
        // CurrentBar starts at 0 and BarCount is one more. Bar 3 gives 3000 + 4, then 1 for
        // MinMove, 100 for BigPointValue * 10 and 1 for BarInterval / 60: 3106.
        e["property"] = PerBar(b, [](int i) { return i * 1000.0 + (i + 1) + 1 + kMultiplier * 10 + 1; });
        return e;
    },
    [](PluginRun& run, const Bars& b) {
        const auto& texts = run.formula->formula().m_textMap["symbol"];
        // Has to be fatal, because a single entry of the list is read below by its index.
        ASSERT_EQ(texts.size(), b.bars.size());
        const std::time_t t = static_cast<std::time_t>(b.bars[3].time);
        std::tm tm{};
        localtime_r(&t, &tm);
        char clock[16];
        std::snprintf(clock, sizeof clock, "%02d:%02d:%02d", tm.tm_hour, tm.tm_min, tm.tm_sec);
        EXPECT_EQ(texts[3].text, std::string("rb1705") + clock);
    }};

// Reverses on each cross of two averages. It buys 1 lot but sells 2 short, so the sizes of the
// fills also tell the sides apart.
const ScriptCase kStrategy{
    "Strategy",
    R"(Params
    Numeric FastLength(3);
    Numeric SlowLength(6);
Vars
    NumericSeries Fast;
    NumericSeries Slow;
Begin
    Fast = Average(Close, FastLength);
    Slow = Average(Close, SlowLength);
    If (Fast CrossOver Slow) Buy(1, Close);
    If (Fast CrossUnder Slow) SellShort(2, Close);
    PlotNumeric("position", MarketPosition * 10 + CurrentContracts);
    PlotNumeric("entry", EntryPrice);
    PlotNumeric("profit", PositionProfit);
    PlotNumeric("net", NetProfit - GrossProfit - GrossLoss + NetProfit);
    PlotNumeric("trades", TotalTrades * 100 + NumWinTrades * 10 + NumLosTrades + PercentProfit / 1000);
End
)",
    R"(参数声明
    数值类型 FastLength(3);
    数值类型 SlowLength(6);
策略逻辑变量声明
    数值序列类型 Fast;
    数值序列类型 Slow;
编写开始
    Fast = 平均值(收盘价, FastLength);
    Slow = 平均值(收盘价, SlowLength);
    如果 (Fast 上穿 Slow) 买入(1, 收盘价);
    如果 (Fast 下穿 Slow) 卖空(2, 收盘价);
    输出数值型值("position", 持仓状态 * 10 + 持仓手数);
    输出数值型值("entry", 开仓均价);
    输出数值型值("profit", 持仓盈亏);
    输出数值型值("net", 净利润 - 总利润 - 总亏损 + 净利润);
    输出数值型值("trades", 交易次数 * 100 + 盈利次数 * 10 + 亏损次数 + 胜率 / 1000);
编写结束
)",
    [](const Bars& b, std::vector<HostOrder>& fills) {
        Expected e;
        const std::vector<double> fast = PerBar(b, [&](int i) { return b.Mean(&Bars::C, i, 3); });
        // The slow average begins on bar 5, so the first cross can come on bar 6 at the earliest.
        const std::vector<double> slow = PerBar(b, [&](int i) { return b.Mean(&Bars::C, i, 6); });
        Book book;
        for (int i = 0; i < b.Size(); ++i) {
            // Orders come before the outputs, as in the script, whose position words already
            // include the orders of the same bar.
            if (CrossedAbove(fast, slow, i)) book.Buy(1, b.C(i), i);
            if (CrossedAbove(slow, fast, i)) book.SellShort(2, b.C(i), i);
            // The tens carry the side and the lots are added: 1 lot long gives 11, 2 lots short
            // give -10 + 2 = -8, and no position gives 0.
            e["position"].push_back(book.longs > 0    ? 10 + book.longs
                                    : book.shorts > 0 ? -10 + book.shorts
                                                      : 0);
            e["entry"].push_back(book.longs > 0 ? book.longAverage : book.shorts > 0 ? book.shortAverage : 0);
            e["profit"].push_back(book.Floating(b.C(i)));
            // In the script NetProfit - GrossProfit - GrossLoss cancels to 0 because GrossLoss is
            // negative, which leaves NetProfit. A loss reported as a positive number would show up
            // here.
            e["net"].push_back(book.gross + book.loss);
            // One win and two losses give 300 + 10 + 2 + 0.0333, the last part being 33.3 percent
            // in thousandths. The check for no trades avoids a division by zero.
            e["trades"].push_back(book.trades * 100.0 + book.wins * 10 + book.losses +
                                  (book.trades ? 100.0 * book.wins / book.trades : 0) / 1000);
        }
        EXPECT_GE(book.trades, 2) << "the fixture bars cross both ways";
        fills = book.fills;
        return e;
    },
    nullptr};

// Enters and leaves on fixed bars, so that the risk words meet known positions on both sides; the
// display and account words run alongside on each bar.
const ScriptCase kRiskDisplayAccount{
    "RiskDisplayAccount",
    R"(Begin
    If (CurrentBar == 2) Buy(2, Close);
    If (CurrentBar == 9) Sell(1, Close);
    If (CurrentBar == 16) SellShort(3, Close);
    If (CurrentBar == 24) BuyToCover(1, Close);
    PlotNumeric("stop", StopLoss(6));
    PlotNumeric("target", ProfitTarget(4));
    PlotNumeric("close", ExitOnClose);
    PlotNumeric("margin", Portfolio_UsedMargin);
    PlotNumeric("account", A_CurrentEquity + A_TotalPosition + A_BuyPosition + A_SellPosition + A_BuyAvgPrice + A_SellAvgPrice + A_BuyProfitLoss + A_SellProfitLoss + A_TodayBuyPosition + A_TodaySellPosition);
    PlotNumeric("funds", A_FreeMargin + A_PreviousEquity);
    PlotNumeric("bars", BarsSinceEntry);
    PlotString("note", "bar");
    PlotNumeric("hidden", Close);
    UnPlot("hidden");
    Alert("check");
    Sound("开多");
    Sound("开多");
    DrawIcon(Low - OneJump(), "mark");
End
)",
    R"(编写开始
    如果 (当前Bar == 2) 买入(2, 收盘价);
    如果 (当前Bar == 9) 卖出(1, 收盘价);
    如果 (当前Bar == 16) 卖空(3, 收盘价);
    如果 (当前Bar == 24) 买入平仓(1, 收盘价);
    输出数值型值("stop", 止损(6));
    输出数值型值("target", 止盈(4));
    输出数值型值("close", 收盘前平仓);
    输出数值型值("margin", 持仓保证金);
    输出数值型值("account", 账户动态权益 + 当前持仓量 + 多头持仓量 + 空头持仓量 + 持仓均价 + 空头持仓均价 + 多头浮动盈亏 + 空头浮动盈亏 + 今日多头持仓 + 今日空头持仓);
    输出数值型值("funds", 账户可用资金 + 昨日结存);
    输出数值型值("bars", 开仓后K线数);
    显示字符("note", "bar");
    输出数值型值("hidden", 收盘价);
    取消输出("hidden");
    显示报警("check");
    播放声音("开多");
    播放声音("开多");
    画图标(最低价 - 一跳价位, "mark");
编写结束
)",
    [](const Bars& b, std::vector<HostOrder>& fills) {
        Expected e;
        Book book;
        for (int i = 0; i < b.Size(); ++i) {
            // The steps follow the script: orders, stop, target, close at the session's end. Each
            // sees the position the earlier ones left, so another order could change the fills.
            if (i == 2) book.Buy(2, b.C(i), i);
            if (i == 9) book.Close(true, 1, b.C(i));
            if (i == 16) book.SellShort(3, b.C(i), i);
            if (i == 24) book.Close(false, 1, b.C(i));
            // Risk exits: the stop first, each on the whole position.
            double stop = 0, target = 0, close = 0;
            // A long stop is hit when the low reaches the average minus 6. It fills at that price,
            // or at the high when the whole bar lies below it: from 100 the stop is 94, a bar from
            // 93 to 95 fills at 94 and one from 90 to 92 at 92.
            if (book.longs > 0 && b.L(i) <= book.longAverage - 6) {
                // The output is the number of lots closed, so it is read before Close empties the
                // position.
                stop = book.longs;
                book.Close(true, book.longs, std::min(book.longAverage - 6, b.H(i)));
            } else if (book.shorts > 0 && b.H(i) >= book.shortAverage + 6) {
                stop = book.shorts;
                // The mirror case: a short stop fills at the average plus 6, or at the low when
                // the whole bar lies above it.
                book.Close(false, book.shorts, std::max(book.shortAverage + 6, b.L(i)));
            }
            // On a bar that spans both prices the stop has already emptied the position, and the
            // target finds nothing. A target fills at its price or better: from 100 it is 104, but
            // a bar from 105 to 107 fills at 105.
            if (book.longs > 0 && b.H(i) >= book.longAverage + 4) {
                target = book.longs;
                book.Close(true, book.longs, std::max(book.longAverage + 4, b.L(i)));
            } else if (book.shorts > 0 && b.L(i) <= book.shortAverage - 4) {
                target = book.shorts;
                book.Close(false, book.shorts, std::min(book.shortAverage - 4, b.H(i)));
            }
            // The minute bar of 09:14 ends the session 09:00-09:15.
            if (i == 14 && book.longs + book.shorts > 0) {
                // Buy and SellShort close the other side first, so at most one side is open and
                // the sum is its lot count.
                close = book.longs + book.shorts;
                book.Close(book.longs > 0, book.longs + book.shorts, b.C(i));
            }
            e["stop"].push_back(stop);
            e["target"].push_back(target);
            e["close"].push_back(close);
            // The margin is 0.4 of the value at the entry price and not at the current close: one
            // lot at 100 takes 100 * 10 * 0.4 = 400.
            e["margin"].push_back((book.longs * book.longAverage + book.shorts * book.shortAverage) *
                                  kMultiplier * 0.4);
            // The account words do not follow the strategy's own book, so their sum is the same on
            // each bar: 10 * 121 = 1210.
            e["account"].push_back(10.0 * (15 + 2 + 13 + 14 + 16 + 18 + 17 + 19 + 3 + 4));
            e["funds"].push_back(10000);
            // 0 on the bar of the entry itself, and no value while no position is open.
            e["bars"].push_back(book.longs + book.shorts > 0 ? i - book.entryBar : kNaN);
            // UnPlot takes back the value plotted just before it on the same bar.
            e["hidden"].push_back(kNaN);
            // The icon's price arrives as an output under the icon's name, one tick below the low.
            e["mark"].push_back(b.L(i) - 1);
        }
        EXPECT_GE(book.trades, 2);
        fills = book.fills;
        return e;
    },
    [](PluginRun& run, const Bars& b) {
        EXPECT_EQ(run.formula->formula().m_textMap["note"].size(), b.bars.size());
        // One alert per bar, with the warning sound, and each sound once per bar.
        std::vector<std::string> sounds;
        for (std::size_t i = 0; i < b.bars.size(); ++i) {
            // Alert stands before Sound in the script, so the warning comes first in each pair.
            sounds.push_back("警告");
            sounds.push_back("开多");
        }
        EXPECT_EQ(g_host.sounds, sounds);
    }};

// Keeps failure messages to the case name; otherwise GoogleTest would print the bytes of the whole
// struct.
void PrintTo(const ScriptCase& test, std::ostream* out) {
    *out << test.name;
}

class LibraryScripts : public testing::TestWithParam<ScriptCase> {};

TEST_P(LibraryScripts, EnglishAndChineseScriptsGiveTheWorkedOutValuesAndOrders) {
    const ScriptCase& test = GetParam();
    // The cases need this many bars: the last fixed order of the risk case falls on bar 24, and
    // bars 25 to 29 show what follows it.
    const Bars bars{FixtureBars(30)};
    std::vector<HostOrder> fills;
    // Worked out once before anything is built, so both languages and both run modes are held
    // against the same values.
    const Expected expected = test.expect(bars, fills);
    BuildFolder folder;
    for (const auto& [language, text] :
         {std::pair<std::string, std::string>{"En", test.english}, {"Zh", test.chinese}}) {
        SCOPED_TRACE(test.name + language);
        std::string why;
        // The language is part of the class name, which keeps the two plug-ins in the shared
        // folder apart.
        const std::string plugin = folder.Build(text, test.name + language, why);
        ASSERT_FALSE(plugin.empty()) << why;
        PluginRun run(plugin);
        ASSERT_TRUE(run.library.Loaded()) << run.library.Error();
        // A history pass books the orders without sending them; a live one sends each.
        for (int mode : {HIS_DATA, REAL_DATA}) {
            run.Start(mode);
            run.Feed(bars.bars);
            for (const auto& [output, values] : expected)
                ExpectSeries(run.Output(output), values, output);
            ExpectOrders(AsOrders(run.formula->formula().m_fills), fills);
            if (mode == HIS_DATA) {
                EXPECT_TRUE(g_host.orders.empty());
                continue;
            }
            ExpectOrders(g_host.orders, fills);
            // These checks read what the host recorded, so they have to run before the next Start
            // empties it.
            if (test.live) test.live(run, bars);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EveryGroup, LibraryScripts,
                         testing::Values(kMathTextColourLogic, kSeries, kTimeMarketProperty, kStrategy,
                                         kRiskDisplayAccount),
                         [](const testing::TestParamInfo<ScriptCase>& info) { return info.param.name; });

// The suite's own templates, as a new user starts from them.
TEST(LibraryTemplates, TheInstalledTemplatesBuildAndDrawTheirAverages) {
    // An average over 20 bars has its first value on bar 19, so 30 bars leave eleven values to
    // compare.
    const Bars bars{FixtureBars(30)};
    BuildFolder folder;
    // No parameters are set in this test, so the lengths have to match the defaults in the
    // templates.
    for (const auto& [file, outputs] : {std::pair<std::string, std::vector<std::pair<std::string, int>>>{
                                            "template/formula.tpl", {{"MA1", 5}}},
                                        {"template/strategy.tpl", {{"Fast", 5}, {"Slow", 20}}}}) {
        SCOPED_TRACE(file);
        std::string why;
        const std::string plugin =
            folder.Build(ReadInstalled(file), file == "template/formula.tpl" ? "Tpl1" : "Tpl2", why);
        ASSERT_FALSE(plugin.empty()) << why;
        PluginRun run(plugin);
        ASSERT_TRUE(run.library.Loaded()) << run.library.Error();
        run.Start(HIS_DATA);
        run.Feed(bars.bars);
        for (const auto& [output, length] : outputs)
            ExpectSeries(run.Output(output),
                         PerBar(bars, [&](int i) { return bars.Mean(&Bars::C, i, length); }), output);
    }
}

// Scripts real users wrote that once reached g++ in a form it refused.
TEST(LibraryFaults, ChineseNamesWhileWithACallAndAnEmptyThenPartBuildAndRun) {
    const Bars bars{FixtureBars(12)};
    BuildFolder folder;
    std::string why;
    const std::string chinese = folder.Build(R"(参数声明
    数值类型 周期(4);
策略逻辑变量声明
    数值序列类型 均线;
编写开始
    均线 = 平均值(收盘价, 周期);
    输出数值型值("MA", 均线);
编写结束
)",
                                             "ChineseNames", why);
    ASSERT_FALSE(chinese.empty()) << why;
    PluginRun names(chinese);
    ASSERT_TRUE(names.library.Loaded()) << names.library.Error();
    names.Start(HIS_DATA);
    // The host is given the name as the script wrote it, whatever identifier the generated C++
    // uses.
    EXPECT_EQ(names.formula->formula().m_paramNames, std::vector<std::string>{"周期"});
    // Replaces the default of 4 before the first bar. The expected average over 3 bars then shows
    // that the value reached the formula.
    names.formula->SetParameters({3});
    names.Feed(bars.bars);
    ExpectSeries(names.Output("MA"), PerBar(bars, [&](int i) { return bars.Mean(&Bars::C, i, 3); }), "MA");

    // An average over one bar is the close itself, so the loop's limit is 3 and n ends there on
    // each bar. The second part leaves the branch before Else empty.
    const std::string loops = folder.Build(R"(Vars
    Numeric n(0);
    Numeric k(0);
Begin
    n = 0;
    While (n < Average(Close, 1) - Close + 3)
    {
        n = n + 1;
    }
    If (Close > Open)
    Else
        k = 1;
    PlotNumeric("n", n);
    PlotNumeric("k", k);
End
)",
                                           "Loops", why);
    ASSERT_FALSE(loops.empty()) << why;
    PluginRun run(loops);
    ASSERT_TRUE(run.library.Loaded()) << run.library.Error();
    run.Start(HIS_DATA);
    run.Feed(bars.bars);
    ExpectSeries(run.Output("n"), PerBar(bars, [](int) { return 3.0; }), "n");
    // A rising bar takes the empty branch and shows the 0 k starts from; the other bars set 1. A 1
    // carried over from an earlier bar would fail here.
    ExpectSeries(run.Output("k"), PerBar(bars, [&](int i) { return bars.C(i) > bars.O(i) ? 0.0 : 1.0; }),
                 "k");
}

// An imported indicator carries the period its script names, or 0 for the formula's own.
TEST(LibraryFaults, CreateIndicatorWritesThePeriodIntoTheImportText) {
    BuildFolder folder;
    for (const auto& [call, text] : {std::pair<std::string, std::string>{
                                         "Create_Indicator(\"Avgline\", Ref1, 300);", "Avgline|300|Ref1|"},
                                     {"Create_Indicator(\"Avgline\", Ref1);", "Avgline|0|Ref1|"}}) {
        SCOPED_TRACE(call);
        std::string why;
        // Both cases share one folder, so each gets its own class name, chosen by whether the
        // expected text contains the period.
        const std::string plugin = folder.Build(
            "Vars\n    Indicator Ref1;\n    Numeric v(0);\nBegin\n    " + call + "\n    v = Ref1.MA1;\nEnd\n",
            text.find("300") != std::string::npos ? "ImportPeriod" : "ImportOwnPeriod", why);
        ASSERT_FALSE(plugin.empty()) << why;
        PluginRun run(plugin);
        ASSERT_TRUE(run.library.Loaded()) << run.library.Error();
        run.Start(HIS_DATA);
        // No bar has been fed yet: the text has to be in place as soon as the formula is created.
        EXPECT_EQ(run.formula->formula().m_strDescription, text);
    }
    // Writing a period of 0 is not the same as leaving it out, although an omitted one appears as
    // 0 in the import text: the compiler refuses it. Only the translation matters here, so it is
    // called directly and nothing is built.
    KWsyntax_InParam in;
    in.m_strScript = "Vars\n    Indicator Ref1;\nBegin\n    Create_Indicator(\"Avgline\", Ref1, 0);\nEnd\n";
    in.m_strClassName = "BadPeriod";
    in.m_strEngineVer = "V1.1";
    KWsyntax_OutParam out;
    // Has to be fatal, because the next line reads the first error of the list.
    ASSERT_EQ(KWSyntaxCompile(in, out), 1) << "a period must be a whole number of seconds";
    EXPECT_EQ(out.m_vecErrors[0].m_nCode, 15);
}

} // namespace
