// Series functions against values worked out by hand from their definitions.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "formula/runtime/tests/probe_formula.h"

namespace {

constexpr double kNaN = kFormulaInvalid;

// One pass: a new bar with `input`, or (sameBar) the last bar's input changed; `call` false
// leaves the function uncalled in that pass.
struct Pass {
    double input;
    bool sameBar = false;
    bool call = true;
};

struct SeriesCase {
    std::string name;
    std::function<double(ProbeFormula&, double input, double length)> function;
    double length;
    std::vector<Pass> passes;
    std::vector<double> expected; // one result per called pass
};

double Sum(ProbeFormula& f, double x, double n) {
    return f.sum.Calculate(x, n);
}
double Average(ProbeFormula& f, double x, double n) {
    return f.average.Calculate(x, n);
}
double Ma(ProbeFormula& f, double x, double n) {
    return f.ma.Calculate(x, n);
}
double XAvg(ProbeFormula& f, double x, double n) {
    return f.xaverage.Calculate(x, n);
}
double Ema(ProbeFormula& f, double x, double n) {
    return f.ema.Calculate(x, n);
}
double Up(ProbeFormula& f, double x, double n) {
    return f.turnUp.Calculate(x, n);
}
double Down(ProbeFormula& f, double x, double n) {
    return f.turnDown.Calculate(x, n);
}

// Test names carry the case name; the records print as that name too.
void PrintTo(const SeriesCase& c, std::ostream* out) {
    *out << c.name;
}

class SeriesFunctionTest : public ::testing::TestWithParam<SeriesCase> {};

TEST_P(SeriesFunctionTest, GivesTheWorkedValues) {
    const SeriesCase& c = GetParam();
    ProbeHost host;
    std::vector<double> results;
    double input = 0;
    bool call = false;
    host.formula().step = [&](ProbeFormula& f) {
        if (call) results.push_back(c.function(f, input, c.length));
    };
    for (const Pass& pass : c.passes) {
        input = pass.input;
        call = pass.call;
        if (pass.sameBar)
            host.UpdateLastBar(pass.input);
        else
            host.AddBar(pass.input);
    }
    ASSERT_EQ(results.size(), c.expected.size());
    for (std::size_t i = 0; i < results.size(); ++i) {
        if (std::isnan(c.expected[i]))
            EXPECT_TRUE(std::isnan(results[i])) << "pass " << i << " gave " << results[i];
        else
            EXPECT_DOUBLE_EQ(results[i], c.expected[i]) << "pass " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, SeriesFunctionTest,
    ::testing::Values(
        SeriesCase{"SummationOverFourBars", Sum, 3, {{1}, {2}, {3}, {4}}, {kNaN, kNaN, 6, 9}},
        // A NaN input counts as 0 inside the window.
        SeriesCase{"SummationReadsNaNAsZero", Sum, 2, {{1}, {kNaN}, {3}}, {kNaN, 1, 3}},
        // Length 0 repeats the previous result; the first bar has none.
        SeriesCase{"SummationOfLengthZero", Sum, 0, {{5}, {7}, {9}}, {kNaN, 0, 0}},
        SeriesCase{"MaOverFourBars", Ma, 3, {{1}, {2}, {3}, {4}}, {kNaN, kNaN, 2, 3}},
        SeriesCase{"AverageOverFourBars", Average, 3, {{1}, {2}, {3}, {4}}, {kNaN, kNaN, 2, 3}},
        // A second pass within a bar replaces that bar's input.
        SeriesCase{"MaWithinTheSameBar", Ma, 2, {{1}, {2}, {3, true}}, {kNaN, 1.5, 2}},
        SeriesCase{"XAverageFactorOneHalf", XAvg, 3, {{10}, {20}, {20}}, {10, 15, 17.5}},
        SeriesCase{"XAverageOfLengthZero", XAvg, 0, {{10}, {20}}, {kNaN, kNaN}},
        // First called on the second bar: nothing to start from, then the recursion starts from 0.
        SeriesCase{"XAverageCalledLate", XAvg, 3, {{10, false, false}, {10}, {20}}, {kNaN, 10}},
        SeriesCase{"EmaFactorOneHalf", Ema, 3, {{10}, {20}, {20}}, {10, 15, 17.5}},
        // The NaN reaches the exponential average, which reads it as 0.
        SeriesCase{"EmaPassesNaNOn", Ema, 3, {{10}, {kNaN}}, {10, 5}},
        // A rise after two steps that did not rise (one flat, one down); a second rise is no turn,
        // and a rise before three inputs back are held is none either.
        SeriesCase{"TurnUpAfterTwoStepsNotUp", Up, 3, {{5}, {4}, {4}, {6}, {7}, {3}}, {0, 0, 0, 1, 0, 0}},
        SeriesCase{"TurnUpNeedsTheWholeWindow", Up, 3, {{5}, {4}, {6}}, {0, 0, 0}},
        SeriesCase{"TurnDownAfterTwoStepsNotDown", Down, 3, {{1}, {2}, {2}, {0}, {-1}}, {0, 0, 0, 1, 0}},
        // A missing input makes no turn; length below 2 asks for the one step alone.
        SeriesCase{"TurnDownOverAMissingInput", Down, 2, {{3}, {kNaN}, {1}, {0}}, {0, 0, 0, 0}},
        SeriesCase{"TurnUpOfLengthOne", Up, 1, {{3}, {4}, {4}}, {0, 1, 0}}),
    [](const ::testing::TestParamInfo<SeriesCase>& info) { return info.param.name; });

TEST(SeriesFunctionTest, ClearStartsTheHistoryAgain) {
    ProbeHost host;
    std::vector<double> results;
    host.formula().step = [&](ProbeFormula& f) { results.push_back(f.ma.Calculate(f.Data(0).Close(0), 2)); };
    host.AddBar(1);
    host.AddBar(3);
    FormulaPlugin_Clear<ProbeFormula>(&host.formula());
    EXPECT_TRUE(host.main().bars.empty());
    host.AddBar(5);
    host.AddBar(7);
    ASSERT_EQ(results.size(), 4u);
    EXPECT_DOUBLE_EQ(results[1], 2);
    EXPECT_TRUE(std::isnan(results[2]));
    EXPECT_DOUBLE_EQ(results[3], 6);
}

TEST(SeriesFunctionTest, NestedFunctionsShareTheOuterTables) {
    ProbeHost host;
    ProbeFormula& f = host.formula();
    EXPECT_EQ(f.ma.m_pBoundData, &f.m_boundData);
    EXPECT_EQ(f.ma.m_sum.m_pBoundData, &f.m_boundData);
    EXPECT_EQ(f.ema.m_average.m_pNewBar, &f.m_newBar);
    EXPECT_EQ(f.ma.m_pValueMap, &f.time_Value_type_map);
    // Text outputs stay each object's own.
    EXPECT_EQ(f.ma.m_pTextMap, &f.ma.m_textMap);
}

} // namespace
