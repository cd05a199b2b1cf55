// The installed runtime headers are all a plug-in build needs: a formula in the layout of generated
// code is built with the real compiler outside the suite's build, loaded and run.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>

#include "formula/runtime/tests/plugin_library.h"
#include "platform/tests/temp_dir.h"

namespace {

// Builds a small formula plug-in from text and drives it like a host. The test writes the class
// header and a source joined from three pieces (include lines, the class template with its name
// filled in, the Calculate body) to a temporary folder, and has g++ turn them into a library. It
// then checks the exported symbols, loads the library and feeds it three bars. Each stage works on
// the result of the one before, so the build and the load stop the test when they fail.
const std::string kInclude = std::string(SUITE_OUT_DIR) + "/system/formula/include";
const std::string kClassTemplate = std::string(SUITE_OUT_DIR) + "/system/formula/lib/formula.zep";

// Header and source as the translator lays them out for an indicator with one parameter, one
// series variable, one function object and two outputs.
const char* const kHeader = R"(#include "common.h"
#include "standardFun.h"
#include "userformula.h"

class Probe:public FormulaTemplate
{
public:
	void OutputVar()
	{
		time_Value_type_map["Average"].clear();
		time_Value_type_map["Above"].clear();
	}
public:
	Numeric  Length;
	void IntoValueInit()
	{
		Length = 2;
	}
	void SetFormlaVarString()
	{
		SET_VAR_STRING("Length",2);
	}
	void SetFormlaVar(Numeric varValue)
	{
		PUSH_VAR_VALUE(varValue);
		ADD_VAR_VALUE(Length,0);
	}
public:
	NumericSeries  Spread;
	Numeric  ma1_;
	void InitVar()
	{
		ma1_ = 0;
		if(GetUpdateStatus())
		{
		INSERT_DATA_AUTO(Spread,0);
		}
	}
	void FirstInitVar()
	{
	}
public:
	MA  ma1;
	void USE_MAP
	{
		SET_PTR(ma1);
	}
void ClearFormulaData()
	{
		Spread.clear();
		ma1.ClearFormulaData();
	
FirstInitVar();}
public:
	Probe()
	{
		FORMULA_INIT
		m_strCompileEngineVer="V1.1";
	}
	~Probe()
	{
		ClearFormulaData();
	}
	void SetFormulaName()
	{
		m_fomulaName="Probe";
		m_fomulaChName="Probe";
	}
	Numeric Calculate();
};
)";

// Only Probe.h is written beside the source, so stdafx.h has to come from the installed include
// folder.
const char* const kSourceHead = "#include \"stdafx.h\"\n#include \"Probe.h\"\n";

// Length is 2 from IntoValueInit, so Average is the two-bar mean of the close. Above compares the
// spread stored one line earlier with 0 and plots 1 or 0. Without data the body returns 0.0 and
// plots nothing.
const char* const kCalculate = R"(Numeric Probe::Calculate()
{
	CALCULATE_INIT
if(DataSize()>0)
{
ma1_=ma1.Calculate(Data(0).Close(0),Length);
NsLeft(Spread,0)=Data(0).Close(0)-ma1_;
PlotNumeric("Average",ma1_);
PlotNumeric("Above",Double_Compare(NsRight(Spread,0),0,COMPARE_GREATER));
	return 1;
	}
	else
	{
	return 0.0;
	}
};
)";

// A file that can't be opened gives an empty string, which the test catches before it compiles
// anything.
std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The search starts from the front after each replacement, so the name must not contain the
// placeholder itself or the loop would not end. 11 is the length of "_CLASSNAME_".
std::string WithClassName(std::string text, const std::string& name) {
    for (std::size_t at; (at = text.find("_CLASSNAME_")) != std::string::npos;)
        text.replace(at, 11, name);
    return text;
}

TEST(RuntimeHeadersTest, GeneratedFormulaBuildsWithThePlainCompiler) {
    platform::TempDir dir;
    ASSERT_FALSE(dir.Path().empty());
    const std::string classTemplate = ReadText(kClassTemplate);
    ASSERT_FALSE(classTemplate.empty()) << kClassTemplate;
    platform::WriteFile(dir.File("Probe.h"), kHeader);
    platform::WriteFile(dir.File("Probe.cpp"),
                        kSourceHead + WithClassName(classTemplate, "Probe") + kCalculate);

    // Only the installed folder on the include path, no sanitizer, the compiler's own character set.
    const std::string library = dir.File("Probe.so");
    // Starts at a value other than 0, so an exit code that is never set can't pass for success.
    int exitCode = -1;
    // With -Werror a mere warning in the installed headers fails the build; the compiler's text is
    // kept for the assertion message.
    const std::string output = PluginTest_Run(
        "g++ -std=c++20 -shared -fPIC -Wall -Wextra -Werror -fvisibility=hidden -fvisibility-inlines-hidden "
        "-I" +
            platform::ShellQuote(kInclude) + " " + platform::ShellQuote(dir.File("Probe.cpp")) + " -o " +
            platform::ShellQuote(library) +
            " -Wl,--version-script=" + platform::ShellQuote(kInclude + "/formula_plugin.map"),
        &exitCode);
    ASSERT_EQ(exitCode, 0) << output;
    EXPECT_EQ(PluginTest_DefinedSymbols(library), PluginTest_SevenExports());
    EXPECT_EQ(PluginTest_HasThreadLocalSegment(library), std::optional<bool>(false));

    // The order of declaration matters: locals are destroyed in reverse, so the formula goes
    // before the context it points to, and both go before the library.
    PluginLibrary plugin(library);
    ASSERT_TRUE(plugin.Loaded()) << plugin.Error();
    FormulaHostContext context;
    PluginFormula probe(plugin, &context);
    EXPECT_EQ(probe.formula().m_strCompileEngineVer, "V1.1");
    EXPECT_EQ(probe.formula().m_paramNames, (std::vector<std::string>{"Length"}));
    // With length 2 the averages are (10+14)/2 = 12 and (14+12)/2 = 13; the first bar has no full
    // window and gives NaN.
    const double closes[] = {10, 14, 12};
    for (int i = 0; i < 3; ++i) {
        BarRecord bar{};
        bar.time = 1483228800 + 60 * i;
        bar.close = bar.high = bar.low = bar.open = closes[i];
        probe.AddBar(bar);
    }
    const auto& average = probe.Output("Average");
    const auto& above = probe.Output("Above");
    ASSERT_EQ(average.size(), 3u);
    EXPECT_TRUE(std::isnan(average[0].value));
    EXPECT_DOUBLE_EQ(average[1].value, 12);
    EXPECT_DOUBLE_EQ(average[2].value, 13);
    // The first value is left unchecked, as its spread is 10 minus NaN. The next two spreads are 2
    // and -1.
    ASSERT_EQ(above.size(), 3u);
    EXPECT_EQ(above[1].value, 1); // 14 above its average of 12
    EXPECT_EQ(above[2].value, 0); // 12 below 13
}

} // namespace
