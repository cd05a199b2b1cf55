// End to end: scripts go through KWSyntaxCompile, the installed build template builds them with
// g++ against the installed runtime headers, and a bare host loads the plug-in and compares its
// outputs with the standard indicators'.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "formula/runtime/script_types.h"
#include "formula/runtime/tests/plugin_library.h"
#include "translator/tests/backend_test_support.h"
#include "translator/tests/plugin_build.h"

using namespace backend_test;
using testing::HasSubstr;
using testing::Not;

namespace {

// A program folder of its own for the builds, with the user-function files the editor keeps.
class BuildFolder : public PluginBuildFolder {
public:
    // Appends a translated function to the user-function files, as the editor does.
    void AddFunction(const KWsyntax_OutParam& function) const {
        // Reads the file in full, then writes it back with the new text at its end, so functions
        // added earlier stay. The declaration goes to the header and the definition to the source;
        // a formula that calls the function needs both.
        WriteFile((formula() / "include/userformula.h").string(),
                  ReadFile((formula() / "include/userformula.h").string()) + function.m_strHeader);
        WriteFile((formula() / "functions/userformula.cpp").string(),
                  ReadFile((formula() / "functions/userformula.cpp").string()) + function.m_strSource);
    }

    // Builds a formula's texts as the editor does; the build output, with the exit code in
    // `exitCode`.
    std::string Build(const std::string& className, const KWsyntax_OutParam& formulaTexts,
                      int& exitCode) const {
        return PluginBuild_Run(root(), formula(), className, formulaTexts.m_strHeader,
                               formulaTexts.m_strSource, exitCode);
    }
};

std::string StandardPlugin(const std::string& name) {
    // The standard plug-ins come from the installed tree; the folder made for the build starts
    // without any.
    return std::string(SUITE_OUT_DIR) + "/system/formula/standard/" + name + ".so";
}

// One morning of minute bars that rise and swing, so the averages cross several times.
std::vector<BarRecord> Morning(int count) {
    constexpr double kNineOClock = 1483200000 + 9 * 3600; // 2017-01-01 09:00 in Asia/Shanghai
    std::vector<BarRecord> bars;
    for (int i = 0; i < count; ++i) {
        BarRecord bar{};
        bar.time = kNineOClock + 60.0 * i;
        // The sine repeats about every 17 bars (2 * pi / 0.37) and swings by 25, far more than the
        // drift of 0.8 a bar. In 60 bars the price turns several times, so a short average passes
        // a long one in both directions.
        bar.close = 3000 + 25 * std::sin(i * 0.37) + 0.8 * i;
        bar.open = bar.close;
        bar.high = bar.close + 3;
        bar.low = bar.close - 2;
        bars.push_back(bar);
    }
    return bars;
}

std::vector<double> Values(const std::vector<PlotPoint>& points) {
    std::vector<double> values;
    for (const PlotPoint& point : points)
        values.push_back(point.value);
    return values;
}

void ExpectSameValues(const std::vector<double>& actual, const std::vector<double>& expected,
                      const char* what) {
    // Returns from this helper alone; the calling test goes on. It also keeps the index below
    // within both lists.
    ASSERT_EQ(actual.size(), expected.size()) << what;
    for (std::size_t i = 0; i < actual.size(); ++i) {
        // NaN compares unequal even to itself, so a bar without a value needs its own check.
        if (std::isnan(expected[i]))
            EXPECT_TRUE(std::isnan(actual[i])) << what << " bar " << i;
        else
            EXPECT_DOUBLE_EQ(actual[i], expected[i]) << what << " bar " << i;
    }
}

KWsyntax_OutParam Translate(const KWsyntax_InParam& in) {
    KWsyntax_OutParam out;
    // EXPECT is used because ASSERT can only return from a void function; a failed translation is
    // reported and its texts are returned all the same.
    EXPECT_EQ(Compile(in, out), 0) << (out.m_vecErrors.empty() ? "" : out.m_vecErrors.front().m_strText);
    return out;
}

TEST(TranslatorPluginBuild, MovingAverageCrossoverEqualsTheStandardIndicators) {
    BuildFolder folder;
    folder.AddFunction(Translate(Input(Script("crossover_function.txt"), "CrossAbove", 1, 1)));
    int exitCode = -1;
    const std::string output =
        folder.Build("MaCross", Translate(Input(Script("ma_cross.txt"), "MaCross")), exitCode);
    ASSERT_EQ(exitCode, 0) << output;
    // A shell script can end with 0 although an earlier command failed, so the output is searched
    // as well.
    ASSERT_THAT(output, Not(HasSubstr("error"))) << output;

    EXPECT_EQ(PluginTest_DefinedSymbols(folder.PluginPath("MaCross")), PluginTest_SevenExports());
    PluginLibrary script(folder.PluginPath("MaCross"));
    PluginLibrary averages(StandardPlugin("Avgsheaf"));
    PluginLibrary dayAverage(StandardPlugin("Avgline"));
    ASSERT_TRUE(script.Loaded()) << script.Error();
    ASSERT_TRUE(averages.Loaded()) << averages.Error();
    ASSERT_TRUE(dayAverage.Loaded()) << dayAverage.Error();

    // One context serves the three formulas. Locals go in reverse order, so the formulas are
    // destroyed before the context and the libraries whose code they run.
    FormulaHostContext context;
    PluginFormula cross(script, &context);
    PluginFormula sheaf(averages, &context);
    PluginFormula day(dayAverage, &context);
    EXPECT_EQ(cross.formula().m_strCompileEngineVer, "V1.1");
    EXPECT_EQ(cross.formula().m_paramNames, (std::vector<std::string>{"FastLength", "SlowLength"}));
    EXPECT_TRUE(cross.formula().m_strDescription.empty());
    // Set before the first bar. Lengths 5 and 10 must match the first two averages of Avgsheaf,
    // which runs on its own defaults.
    cross.SetParameters({5, 10});
    for (const BarRecord& bar : Morning(60)) {
        cross.AddBar(bar);
        sheaf.AddBar(bar);
        day.AddBar(bar);
    }
    const std::vector<double> fast = Values(cross.Output("Fast"));
    const std::vector<double> slow = Values(cross.Output("Slow"));
    ExpectSameValues(fast, Values(sheaf.Output("MA1")), "Fast against MA1");
    ExpectSameValues(slow, Values(sheaf.Output("MA2")), "Slow against MA2");
    ExpectSameValues(Values(cross.Output("DayAverage")), Values(day.Output("MA1")),
                     "DayAverage against Avgline");

    // The crossing flag, from the standard averages.
    const std::vector<double> flags = Values(cross.Output("Cross"));
    ASSERT_EQ(flags.size(), fast.size());
    int crossings = 0;
    // Starts at 1, since a crossing needs the bar before. With slow at 3002 throughout, fast going
    // from 3001 to 3004 gives 1; the next bar at 3005 gives 0, as fast was above already. While an
    // average is NaN the comparisons are false and the flag must be 0.
    for (std::size_t i = 1; i < fast.size(); ++i) {
        const bool up = fast[i] > slow[i] && fast[i - 1] <= slow[i - 1];
        EXPECT_EQ(flags[i], up ? 1.0 : 0.0) << "bar " << i;
        crossings += up ? 1 : 0;
    }
    // Without a single crossing the loop would pass on flags that are all 0.
    EXPECT_GT(crossings, 0);
}

TEST(TranslatorPluginBuild, ScriptTextsAndImportsCompileAsData) {
    const std::string script = "Vars Indicator Ref1; Numeric v(0);\nBegin\n"
                               "Create_Indicator(\"Avgline\", Ref1);\nv = Ref1.MA1;\n"
                               "PlotNumeric(\"a\\\", 1);\nPlotNumeric(\"\x81\x5c?\", 2);\nEnd\n";
    KWsyntax_InParam in = Input(script, "Imports");
    // The name would close the string and the class if it were pasted in raw. The built plug-in
    // must compile and give back the same bytes.
    in.m_strFormulaName = "x\";}; int injected() { return 1; } //";
    BuildFolder folder;
    int exitCode = -1;
    const std::string output = folder.Build("Imports", Translate(in), exitCode);
    ASSERT_EQ(exitCode, 0) << output;

    PluginLibrary library(folder.PluginPath("Imports"));
    ASSERT_TRUE(library.Loaded()) << library.Error();
    FormulaHostContext context;
    PluginFormula formula(library, &context);
    EXPECT_EQ(formula.formula().m_fomulaName, in.m_strFormulaName);
    // The import reaches the host as text: indicator name, a 0, then the reference, each closed by
    // "|".
    EXPECT_EQ(formula.formula().m_strDescription, "Avgline|0|Ref1|");
    EXPECT_EQ(formula.formula().time_Value_type_map.count("a\\"), 1u);
    EXPECT_EQ(formula.formula().time_Value_type_map.count("\x81\x5c?"), 1u);
}

// What the debug callback of the debug build saw.
std::vector<int> g_debugLines;
// The callback has no place for state of its own, so the lines go into a global list.
void RecordDebugLine(debugCallBackInfo* info) {
    g_debugLines.push_back(info->m_lineNo);
}

TEST(TranslatorPluginBuild, DebugModeBuildCallsTheDebugCallbackPerStatement) {
    BuildFolder folder;
    folder.AddFunction(Translate(Input(Script("crossover_function.txt"), "CrossAbove", 1, 1)));
    KWsyntax_OutParam debugTexts;
    ASSERT_EQ(Compile(Input(Script("ma_cross.txt"), "MaCrossDebug"), debugTexts, true), 0);
    int exitCode = -1;
    const std::string output = folder.Build("MaCrossDebug", debugTexts, exitCode);
    ASSERT_EQ(exitCode, 0) << output;

    PluginLibrary library(folder.PluginPath("MaCrossDebug"));
    ASSERT_TRUE(library.Loaded()) << library.Error();
    FormulaHostContext context;
    PluginFormula formula(library, &context);
    formula.formula().m_DebugFunPtr = &RecordDebugLine;
    g_debugLines.clear();
    formula.AddBar(Morning(1).front());
    // One call before each statement of the block (from line 11 of the script), then the end mark.
    EXPECT_EQ(g_debugLines.front(), 11);
    EXPECT_EQ(g_debugLines.back(), 999999);
    // The end mark is one of these calls, so at least seven come before it.
    EXPECT_GE(g_debugLines.size(), 8u);
}

} // namespace
