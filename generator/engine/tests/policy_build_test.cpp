// Generated strategies built with the real translator, relay and g++ into the user folder, loaded
// in a bare host and run on fixture bars: every operator word and every indicator of the shipped
// FunCall table places the orders worked out here from the bars.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>

#include "formula/runtime/tests/plugin_library.h"
#include "foundation/formula_catalogue.h"
#include "generator/engine/tests/generator_fixture.h"
#include "platform/tests/temp_dir.h"
#include "strategy/policy_engine.h"

namespace {

namespace fs = std::filesystem;
using namespace generator;
using generator_test::GeneratorTest;
using generator_test::kCataloguePath;

// The comparison helpers detect this value with isnan, so the fixture relies on it being a NaN: a
// condition that reads an unset value counts as not met.
constexpr double kNaN = kFormulaInvalid;
// The first period is 1, and a one-bar mean is the price itself, so the expected values below use
// the closes for MA1. The same holds for EMA1 in the next constant, whose weight is 2/(1+1) = 1.
constexpr const char* kMa = "MA 移动平均线组合(1,2,3,4,5)";
constexpr const char* kExpo = "Expoline 指数移动平均线(1,2,3,4,5)";
constexpr const char* kBand = "Bandline 均线通道(1)";
// An indicator without parameters still needs its empty parentheses in the call text.
constexpr const char* kInt = "Intline 持仓量指标()";
constexpr const char* kFalls = "Fallsline 瀑布线(1,1,1,1,1,1)";
constexpr const char* kDevi = "Deviline 乖离率指标(2,3,4)";
constexpr const char* kAvg = "Avgline(5)";
constexpr const char* kTri = "Triavg 三重指数平滑移动平均线(2,2)";

// Closes with rises, falls and repeats; the high and low 2 away, the quote 1 away.
std::vector<BarRecord> FixtureBars() {
    // The values stay small whole numbers, so every order price worked out from them is exact in a
    // double and fills can be compared with ==.
    const int steps[] = {0, 1, 3, 2, 2, 4, 5, 3, 1, 1, 2, 4, 6, 5, 5, 3, 2, 4, 4, 6,
                         7, 5, 3, 3, 1, 2, 5, 4, 4, 6, 8, 7, 5, 5, 6, 3, 2, 2, 4, 5};
    std::vector<BarRecord> bars;
    for (int i = 0; i < 40; ++i) {
        BarRecord bar{};
        // One bar a minute: the 40 bars span 39 minutes, which the day's average further down
        // depends on.
        bar.time = 1700000000 + 60.0 * i;
        bar.close = bar.open = 100 + steps[i];
        bar.high = bar.close + 2;
        bar.low = bar.close - 2;
        bar.askPrice = bar.close + 1;
        bar.bidPrice = bar.close - 1;
        // Runs through 9995 to 10005 in jumps of +7 or -4 (9995, 10002, 9998, 10005, 10001, 9997,
        // 10004), so it falls on both sides of the 10000 that a condition tests and turns upwards
        // several times.
        bar.openInterest = 9995 + (i * 7) % 11;
        bar.volume = 10;
        bars.push_back(bar);
    }
    return bars;
}

// Second implementations of the words, per bar.
using Series = std::vector<double>;

// The record is packed: its fields are read by name, never through a member pointer.
template <class Read> Series Field(const std::vector<BarRecord>& bars, Read read) {
    Series out;
    for (const BarRecord& bar : bars)
        out.push_back(read(bar));
    return out;
}
// The first n - 1 places stay NaN because their window is not full. With n = 2, closes 100 and 101
// give NaN and 100.5. Each window is summed afresh, so no rounding carries from bar to bar.
Series Mean(const Series& x, int n) {
    Series out(x.size(), kNaN);
    for (std::size_t i = n - 1; i < x.size(); ++i) {
        double sum = 0;
        for (int k = 0; k < n; ++k)
            sum += x[i - k];
        out[i] = sum / n;
    }
    return out;
}
// Seeded with the first value, so unlike Mean it has a number on every bar. With n = 2 the weight
// is 2/3: closes 100 and 101 give 100 and 100.667.
Series Ema(const Series& x, int n) {
    Series out(x.size());
    for (std::size_t i = 0; i < x.size(); ++i)
        out[i] = i == 0 ? x[0] : out[i - 1] + 2.0 / (n + 1) * (x[i] - out[i - 1]);
    return out;
}
// The series one bar back (usePreBar 1).
Series Previous(const Series& x) {
    // Bar 0 has no predecessor and stays NaN, which keeps every condition on the previous bar
    // unmet there.
    Series out(x.size(), kNaN);
    for (std::size_t i = 1; i < x.size(); ++i)
        out[i] = x[i - 1];
    return out;
}
// Lets callers look back past the first bar: a negative index reads as NaN. The upper end is not
// checked, so i must stay below the size.
double At(const Series& x, int i) {
    return i < 0 ? kNaN : x[static_cast<std::size_t>(i)];
}
// A difference counts only above 1e-5, so rounding noise between two averages does not decide an
// order.
bool Greater(double a, double b) {
    return !std::isnan(a) && !std::isnan(b) && a - b > 1e-5;
}
// Not the plain negation of Greater: with a NaN on either side both return false. Values within
// 1e-5 of each other count as less or equal here and as Equal too.
bool LessEqual(double a, double b) {
    return !std::isnan(a) && !std::isnan(b) && a - b <= 1e-5;
}
bool Equal(double a, double b) {
    return !std::isnan(a) && !std::isnan(b) && std::fabs(a - b) <= 1e-5;
}
// Needs both series on two bars. Bar 0 can't cross, and neither can bar 1 against a two-bar mean,
// whose bar 0 is NaN. A downward crossing is asked for by swapping the arguments.
bool CrossOver(const Series& a, const Series& b, int i) {
    return Greater(At(a, i), At(b, i)) && LessEqual(At(a, i - 1), At(b, i - 1));
}
// Rises on this bar after two steps that did not rise (sign -1: the same downwards).
bool Turned(const Series& x, int i, double sign) {
    // Three changes need four bars, i - 3 to i.
    if (i < 3) return false;
    for (int k = 0; k < 3; ++k) {
        // Change k = 0 must be positive and changes 1 and 2 must not be. Closes 103, 101, 101, 102
        // give +1, 0, -2 counted back from the newest, which is a turn upwards.
        const double change = sign * (At(x, i - k) - At(x, i - k - 1));
        // The NaN test is needed on its own: NaN > 0 is false, so an unknown older step would
        // otherwise pass as one that did not rise.
        if (std::isnan(change) || (k == 0) != (change > 0)) return false;
    }
    return true;
}

// One order as the strategy books it. The codes used below are 3 open long, 1 open short, 4 close
// long and 2 close short.
struct Fill {
    int direction;
    int lots;
    double price;
    // Compares the price exactly, which works because closes, quotes and offsets are all whole
    // numbers.
    bool operator==(const Fill&) const = default;
};
// GoogleTest finds this by its name and argument type and prints readable fills when two lists
// differ.
void PrintTo(const Fill& f, std::ostream* out) {
    *out << "{" << f.direction << "," << f.lots << "," << f.price << "}";
}

// The order blocks in the script's order (open long, open short, close long, close short) on the
// position they find, with the strategy's lots, offset and prices.
struct Trader {
    Trader(int lots, int offset, bool quotes, bool longReverse)
        : lots(lots), offset(offset), quotes(quotes), longReverse(longReverse) {}
    int lots, offset;
    bool quotes, longReverse;
    // 1 is long, -1 short and 0 flat. It carries over from bar to bar, so one wrong decision early
    // on changes the fills that follow.
    int position = 0;
    std::vector<Fill> fills;
    // The callback holds(group, bar) says whether all conditions of a group are met, with groups 0
    // to 3 in block order. Each block sees the position left by the one before it, so one bar can
    // open and close, but a position closed on a bar is not reopened by the opening blocks until
    // the next bar.
    void Run(const std::vector<BarRecord>& bars, const std::function<bool(int, int)>& holds) {
        for (int i = 0; i < static_cast<int>(bars.size()); ++i) {
            const BarRecord& bar = bars[static_cast<std::size_t>(i)];
            // The offset is added as a plain price, which equals a number of ticks because
            // RunPlugin sets the tick to 1. With close 100, quotes and offset 2, buying costs 101
            // + 2 = 103 and selling brings 99 - 2 = 97.
            const double buy = (quotes ? bar.askPrice : bar.close) + offset;
            const double sell = (quotes ? bar.bidPrice : bar.close) - offset;
            if (holds(0, i) && position == 0) {
                fills.push_back({3, lots, buy});
                position = 1;
            }
            if (holds(1, i) && position == 0) {
                fills.push_back({1, lots, sell});
                position = -1;
            }
            if (holds(2, i) && position == 1) {
                fills.push_back({4, lots, sell});
                position = 0;
                // The reversal books a second order at the same price and leaves the position
                // short, so the close-short block just below can cover it on the same bar.
                if (longReverse) {
                    fills.push_back({1, lots, sell});
                    position = -1;
                }
            }
            if (holds(3, i) && position == -1) {
                fills.push_back({2, lots, buy});
                position = 0;
            }
        }
    }
};

class PolicyBuildTest : public GeneratorTest {
protected:
    void SetUp() override {
        GeneratorTest::SetUp();
        // The translator's class template, with the plug-in's exports.
        CopyBuilt("system/formula/lib/formula.zep");
        // The failing builds further down replace the build script cvt/s_dll under this folder, so
        // each test needs its own copy.
        fs::copy(std::string(SUITE_OUT_DIR) + "/system/formula/include", PathOf("system/formula/include"),
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        fs::copy_file(RUNRELAY_PATH, PathOf("Runrelay"), fs::copy_options::overwrite_existing);
        // Starts empty, so a "1" found later can only have been written by a build.
        WriteFile("system/user/u1/UpdatePolicy", "");
    }

    // A strategy with the settings and conditions, written; its function name.
    std::string Make(const char* name, const ModalOptionInfo& settings,
                     const std::vector<std::tuple<const char*, std::string, std::string>>& conditions) {
        // These checks are EXPECT and not ASSERT because GoogleTest's ASSERT macros return without
        // a value and can't be used in a function that returns one.
        EXPECT_TRUE(Engine().CreatNewPolicy(Fun_GbkToUnicode(name)));
        ModalOptionInfo record = settings;
        EXPECT_TRUE(Engine().SetModalOption(record));
        for (const auto& [group, call, text] : conditions) {
            IndicatorAndOptonData entry;
            EXPECT_EQ(Engine().AddCondition(group, call, text, entry), AutoCreatIndicator::kConditionAdded)
                << text;
        }
        EXPECT_EQ(Engine().GeneratePolicy(), AutoCreatIndicator::kGenerateWritten);
        AutoPolicyInfo info;
        info.displayname = name;
        EXPECT_TRUE(Engine().GetPolicyInfo(info));
        // The engine chooses this name. The plug-in, the script and the compile folder are named
        // after it, not after the display name.
        return info.funcname;
    }

    // The built strategy's history run over the bars: its booked fills.
    std::vector<Fill> RunPlugin(const std::string& funcname, const std::vector<BarRecord>& bars) {
        // Declared before the formula, so it is destroyed after it and the plug-in's code stays
        // loaded as long as the formula exists.
        PluginLibrary library(PathOf("system/user/u1/" + funcname + ".so"));
        EXPECT_TRUE(library.Loaded()) << library.Error();
        // An empty list lets the caller's comparison fail in the ordinary way instead of running a
        // plug-in that is not there.
        if (!library.Loaded()) return {};
        PluginFormula formula(library, nullptr);
        // A tick of 1 makes the script's OneJump() multiples equal to the plain offsets in Trader.
        formula.main().instrument.minChange = 1;
        // Set before the first bar is added, so the whole run is in history mode.
        formula.formula().m_runMode = HIS_DATA;
        for (const BarRecord& bar : bars)
            formula.AddBar(bar);
        std::vector<Fill> fills;
        for (const FormulaFill& fill : formula.formula().m_fills)
            fills.push_back({fill.type, fill.quantity, fill.price});
        return fills;
    }

    // Checks what a successful build leaves behind: the plug-in in the user's folder only, no
    // compile folder, the reload mark and the catalogue flag. The name goes into the SQL text as
    // it is, so it must not hold a quote.
    void ExpectBuilt(const std::string& funcname, const char* name) {
        EXPECT_TRUE(Exists("system/user/u1/" + funcname + ".so"));
        EXPECT_FALSE(Exists("system/formula/standard/" + funcname + ".so"));
        EXPECT_FALSE(Exists("system/formula/" + funcname)) << "the compile folder is removed";
        EXPECT_EQ(ReadFile("system/user/u1/UpdatePolicy"), "1");
        EXPECT_EQ(Rows(kCataloguePath,
                       std::string("select compiled from Function where displayname='") + name + "'"),
                  std::vector<std::string>{"1"});
        EXPECT_TRUE(Engine().IsCompiled());
    }
};

TEST_F(PolicyBuildTest, EveryOperatorWordAndIndicatorBuildsAndPlacesTheWorkedOutOrders) {
    const std::vector<BarRecord> bars = FixtureBars();
    const Series close = Field(bars, [](const BarRecord& b) { return double(b.close); });
    const Series interest = Field(bars, [](const BarRecord& b) { return double(b.openInterest); });

    // On the current bar, the last price: the crossings, "<", ">=" and both turns.
    ModalOptionInfo first;
    // These settings have to agree with the Trader built below: 2 lots, 1 tick, last price instead
    // of quotes and no shift to the previous bar.
    first.openCloseVol = 2;
    first.addPrice = 1;
    first.marketPriceType = 0;
    first.usePreBar = 0;
    const std::string one = Make("组合一", first,
                                 {{kOpenLongGroup, kMa, "MA1上穿MA2"},
                                  {kOpenLongGroup, kFalls, "现价>PB1"},
                                  {kCloseLongGroup, kMa, "MA1下穿MA2"},
                                  {kOpenShortGroup, kExpo, "EMA1<EMA2"},
                                  {kOpenShortGroup, kInt, "OpenInt向上"},
                                  {kCloseShortGroup, kExpo, "EMA1>=EMA2"},
                                  {kCloseShortGroup, kBand, "MAC向下"}});
    ASSERT_TRUE(Engine().CompilePolicy());
    ExpectBuilt(one, "组合一");
    const Series ma2 = Mean(close, 2), ema2 = Ema(close, 2), ma4 = Mean(close, 4);
    Series falls(close.size());
    for (std::size_t i = 0; i < close.size(); ++i)
        falls[i] = (close[i] + ma2[i] + ma4[i]) / 3;
    Trader firstTrader(2, 1, false, false);
    // On these bars the first crossing is on bar 5 (104 over a mean of 103, after 102 on 102),
    // bought at 105. Bar 7 crosses back down (103 under 104) and sells at 102.
    firstTrader.Run(bars, [&](int group, int i) {
        switch (group) {
        case 0:
            return CrossOver(close, ma2, i);
        case 1:
            return Greater(At(ema2, i), At(close, i)) && Turned(interest, i, 1);
        // "<" is written as Greater with the operands swapped, so it keeps the same 1e-5 margin.
        // ">=" becomes LessEqual in the same way below.
        case 2:
            return CrossOver(ma2, close, i);
        default:
            return LessEqual(At(ema2, i), At(close, i)) && Turned(close, i, -1);
        }
    });
    // Guards the comparison after it: two empty lists would also be equal.
    EXPECT_GE(firstTrader.fills.size(), 4u);
    EXPECT_EQ(RunPlugin(one, bars), firstTrader.fills);

    // On the previous bar, the opposing quote, a reversing close: ">", "<=", "=", the last price
    // always on the current bar and an extra operand.
    WriteFile("system/user/u1/UpdatePolicy", "");
    ModalOptionInfo second;
    second.openCloseVol = 1;
    second.addPrice = 2;
    second.marketPriceType = 1;
    second.usePreBar = 1;
    second.longSellSameFlag = 1;
    const std::string two = Make("组合二", second,
                                 {{kOpenLongGroup, kMa, "现价>MA1"},
                                  {kOpenLongGroup, kInt, "OpenInt>10000"},
                                  {kCloseLongGroup, kMa, "MA1<=MA2"},
                                  {kOpenShortGroup, kMa, "MA1=MA2"},
                                  {kOpenShortGroup, kDevi, "Deviline1=0"},
                                  {kCloseShortGroup, kBand, "MAH>MAL"},
                                  {kCloseShortGroup, kAvg, "收盘价>MA1"},
                                  {kCloseShortGroup, kTri, "Triavg>Ref"}});
    ASSERT_TRUE(Engine().CompilePolicy());
    ExpectBuilt(two, "组合二");
    // With usePreBar 1 the indicator values are read one bar back, so each series is computed in
    // full first and shifted afterwards.
    const Series before = Previous(close), beforeMean = Previous(ma2), beforeInterest = Previous(interest);
    Series deviation(close.size());
    for (std::size_t i = 0; i < close.size(); ++i)
        deviation[i] = (close[i] - ma2[i]) / ma2[i] * 100;
    const Series beforeDeviation = Previous(deviation);
    const Series beforeHigh = Previous(Field(bars, [](const BarRecord&b) { return double(b.high); })),
                 beforeLow = Previous(Field(bars, [](const BarRecord&b) { return double(b.low); }));
    // The 40 bars lie within one trading day: the day's average is that of all closes so far.
    Series dayMean(close.size()), rate(close.size());
    for (std::size_t i = 0; i < close.size(); ++i) {
        double sum = 0;
        for (std::size_t k = 0; k <= i; ++k)
            sum += close[k];
        // After four bars with closes 100, 101, 103 and 102 this is 101.5.
        dayMean[i] = sum / double(i + 1);
    }
    // Three passes of the two-bar average, each seeded with its own first value. The rate is the
    // change of the result in ten-thousandths, with 0 on bar 0, where there is no earlier value.
    const Series triple = Ema(Ema(Ema(close, 2), 2), 2);
    for (std::size_t i = 0; i < close.size(); ++i)
        rate[i] = i == 0 ? 0 : (triple[i] - triple[i - 1]) * 10000 / triple[i - 1];
    const Series beforeDayMean = Previous(dayMean), beforeRate = Previous(rate);
    Trader secondTrader(1, 2, true, true);
    // Bar 4 shows the order of the blocks: the long from bar 2 is closed at 99, reversed into a
    // short at 99 and covered at 105, because the close-short conditions hold on that same bar.
    secondTrader.Run(bars, [&](int group, int i) {
        switch (group) {
        case 0:
            // Only the last price is taken from the current bar. MA1 and the open interest come
            // from the bar before, so bar 2 buys as 103 > 101 and 10002 > 10000.
            return Greater(At(close, i), At(before, i)) && Greater(At(beforeInterest, i), 10000);
        case 1:
            return Equal(At(before, i), At(beforeMean, i));
        case 2:
            return LessEqual(At(before, i), At(beforeMean, i));
        default:
            // The high is 4 above the low on each bar, so this part holds from bar 1 on and the
            // other two decide.
            return Greater(At(beforeHigh, i), At(beforeLow, i)) &&
                   Greater(At(before, i), At(beforeDayMean, i)) && Greater(At(beforeRate, i), 0);
        }
    });
    EXPECT_GE(secondTrader.fills.size(), 4u);
    EXPECT_EQ(RunPlugin(two, bars), secondTrader.fills);

    // The terminal's catalogue, reloaded on the mark, lists the strategy and its engine loads it.
    std::vector<FormulaCategory> catalogue;
    ASSERT_TRUE(File_LoadFormulaList(catalogue, "u1"));
    FormulaInfo entry;
    ASSERT_TRUE(File_GetFormulaInfo("组合二", entry));
    // The catalogue keeps a path relative to the program's folder, the same file that ExpectBuilt
    // looked for.
    EXPECT_EQ(entry.dllPath, "system/user/u1/" + two + ".so");
    ASSERT_TRUE(Pm_Init("main"));
    EXPECT_GE(Pm_CreatePolicy(entry.dllPath, 0x6000, 2), 0);
    Pm_Release();
}

TEST_F(PolicyBuildTest, ABuildThatFailsOrCannotRunLeavesTheStrategyNotCompiled) {
    const std::string funcname = Make("失败", ModalOptionInfo{}, {{kOpenLongGroup, kBand, "MAH>MAL"}});
    // Each case changes the build environment and the next one starts from what it left. The relay
    // is removed last, since without it none of the other cases could reach its script.
    struct Case {
        const char* what;
        std::function<void()> arrange;
    } const cases[] = {
        {"the compiler reports an error",
         [] { WriteFile("system/formula/include/cvt/s_dll", "echo 'x.cpp:1: error: y'\n"); }},
        {"the batch fails without saying so",
         [] { WriteFile("system/formula/include/cvt/s_dll", "exit 2\n"); }},
        {"the plug-in never appears", [] { WriteFile("system/formula/include/cvt/s_dll", "echo built\n"); }},
        {"the relay cannot start", [] { fs::remove(PathOf("Runrelay")); }},
    };
    // The first script prints an error line but ends with status 0, the second ends with 2 and
    // prints nothing, the third looks successful but makes no plug-in. Success therefore can't be
    // judged by output or exit status alone.
    for (const Case& c : cases) {
        c.arrange();
        EXPECT_FALSE(Engine().CompilePolicy()) << c.what;
        EXPECT_EQ(Rows(kCataloguePath, "select compiled from Function where displayname='失败'"),
                  std::vector<std::string>{"0"})
            << c.what;
        EXPECT_FALSE(Engine().IsCompiled()) << c.what;
        EXPECT_FALSE(Exists("system/user/u1/" + funcname + ".so")) << c.what;
        // Without the mark the terminal has no reason to reload its catalogue for a strategy that
        // has no plug-in.
        EXPECT_EQ(ReadFile("system/user/u1/UpdatePolicy"), "") << c.what;
    }
    // The translation's sources stay for a look.
    EXPECT_TRUE(Exists("system/formula/" + funcname + "/" + funcname + ".cpp"));
}

} // namespace
