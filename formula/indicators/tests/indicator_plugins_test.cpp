// The eight standard indicator plug-ins as a host sees them: loaded by path from the build's
// program folder, driven through the seven exports, and checked against reference values computed
// here by plain loops.

#include <gtest/gtest.h>
#include <json/json.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "formula/runtime/tests/plugin_library.h"

namespace {

constexpr double kNaN = kFormulaInvalid;
// A name added here gets the export and thread-local checks only; names, defaults and settings are
// checked through a row of the identity table further down.
const char* const kIndicators[] = {"Fallsline", "Avgline",  "Triavg",   "Avgsheaf",
                                   "Expoline",  "Deviline", "Bandline", "Intline"};

std::string PluginPath(const std::string& name) {
    return std::string(SUITE_OUT_DIR) + "/system/formula/standard/" + name + ".so";
}

// 2017-01-01 00:00:00 in the market's time zone (the tests run in Asia/Shanghai).
constexpr double kDay = 1483200000;
// Hours past 23 run on into the next day: At(24 + 9, 0) is 09:00 on 2 January.
constexpr double At(int hour, int minute) {
    return kDay + hour * 3600 + minute * 60;
}

// The open is set to the close, and the fields not named here stay zero from the value
// initialisation.
BarRecord Bar(double time, double close, double high, double low, double openInterest = 0) {
    BarRecord bar{};
    bar.time = time;
    bar.open = close;
    bar.close = close;
    bar.high = high;
    bar.low = low;
    bar.openInterest = openInterest;
    return bar;
}

// A market that rises and swings, one bar a minute from 09:00.
std::vector<BarRecord> SwingingMarket(int count) {
    std::vector<BarRecord> bars;
    for (int i = 0; i < count; ++i) {
        // The swing is at most 25 around a rising line from 3000, so no average comes near 0 and
        // the divisions in the Triavg and Deviline references stay finite. Bar 0 has close 3000,
        // high 3003 and low 2998.
        const double close = 3000 + 25 * std::sin(i * 0.37) + 0.8 * i;
        bars.push_back(Bar(At(9, 0) + 60.0 * i, close, close + 3 + i % 5, close - 2 - i % 3, 1000 + 7 * i));
    }
    return bars;
}

std::vector<double> Closes(const std::vector<BarRecord>& bars) {
    std::vector<double> values;
    for (const BarRecord& bar : bars)
        values.push_back(double{bar.close}); // a copy: packed fields may be unaligned
    return values;
}

// Reference averages, straight from their definitions.
std::vector<double> RefSma(const std::vector<double>& x, int n) {
    // Starts as all invalid, so the bars skipped below keep that mark: with n = 3 the first two
    // stay invalid and the third is the first average.
    std::vector<double> out(x.size(), kNaN);
    for (std::size_t i = 0; i < x.size(); ++i) {
        if (static_cast<int>(i) + 1 < n) continue;
        // Summed afresh for each bar rather than carried along, so no rounding error builds up in
        // the reference.
        double sum = 0;
        for (int k = 0; k < n; ++k)
            sum += x[i - static_cast<std::size_t>(k)];
        out[i] = sum / n;
    }
    return out;
}

std::vector<double> RefEma(const std::vector<double>& x, double n) {
    std::vector<double> out(x.size());
    // n is a double, which keeps this a floating-point division: n = 3 gives 1/2, where integer
    // division would give 0.
    const double a = 2 / (n + 1);
    // The first input is the starting value, so there is no run of invalid bars as in RefSma.
    for (std::size_t i = 0; i < x.size(); ++i)
        out[i] = i == 0 ? x[0] : out[i - 1] + a * (x[i] - out[i - 1]);
    return out;
}

void ExpectSeries(const std::vector<PlotPoint>& actual, const std::vector<double>& expected,
                  const std::string& what) {
    // Guards the indexing below. A failure leaves only this helper; the calling test goes on with
    // its next check.
    ASSERT_EQ(actual.size(), expected.size()) << what;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        // Invalid points are matched with isnan, since NaN equals nothing, not even itself. For
        // numbers the tolerance is relative above 1 and absolute below: 3000 allows 3e-6, 0 allows
        // 1e-9. An invalid point where a number is expected fails EXPECT_NEAR too.
        if (std::isnan(expected[i]))
            EXPECT_TRUE(std::isnan(actual[i].value)) << what << " bar " << i << " gave " << actual[i].value;
        else
            EXPECT_NEAR(actual[i].value, expected[i], 1e-9 * std::max(1.0, std::fabs(expected[i])))
                << what << " bar " << i;
    }
}

// One loaded plug-in with one formula bound to the main data source.
struct Indicator {
    explicit Indicator(const std::string& name) : library(PluginPath(name)) {
        EXPECT_TRUE(library.Loaded()) << name << ": " << library.Error();
        formula = std::make_unique<PluginFormula>(library, &context);
    }
    // Appends to whatever the formula already holds, so a market can be fed in several pieces.
    void Run(const std::vector<BarRecord>& bars) {
        for (const BarRecord& bar : bars)
            formula->AddBar(bar);
    }
    const std::vector<PlotPoint>& Output(const std::string& name) { return formula->Output(name); }

    // The order of these members matters: they are destroyed from last to first, so the formula
    // goes while the library holding its code is still loaded and the context it points to still
    // exists.
    FormulaHostContext context;
    PluginLibrary library;
    std::unique_ptr<PluginFormula> formula;
};

// The comparison is for equality, so a symbol that leaks out of a plug-in fails the test just as a
// missing export does.
TEST(IndicatorPluginsTest, ExportExactlyTheSevenFunctions) {
    for (const char* name : kIndicators)
        EXPECT_EQ(PluginTest_DefinedSymbols(PluginPath(name)), PluginTest_SevenExports()) << name;
}

// An empty optional differs from one that holds false, so a plug-in for which no answer was
// obtained fails as well.
TEST(IndicatorPluginsTest, KeepNoThreadLocalData) {
    for (const char* name : kIndicators)
        EXPECT_EQ(PluginTest_HasThreadLocalSegment(PluginPath(name)), std::optional<bool>(false)) << name;
}

struct Identity {
    std::string name;
    std::string chName;
    std::vector<std::string> params;
    std::vector<double> defaults;
    std::vector<std::string> outputs;
    std::string paramText; // strParam of the settings file beside the plug-in
};
// googletest finds this by argument-dependent lookup and prints the indicator's name in failure
// messages in place of the raw bytes of the struct.
void PrintTo(const Identity& identity, std::ostream* out) {
    *out << identity.name;
}

class IndicatorIdentityTest : public ::testing::TestWithParam<Identity> {};

TEST_P(IndicatorIdentityTest, CarriesItsNamesParametersOutputsAndSettings) {
    const Identity& expected = GetParam();
    Indicator indicator(expected.name);
    const FormulaBase& f = indicator.formula->formula();
    EXPECT_EQ(f.m_strCompileEngineVer, "V1.1");
    EXPECT_EQ(f.m_fomulaName, expected.name);
    EXPECT_EQ(f.m_fomulaChName, expected.chName);
    EXPECT_EQ(f.m_paramNames, expected.params);
    EXPECT_EQ(f.m_paramValues, expected.defaults);
    EXPECT_TRUE(f.m_strDescription.empty());
    EXPECT_EQ(f.m_pHostContext, &indicator.context);
    std::vector<std::string> outputs;
    // No bar has been added yet, so this checks that construction alone creates each output, and
    // creates it empty.
    for (const auto& [name, points] : f.time_Value_type_map) {
        outputs.push_back(name);
        EXPECT_TRUE(points.empty()) << name;
    }
    // The map yields its names in key order while the table lists them in plotting order, so the
    // expected names are sorted first: Triavg, AvgTriavg, Ref becomes AvgTriavg, Ref, Triavg.
    std::vector<std::string> sorted = expected.outputs;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(outputs, sorted);
    // Avgline's own OutputVar touches the "default" entry of the text map, and the access creates
    // it; clearing the text leaves the entry in place.
    EXPECT_EQ(f.m_textMap.size(), expected.name == "Avgline" ? 1u : 0u);

    std::ifstream file(std::string(SUITE_OUT_DIR) + "/system/formula/standard/" + expected.name + ".json",
                       std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    // The file is opened in binary mode so that the line ending is compared as stored. A missing
    // file reads as empty text and also stops the test here.
    ASSERT_TRUE(text.str().ends_with("}\r\n"));
    Json::Value settings;
    std::string errors;
    // newCharReader returns an object the caller owns, hence the unique_ptr.
    const std::unique_ptr<Json::CharReader> reader(Json::CharReaderBuilder().newCharReader());
    ASSERT_TRUE(reader->parse(text.str().data(), text.str().data() + text.str().size(), &settings, &errors));
    // Each of the 20 settings is a JSON string, numbers included, which is why the cycle below is
    // compared with "1" and not with 1.
    EXPECT_EQ(settings.size(), 20u);
    for (const std::string& key : settings.getMemberNames())
        EXPECT_TRUE(settings[key].isString()) << key;
    EXPECT_EQ(settings["strParam"].asString(), expected.paramText);
    EXPECT_EQ(settings["nCycle"].asString(), "1");
    EXPECT_EQ(settings["emCycleType"].asString(), "60");
}

// Each row is one test case, named after its indicator by the lambda at the end; googletest needs
// these names to be unique. The last field of a row is its defaults joined by slashes, empty for
// Intline.
INSTANTIATE_TEST_SUITE_P(
    Table, IndicatorIdentityTest,
    ::testing::Values(Identity{"Fallsline",
                               "Fallsline 瀑布线",
                               {"M1", "M2", "M3", "M4", "M5", "M6"},
                               {4, 6, 9, 13, 18, 24},
                               {"PB1", "PB2", "PB3", "PB4", "PB5", "PB6"},
                               "4/6/9/13/18/24"},
                      Identity{"Avgline", "Avgline", {"Length1"}, {5}, {"MA1"}, "5"},
                      Identity{"Triavg",
                               "Triavg 三重指数平滑移动平均线",
                               {"Length", "SmoothLength"},
                               {14, 9},
                               {"Triavg", "AvgTriavg", "Ref"},
                               "14/9"},
                      Identity{"Avgsheaf",
                               "MA 移动平均线组合",
                               {"MA1", "MA2", "MA3", "MA4", "MA5"},
                               {5, 10, 20, 30, 60},
                               {"MA1", "MA2", "MA3", "MA4", "MA5"},
                               "5/10/20/30/60"},
                      Identity{"Expoline",
                               "Expoline 指数移动平均线",
                               {"N1", "N2", "N3", "N4", "N5"},
                               {5, 10, 20, 30, 60},
                               {"EMA1", "EMA2", "EMA3", "EMA4", "EMA5"},
                               "5/10/20/30/60"},
                      Identity{"Deviline",
                               "Deviline 乖离率指标",
                               {"N1", "N2", "N3"},
                               {5, 10, 20},
                               {"Deviline1", "Deviline2", "Deviline3"},
                               "5/10/20"},
                      Identity{"Bandline", "Bandline 均线通道", {"N1"}, {10}, {"MAH", "MAL", "MAC"}, "10"},
                      Identity{"Intline", "Intline 持仓量指标", {}, {}, {"OpenInt"}, ""}),
    [](const ::testing::TestParamInfo<Identity>& info) { return info.param.name; });

// The worked series-function values, seen through the plug-ins that embed the functions: a 3-bar
// MA is the 3-bar sum (6, 9) divided by 3, and a 3-bar EMA is XAverage with the factor 1/2.
TEST(IndicatorValuesTest, SeriesFunctionsGiveTheWorkedValues) {
    Indicator sums("Avgsheaf");
    // Only the first length matters for this check; the other four merely fill the parameter list.
    sums.formula->SetParameters({3, 5, 5, 5, 5});
    for (int i = 1; i <= 4; ++i)
        sums.formula->AddBar(Bar(At(9, i), i, i, i));
    // The closes are 1, 2, 3, 4, so the first full window is 1 + 2 + 3 at the third bar and two
    // invalid points come before it.
    ExpectSeries(sums.Output("MA1"), {kNaN, kNaN, 6.0 / 3, 9.0 / 3}, "MA1");

    Indicator averages("Expoline");
    averages.formula->SetParameters({3, 5, 5, 5, 5});
    const double closes[] = {10, 20, 20};
    for (int i = 0; i < 3; ++i)
        averages.formula->AddBar(Bar(At(9, i), closes[i], closes[i], closes[i]));
    // 10 is the starting value, then 10 + (20 - 10) / 2 = 15, then 15 + (20 - 15) / 2 = 17.5.
    ExpectSeries(averages.Output("EMA1"), {10, 15, 17.5}, "EMA1");
}

TEST(IndicatorValuesTest, AvgsheafIsInvalidUntilEachLengthIsReached) {
    Indicator indicator("Avgsheaf");
    const std::vector<BarRecord> bars = SwingingMarket(64);
    // Four bars are one short of the smallest default length, 5, so all five lines must still be
    // invalid.
    indicator.Run({bars.begin(), bars.begin() + 4});
    for (int line = 1; line <= 5; ++line)
        ExpectSeries(indicator.Output("MA" + std::to_string(line)), {kNaN, kNaN, kNaN, kNaN}, "4 bars");
    // The same formula goes on from bar 4, which also shows that the early invalid points are
    // kept. With 64 bars in all, the 60-bar line gets five valid points, 59 to 63.
    indicator.Run({bars.begin() + 4, bars.end()});
    const int lengths[] = {5, 10, 20, 30, 60};
    for (int line = 0; line < 5; ++line)
        ExpectSeries(indicator.Output("MA" + std::to_string(line + 1)), RefSma(Closes(bars), lengths[line]),
                     "MA" + std::to_string(line + 1));
}

TEST(IndicatorValuesTest, FallslineWaitsForItsLongestAverage) {
    Indicator indicator("Fallsline");
    // The longest average of PB6 takes 4 * 24 = 96 bars, so 100 bars leave it five valid points to
    // compare.
    const std::vector<BarRecord> bars = SwingingMarket(100);
    indicator.Run(bars);
    const std::vector<double> closes = Closes(bars);
    const int lengths[] = {4, 6, 9, 13, 18, 24};
    for (int line = 0; line < 6; ++line) {
        const int m = lengths[line];
        const std::vector<double> ema = RefEma(closes, m), ma2 = RefSma(closes, 2 * m),
                                  ma4 = RefSma(closes, 4 * m);
        std::vector<double> expected(closes.size());
        // NaN passes through the sum, so a line is expected to be invalid until its 4 * m average
        // exists, although the exponential part has a value from the first bar.
        for (std::size_t i = 0; i < closes.size(); ++i)
            expected[i] = (ema[i] + ma2[i] + ma4[i]) / 3;
        ExpectSeries(indicator.Output("PB" + std::to_string(line + 1)), expected,
                     "PB" + std::to_string(line + 1));
    }
    // PB1 with M1 = 4 needs 16 bars for its longest average.
    const auto& pb1 = indicator.Output("PB1");
    // Points count from 0, so index 14 is the 15th bar and index 15 the 16th.
    EXPECT_TRUE(std::isnan(pb1[14].value));
    EXPECT_FALSE(std::isnan(pb1[15].value));
}

TEST(IndicatorValuesTest, ExpolineTakesTheHostsParameters) {
    Indicator indicator("Expoline");
    // Set before the first bar, so the whole series uses them. The length 61 exceeds the 40 bars
    // on purpose of no wait: an exponential average is valid from its first bar.
    indicator.formula->SetParameters({3, 7, 12, 30, 61});
    const std::vector<BarRecord> bars = SwingingMarket(40);
    indicator.Run(bars);
    const double lengths[] = {3, 7, 12, 30, 61};
    for (int line = 0; line < 5; ++line)
        ExpectSeries(indicator.Output("EMA" + std::to_string(line + 1)), RefEma(Closes(bars), lengths[line]),
                     "EMA" + std::to_string(line + 1));
}

TEST(IndicatorValuesTest, TicksWithinABarReplaceTheLastPoint) {
    Indicator indicator("Expoline");
    std::vector<BarRecord> bars = SwingingMarket(12);
    indicator.Run(bars);
    bars.back().close += 40;
    // The last point must be worked out again from the bar before it, not from its own earlier
    // value. With N1 = 5 the factor is 1/3, so raising the close by 40 raises the point by 40/3;
    // the size check shows that no 13th point was added.
    indicator.formula->UpdateLastBar(bars.back());
    ExpectSeries(indicator.Output("EMA1"), RefEma(Closes(bars), 5), "EMA1 after the tick");
}

TEST(IndicatorValuesTest, TriavgIsTheRateOfTheTripleAverage) {
    Indicator indicator("Triavg");
    const std::vector<BarRecord> bars = SwingingMarket(50);
    indicator.Run(bars);
    // Each pass starts at the first value of its input, so the triple average exists from bar 0
    // and the rate from bar 1.
    const std::vector<double> triple = RefEma(RefEma(RefEma(Closes(bars), 14), 14), 14);
    std::vector<double> rate(bars.size(), 0.0); // the first bar has no earlier average: written as 0
    // A rise of the triple average from 3000 to 3003 gives 3 * 10000 / 3000 = 10.
    for (std::size_t i = 1; i < bars.size(); ++i)
        rate[i] = (triple[i] - triple[i - 1]) * 10000 / triple[i - 1];
    ExpectSeries(indicator.Output("Triavg"), rate, "Triavg");
    // The 0 written for bar 0 counts as a value: the first average, at bar 8, is taken over that 0
    // and eight real rates.
    ExpectSeries(indicator.Output("AvgTriavg"), RefSma(rate, 9), "AvgTriavg");
    ExpectSeries(indicator.Output("Ref"), std::vector<double>(bars.size(), 0.0), "Ref");
}

TEST(IndicatorValuesTest, DevilineIsTheDeviationInPercent) {
    Indicator indicator("Deviline");
    const std::vector<BarRecord> bars = SwingingMarket(30);
    indicator.Run(bars);
    const std::vector<double> closes = Closes(bars);
    const int lengths[] = {5, 10, 20};
    for (int line = 0; line < 3; ++line) {
        const std::vector<double> average = RefSma(closes, lengths[line]);
        std::vector<double> expected(closes.size());
        // A close of 102 over an average of 100 gives 2. Where the average is still invalid, NaN
        // carries through and the expected point is invalid too.
        for (std::size_t i = 0; i < closes.size(); ++i)
            expected[i] = (closes[i] - average[i]) / average[i] * 100;
        ExpectSeries(indicator.Output("Deviline" + std::to_string(line + 1)), expected,
                     "Deviline" + std::to_string(line + 1));
    }

    // An average of 0 leaves no finite value: stored as invalid.
    Indicator zero("Deviline");
    // Six bars are one more than the 5-bar average needs, so the invalid last point comes from
    // dividing by the average of 0 and not from a window still filling.
    for (int i = 0; i < 6; ++i)
        zero.formula->AddBar(Bar(At(9, i), 0, 0, 0));
    EXPECT_TRUE(std::isnan(zero.Output("Deviline1").back().value));
}

TEST(IndicatorValuesTest, BandlineOnAFlatMarketIsTheMarket) {
    Indicator flat("Bandline");
    for (int i = 0; i < 3; ++i)
        flat.formula->AddBar(Bar(At(9, i), 100, 100, 100));
    // With equal inputs each step adds a factor times 0, so the lines sit at 100 from the first
    // bar.
    for (const char* output : {"MAH", "MAL", "MAC"})
        ExpectSeries(flat.Output(output), {100, 100, 100}, output);

    Indicator swinging("Bandline");
    // Here highs lie at least 3 above the close and lows at least 2 below it, so outputs written
    // in the wrong order would show, which the flat market cannot reveal.
    const std::vector<BarRecord> bars = SwingingMarket(25);
    swinging.Run(bars);
    std::vector<double> highs, lows;
    for (const BarRecord& bar : bars) {
        highs.push_back(double{bar.high});
        lows.push_back(double{bar.low});
    }
    ExpectSeries(swinging.Output("MAH"), RefEma(highs, 10), "MAH");
    ExpectSeries(swinging.Output("MAL"), RefEma(lows, 10), "MAL");
    ExpectSeries(swinging.Output("MAC"), RefEma(Closes(bars), 10), "MAC");
}

TEST(IndicatorValuesTest, IntlineFollowsOpenInterestOnceBarsArrive) {
    Indicator indicator("Intline");
    // A pass with the source bound but no bar in it returns 1 and must plot nothing; a stray point
    // would shift the values of the two bars below.
    EXPECT_EQ(indicator.library.execute(&indicator.formula->formula()), 1);
    EXPECT_TRUE(indicator.Output("OpenInt").empty());
    indicator.formula->AddBar(Bar(At(9, 0), 10, 11, 9, 1200));
    indicator.formula->AddBar(Bar(At(9, 1), 10, 11, 9, 1234));
    ExpectSeries(indicator.Output("OpenInt"), {1200, 1234}, "OpenInt");
}

TEST(IndicatorValuesTest, AvglineStartsANewDayAfterTheAfternoonClose) {
    Indicator indicator("Avgline");
    indicator.formula->AddBar(Bar(At(14, 55), 10, 10, 10));
    indicator.formula->AddBar(Bar(At(21, 0), 20, 20, 20)); // night session: a new trading day
    indicator.formula->AddBar(Bar(At(23, 0), 40, 40, 40));
    indicator.formula->AddBar(Bar(At(24 + 9, 0), 50, 50, 50)); // the night belongs to this day
    // The 14:55 close stays out of the later points: 20, then (20 + 40) / 2 = 30, then (20 + 40 +
    // 50) / 3.
    ExpectSeries(indicator.Output("MA1"), {10, 20, 30, 110.0 / 3}, "MA1");

    // Passes on the same bar change nothing, even when its close changes.
    indicator.formula->UpdateLastBar(Bar(At(24 + 9, 0), 90, 90, 90));
    // Had the new close entered the average, the result would be (20 + 40 + 90) / 3 = 50.
    EXPECT_NEAR(indicator.Output("MA1").back().value, 110.0 / 3, 1e-12);

    // After a clear the recalculation starts a fresh day.
    EXPECT_TRUE(indicator.library.clear(&indicator.formula->formula()));
    // The clear removes the plotted points along with the running average, so the next bar is
    // written as point 0.
    EXPECT_TRUE(indicator.Output("MA1").empty());
    indicator.formula->AddBar(Bar(At(24 + 21, 0), 7, 7, 7));
    ExpectSeries(indicator.Output("MA1"), {7}, "MA1 after the clear");
}

TEST(IndicatorValuesTest, ExportsRefuseWhatIsNotTheirs) {
    Indicator indicator("Bandline");
    EXPECT_FALSE(indicator.library.destroy(nullptr));
    DataSourceRecord source;
    FormulaBase& f = indicator.formula->formula();
    // bind returns a record other than the one passed in, and that returned pointer is what unbind
    // accepts.
    DataSourceRecord* second = indicator.library.bind(&source, &f);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, &indicator.formula->main());
    indicator.library.unbind(&source, &f); // the host's own record was never bound
    // DataSize counts bound sources, not bars: the main one and the second. It falls to 1 only
    // when the bound record itself is released.
    EXPECT_EQ(f.DataSize(), 2);
    indicator.library.unbind(second, &f);
    EXPECT_EQ(f.DataSize(), 1);
}

} // namespace
