#pragma once

// What the tests of the shipped function library share: the install tree as the program folder
// (its catalogue formula.db and class template, unchanged), a build folder with a copy of the
// installed runtime headers, fixture bars and a host whose callbacks record what the formula asks.
// Narrow literals of the tests are GBK text already, as scripts are.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "formula/runtime/tests/plugin_library.h"
#include "platform/program_dir.h"
#include "translator/scriptweld.h"
#include "translator/tests/plugin_build.h"

namespace library_test {

// The translator reads the installed catalogue and class template.
class InstallTreeEnvironment : public testing::Environment {
public:
    void SetUp() override { platform::SetProgramDirForTesting(std::string(SUITE_OUT_DIR) + "/"); }
};

// Translates GBK scripts and builds them in a folder of its own.
class BuildFolder : public PluginBuildFolder {
public:
    // The plug-in path, or empty with the reason in `why`.
    std::string Build(const std::string& script, const std::string& className, std::string& why,
                      int kind = 0) const {
        KWsyntax_InParam in;
        in.m_strScript = script;
        in.m_strClassName = className;
        in.m_strFormulaName = className;
        in.m_strDisplayName = className;
        in.m_nKind = kind;
        in.m_strEngineVer = "V1.1";
        KWsyntax_OutParam out;
        if (KWSyntaxCompile(in, out) != 0) {
            const translator::CompileError* first = out.m_vecErrors.empty() ? nullptr : &out.m_vecErrors[0];
            why = "translation: " + (first ? std::to_string(first->m_nCode) + " " + first->m_strText +
                                                 " line " + std::to_string(first->m_nLine)
                                           : std::string("?"));
            return {};
        }
        int exitCode = -1;
        const std::string output =
            PluginBuild_Run(root(), formula(), className, out.m_strHeader, out.m_strSource, exitCode);
        if (exitCode != 0) {
            why = "build: " + output;
            return {};
        }
        return PluginPath(className);
    }
};

// What a formula asked of its host.
struct HostOrder {
    std::string code;
    int direction;
    int volume;
    double price;
};
struct HostRecord {
    std::vector<HostOrder> orders;
    std::vector<std::string> sounds;
    std::vector<int> selectors;
};
inline HostRecord g_host;

inline const FormulaHostCallbacks kRecordingCallbacks{
    [](std::string, int, int) { return kFormulaInvalid; },
    [](std::string code, int direction, int volume, double price, int) {
        g_host.orders.push_back({code, direction, volume, price});
        return volume;
    },
    [](int, std::string name) {
        g_host.sounds.push_back(name);
        return 1;
    },
    // Trading figures: ten times the selector, so each word shows which one it asked for.
    [](std::string, int, int selector) {
        g_host.selectors.push_back(selector);
        return selector * 10.0;
    }};

// Minute bars from 2017-01-03 09:00 local time that rise and swing, so averages cross.
inline std::vector<BarRecord> FixtureBars(int count) {
    std::tm start{};
    start.tm_year = 117;
    start.tm_mon = 0;
    start.tm_mday = 3;
    start.tm_hour = 9;
    start.tm_isdst = -1;
    const double first = static_cast<double>(std::mktime(&start));
    std::vector<BarRecord> bars;
    for (int i = 0; i < count; ++i) {
        BarRecord bar{};
        BarRecord_SetCode(bar, "rb1705");
        bar.time = first + 60.0 * i;
        // Worked out in locals: the packed record's fields must not bind to std::max's references.
        const double close = std::round((3000 + 12 * std::sin(i * 0.55) + 0.7 * i) * 10) / 10;
        const double open = close + (i % 3) - 1;
        bar.close = close;
        bar.open = open;
        bar.high = std::max(open, close) + 2 + i % 2;
        bar.low = std::min(open, close) - 1.5;
        bar.volume = 100 + 7 * i;
        bar.openInterest = 5000 + 3 * i;
        bar.bidPrice = close - 1;
        bar.askPrice = close + 1;
        bar.bidVolume = 4;
        bar.askVolume = 6;
        bars.push_back(bar);
    }
    return bars;
}

// Values of a line output.
inline std::vector<double> Values(const std::vector<PlotPoint>& points) {
    std::vector<double> values;
    for (const PlotPoint& point : points)
        values.push_back(point.value);
    return values;
}

// `actual` equals the expected value of every bar (NaN for NaN), within 1e-9.
inline void ExpectSeries(const std::vector<double>& actual, const std::vector<double>& expected,
                         const std::string& what) {
    ASSERT_EQ(actual.size(), expected.size()) << what;
    for (std::size_t i = 0; i < actual.size(); ++i) {
        if (std::isnan(expected[i]))
            EXPECT_TRUE(std::isnan(actual[i])) << what << " bar " << i << " is " << actual[i];
        else
            EXPECT_NEAR(actual[i], expected[i], 1e-9) << what << " bar " << i;
    }
}

} // namespace library_test
