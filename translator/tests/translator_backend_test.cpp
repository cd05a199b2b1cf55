/*
 * Runs scripts through the translator's entry points and checks the C++ header and source they
 * give, the lists that go with them and the numbered errors. A typical test builds an Input from a
 * script, passes it to Compile and looks into the KWsyntax_OutParam it fills; whole texts are
 * compared with golden files, single rules with short fragments. Two tables drive the
 * parameterized tests, one of scripts that translate and one of scripts that fail. One entry point
 * test also writes a row into the function database below ProgramFolder().
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "translator/tests/backend_test_support.h"

using namespace backend_test;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::Not;

namespace {

// Golden texts: tests/golden/<name>.h and .cpp. TRANSLATOR_UPDATE_GOLDEN=1 rewrites them from the
// current output (for review in the diff) instead of comparing.
void ExpectGolden(const std::string& name, const KWsyntax_OutParam& out) {
    const std::string base = std::string(SUITE_SOURCE_DIR) + "/translator/tests/golden/" + name;
    // Only the presence of the variable counts, so an empty value rewrites as well. The early
    // return means nothing is compared in such a run.
    if (std::getenv("TRANSLATOR_UPDATE_GOLDEN") != nullptr) {
        WriteFile(base + ".h", out.m_strHeader);
        WriteFile(base + ".cpp", out.m_strSource);
        return;
    }
    EXPECT_EQ(out.m_strHeader, ReadFile(base + ".h")) << "header of " << name;
    EXPECT_EQ(out.m_strSource, ReadFile(base + ".cpp")) << "source of " << name;
}

// One translation and the pair of files it must match. `golden` is apart from `script` because one
// script is translated with and without debug, giving two pairs.
struct GoldenCase {
    const char* golden;
    const char* script;
    const char* className;
    int kind;
    int returnType;
    bool debug;
};

class TranslatorGoldenTest : public testing::TestWithParam<GoldenCase> {};

TEST_P(TranslatorGoldenTest, GeneratesTheLaidOutHeaderAndSource) {
    const GoldenCase& c = GetParam();
    KWsyntax_OutParam out;
    ASSERT_EQ(Compile(Input(Script(c.script), c.className, c.kind, c.returnType), out, c.debug), 0)
        << (out.m_vecErrors.empty() ? "" : out.m_vecErrors.front().m_strText);
    ExpectGolden(c.golden, out);
    // Checked apart from the golden files, so it also holds in a run that rewrites them, where
    // ExpectGolden compares nothing.
    if (!c.debug) {
        EXPECT_THAT(out.m_strHeader, Not(HasSubstr("g_callBackInfo")));
        EXPECT_THAT(out.m_strSource, Not(HasSubstr("g_callBackInfo")));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, TranslatorGoldenTest,
    testing::Values(GoldenCase{"indicator", "indicator_en.txt", "GapAverage", 0, 4, false},
                    // The Chinese keywords give the same class; only the blanks around "&&" differ,
                    // since 并且 becomes " and ", which the operator table widens.
                    GoldenCase{"indicator_zh", "indicator_zh.txt", "GapAverage", 0, 4, false},
                    GoldenCase{"indicator_debug", "indicator_en.txt", "GapAverage", 0, 4, true},
                    GoldenCase{"indicator_zh_debug", "indicator_zh.txt", "GapAverage", 0, 4, true},
                    GoldenCase{"crossover_function", "crossover_function.txt", "CrossOver", 1, 1, false},
                    GoldenCase{"string_function", "string_function.txt", "UnitText", 1, 7, false}),
    [](const testing::TestParamInfo<GoldenCase>& info) {
        // Test names may hold only letters, digits and underscores, so the extension goes; the
        // suffix keeps both runs of one script apart: "indicator_en.txt" gives "indicator_en" and
        // "indicator_en_debug".
        std::string name = info.param.script;
        name = name.substr(0, name.find('.'));
        return name + (info.param.debug ? "_debug" : "");
    });

TEST(TranslatorOutput, ReportsParametersOutputsAndFunctionTypes) {
    KWsyntax_OutParam out;
    out.m_vecOutputs.push_back("\"kept\"");
    ASSERT_EQ(Compile(Input(Script("indicator_en.txt"), "GapAverage"), out), 0);
    EXPECT_EQ(out.m_strClassName, "GapAverage");
    std::vector<std::string> params;
    // Type, name and default are joined into one text, so a single ElementsAre checks all three
    // and the declaration order: type 4, name Length and default 5 give "4 Length=5".
    for (const translator::ParamInfo& param : out.m_vecParams)
        params.push_back(std::to_string(param.m_nType) + " " + param.m_strName + "=" + param.m_strDefault);
    EXPECT_THAT(params, ElementsAre("4 Length=5", "1 ShowGap=true", "4 Offset=2"));
    // The output list is appended to, not replaced.
    EXPECT_THAT(out.m_vecOutputs, ElementsAre("\"kept\"", "\"MA1\"", "\"Gap\""));
    EXPECT_THAT(out.m_vecFunTypes, ElementsAre("AverageFC"));
}

TEST(TranslatorOutput, EveryMathCallHasAHolderOfItsOwn) {
    const std::string script =
        "Vars Numeric a(1); Numeric b(2); Numeric c(0);\nBegin\nc = Sqr(a) + Sqr(b);\nEnd\n";
    KWsyntax_OutParam out;
    ASSERT_EQ(Compile(Input(script, "Squares"), out), 0);
    // Both calls are lifted out in front of the statement. With one shared holder the second would
    // overwrite the first: for a = 1 and b = 2 the sum would be 4 + 4 = 8 instead of 1 + 4 = 5.
    EXPECT_THAT(out.m_strSource, HasSubstr("pow_1=pow(a,2);\npow_2=pow(b,2);\n;\nc=pow_1 + pow_2;\n"));
    EXPECT_THAT(out.m_strHeader, HasSubstr("\tNumeric  pow_1;\n\tNumeric  pow_2;\n"));
}

TEST(TranslatorOutput, TwoCallsOfOneFunctionGetTwoMembers) {
    const std::string script =
        "Vars Numeric x(0);\nBegin\nx = XAverage(Close, 3) + XAverage(Close, 5);\nx = 1 CrossOver 2;\nEnd\n";
    KWsyntax_OutParam out;
    ASSERT_EQ(Compile(Input(script, "Twice"), out), 0);
    // The number runs on across functions instead of starting again for each, so CrossOver gets 3
    // after the two averages.
    EXPECT_THAT(out.m_strHeader,
                HasSubstr("\tXAverage  xaverage1;\n\tXAverage  xaverage2;\n\tCrossOver  crossover3;\n"));
    EXPECT_THAT(out.m_strSource, HasSubstr("xaverage1_=xaverage1.Calculate(Data(0).Close(0),3);\n"
                                           "xaverage2_=xaverage2.Calculate(Data(0).Close(0),5);\n"));
    // The infix form passes its two operands as the arguments, and its call stays in place instead
    // of going through a holder such as xaverage1_.
    EXPECT_THAT(out.m_strSource, HasSubstr("x=crossover3.Calculate(1,2);\n"));
    EXPECT_THAT(out.m_vecFunTypes, ElementsAre("XAverage", "CrossOver"));
}

TEST(TranslatorOutput, NumericParametersAfterOtherTypesReadTheirOwnHostValue) {
    const std::string script = "Params Bool On(True); String Tag(\"t\"); Numeric Length(5);\nBegin\nEnd\n";
    KWsyntax_OutParam out;
    ASSERT_EQ(Compile(Input(script, "Mixed"), out), 0);
    // Hosts push one value per Numeric parameter, so Length is the first of them.
    EXPECT_THAT(out.m_strHeader, HasSubstr("\t\tPUSH_VAR_VALUE(varValue);\n\t\tADD_VAR_VALUE(Length,0);\n"));
    EXPECT_THAT(out.m_strHeader, HasSubstr("\t\tSET_VAR_STRING(\"Length\",5);\n"));
}

TEST(TranslatorOutput, ExpressionsAndSeriesAccessTakeTheirRuntimeForms) {
    const std::string script = "Vars NumericSeries X; Numeric y(0); Bool f(False);\nBegin\n"
                               "y = X[2] + Close[1] + Data2.Close + TrueHigh;\n"
                               "f = y <> 1 Or y != 2 And -y < 3;\n"
                               "X = y;\n"
                               "For y = 10 DownTo 1 { f = y >= 2; }\n"
                               "While (y < 3) { y = y + 1; Break; }\n"
                               "Return X[1];\nEnd\n";
    KWsyntax_OutParam out;
    ASSERT_EQ(Compile(Input(script, "Forms"), out), 0) << out.m_vecErrors.front().m_strText;
    // TrueHigh is a call even without parentheses and is lifted out first. A bar word without a
    // source reads Data(0), and one without an index reads offset 0, so Data2.Close becomes
    // Data(2).Close(0).
    EXPECT_THAT(out.m_strSource,
                HasSubstr("truehigh1_=truehigh1.Calculate();\n;\n"
                          "y=NsRight(X,2) + Data(0).Close(1) + Data(2).Close(0) + truehigh1_;\n"));
    // Ordering comparisons go through Double_Compare, while <> and != both become a plain
    // operator.
    EXPECT_THAT(out.m_strSource, HasSubstr("f=y  !=  1 || y != 2 && Double_Compare( - y,3,COMPARE_LESS);\n"));
    EXPECT_THAT(out.m_strSource, HasSubstr("NsLeft(X,0)=y;\n"));
    // DownTo turns the test to >= and the step to -1. Counter and limit go through DoubleToInt, so
    // fractions do not enter the loop test.
    EXPECT_THAT(out.m_strSource,
                HasSubstr("for(y=10;DoubleToInt(y)>=DoubleToInt(1);y=DoubleToInt(y)-1)\n\t{\n"
                          "\tf=Double_Compare(y,2,COMPARE_GREATER_EQUAL);\n\t}\n"));
    EXPECT_THAT(out.m_strSource,
                HasSubstr("while(Double_Compare(y,3,COMPARE_LESS))\n{\ny=y + 1;\nbreak;}\n"));
    EXPECT_THAT(out.m_strSource, HasSubstr("return Ns(X,1);\n"));
}

TEST(TranslatorOutput, ScriptTextsCannotBringCodeIntoTheClass) {
    // A script string knows no escapes: the backslash is its last byte, and a GBK character whose
    // trail byte is a backslash stays one character.
    const std::string script = "Begin\nPlotNumeric(\"a\\\", 1);\nPlotNumeric(\"\x81\x5c\", 2);\nEnd\n";
    KWsyntax_InParam in = Input(script, "Escapes");
    in.m_strFormulaName = "x\";system(\"id\");//";
    in.m_strEngineVer = "V1.1\"\n#include <evil>";
    KWsyntax_OutParam out;
    ASSERT_EQ(Compile(in, out), 0);
    // The script text is the two bytes a and backslash; the header doubles the backslash, so that
    // it can't swallow the closing quote.
    EXPECT_THAT(out.m_strHeader, HasSubstr("\t\ttime_Value_type_map[\"a\\\\\"].clear();\n"));
    // The lead byte comes out in octal. An octal escape ends after three digits, so what follows
    // can't run into it, as it could with a hex escape.
    EXPECT_THAT(out.m_strHeader, HasSubstr("\t\ttime_Value_type_map[\"\\201\\\\\"].clear();\n"));
    EXPECT_THAT(out.m_strHeader, HasSubstr("m_fomulaName=\"x\\\";system(\\\"id\\\");//\";"));
    EXPECT_THAT(out.m_strHeader, HasSubstr("m_strCompileEngineVer=\"V1.1\\\"\\n#include <evil>\";"));
    EXPECT_THAT(out.m_vecOutputs, ElementsAre("\"a\\\"", "\"\x81\x5c\""));

    KWsyntax_OutParam refused;
    // A class name is used as an identifier and can't be escaped, so one that isn't an identifier
    // is refused with one error and no header.
    EXPECT_EQ(Compile(Input("Begin\nEnd\n", "X{};int y"), refused), 1);
    EXPECT_TRUE(refused.m_strHeader.empty());
}

TEST(TranslatorOutput, ImportedIndicatorsAreListedOnceUnderTheirReference) {
    const std::string script = "Vars Indicator Ref1; Indicator K1; Numeric v(0);\nBegin\n"
                               "Create_Indicator(\"Avgline\", Ref1);\nCreate_Indicator(\"Other\", Ref1);\n"
                               "Create_Indicator(\"K\xcf\xdf\", K1);\n"
                               "v = Ref1.MA1 + K1.Close[1];\nEnd\n";
    KWsyntax_OutParam out;
    ASSERT_EQ(Compile(Input(script, "Imports"), out), 0) << out.m_vecErrors.front().m_strText;
    // The second Create_Indicator for Ref1 leaves the first in force, so "Other" is absent. K1
    // comes first although it is created last, so the list doesn't follow the order of the calls.
    EXPECT_THAT(out.m_strHeader, HasSubstr("\t\tm_strIndicatorVec.push_back(\"K\\317\\337@K1\");\n"
                                           "\t\tm_strIndicatorVec.push_back(\"Avgline@Ref1\");\n\t}\n"));
    // The index becomes the second argument, and 0 where the script gives none: Ref1.MA1 reads
    // offset 0, K1.Close[1] offset 1.
    EXPECT_THAT(out.m_strSource, HasSubstr("v=GetIndicatorValue(\"Ref1@MA1\",0,m_PolicyId) + "
                                           "GetIndicatorValue(\"K1@Close\",1,m_PolicyId);\n"));

    // The K-line pseudo-indicator has bar words only; names that would break the import text are refused.
    KWsyntax_OutParam bad;
    Compile(Input("Vars Indicator K1; Numeric v(0);\nBegin\nCreate_Indicator(\"K\xcf\xdf\", K1);\nv = "
                  "K1.MA1;\nEnd\n",
                  "Imports"),
            bad);
    ASSERT_FALSE(bad.m_vecErrors.empty());
    // MA1 is not a bar word, so it counts as an unknown name, with the same code 12 as an
    // undeclared variable.
    EXPECT_EQ(bad.m_vecErrors.front().m_nCode, 12);
    KWsyntax_OutParam separator;
    // The import text separates its fields with "|", as in "Avgline|0|Ref1|", so a name holding
    // one would split into two fields.
    Compile(Input("Vars Indicator R; \nBegin\nCreate_Indicator(\"a|b\", R);\nEnd\n", "Imports"), separator);
    ASSERT_FALSE(separator.m_vecErrors.empty());
    EXPECT_EQ(separator.m_vecErrors.front().m_nCode, 15);
}

struct ErrorCase {
    const char* name;
    const char* script;
    int kind;
    int code;
    const char* text; // the whole error text; null: not checked
    int line;         // -1: not checked
};

class TranslatorErrorTest : public testing::TestWithParam<ErrorCase> {};

TEST_P(TranslatorErrorTest, GivesTheNumberedError) {
    const ErrorCase& c = GetParam();
    KWsyntax_OutParam out;
    const int count = Compile(Input(c.script, "Failing", c.kind), out);
    ASSERT_GT(count, 0);
    EXPECT_EQ(count, static_cast<int>(out.m_vecErrors.size()));
    EXPECT_EQ(out.m_vecErrors.front().m_nCode, c.code) << out.m_vecErrors.front().m_strText;
    if (c.text != nullptr) {
        EXPECT_EQ(out.m_vecErrors.front().m_strText, c.text);
    }
    if (c.line >= 0) {
        EXPECT_EQ(out.m_vecErrors.front().m_nLine, c.line);
    }
}

// A parameter name is compared with the library's functions without regard to case, so averagefc
// collides with AverageFC. A code doesn't pin down a cause by itself: 9 stands for a missing
// semicolon, a missing parenthesis and a negative default, and 0 for both NoBegin and
// BodyEndsAtElse, whose texts differ. SeriesParameterOfIndicatorFormula repeats the series case
// with kind 2, where it is refused as well.
INSTANTIATE_TEST_SUITE_P(
    Scripts, TranslatorErrorTest,
    testing::Values(
        ErrorCase{"NoBegin", "PlotNumeric(\"a\", 1);\nEnd\n", 0, 0, "缺少函数体\"begin\"", 0},
        ErrorCase{"TwoBegins", "Begin\nBegin\nEnd\n", 0, 1, "重复定义\"begin\"", 0},
        ErrorCase{"LibraryName", "Params Numeric averagefc(1);\nBegin\nEnd\n", 0, 2,
                  "和函数重名\"averagefc\"", 1},
        ErrorCase{"KeywordName", "Params Numeric While(1);\nBegin\nEnd\n", 0, 3, nullptr, 1},
        ErrorCase{"DuplicateParam", "Params Numeric a(1); Numeric a(2);\nBegin\nEnd\n", 0, 4,
                  "参数重复定义\"a\"", 1},
        ErrorCase{"DuplicateVar", "Params Numeric a(1);\nVars Numeric a(2);\nBegin\nEnd\n", 0, 5, nullptr, 2},
        ErrorCase{"ArgumentCount", "Vars Numeric x(0);\nBegin\nx = AverageFC(Close);\nEnd\n", 0, 6,
                  "函数调用参数出错\"参数个数不符合\"", -1},
        ErrorCase{"CreateIndicatorArguments",
                  "Vars Indicator R;\nBegin\nCreate_Indicator(\"Avgline\");\nEnd\n", 0, 6, nullptr, -1},
        ErrorCase{"NoFunction", "Vars Numeric x(0);\nBegin\nx = NoSuch(1);\nEnd\n", 0, 7,
                  "找不到函数\"NoSuch\"", 3},
        ErrorCase{"MissingSemicolon", "Vars Numeric x(0);\nBegin\nx = 1\nEnd\n", 0, 9, "缺少标识符\";\"", -1},
        ErrorCase{"MissingParenthesis", "Vars Numeric x(0);\nBegin\nx = (1 + 2;\nEnd\n", 0, 9, nullptr, 3},
        ErrorCase{"BreakOutsideLoop", "Begin\nBreak;\nEnd\n", 0, 10, "意外标识符\"Break\"", 2},
        ErrorCase{"SecondVars", "Vars Numeric x(0);\nVars Numeric y(0);\nBegin\nEnd\n", 0, 10, nullptr, -1},
        ErrorCase{"ParamsAfterVars", "Vars Numeric x(0); Params Numeric y(0);\nBegin\nEnd\n", 0, 12, nullptr,
                  -1},
        ErrorCase{"UnknownName", "Begin\ny = 1;\nEnd\n", 0, 12, "未知标识符\"y\"", -1},
        ErrorCase{"UnclosedBrace", "Vars Numeric x(0);\nBegin\nWhile (x < 1) { x = x + 1;\nEnd\n", 0, 13,
                  "括号不匹配\"}\"", -1},
        ErrorCase{"SeriesParameterOfFormula", "Params Numeric a(1); NumericSeries s;\nBegin\nEnd\n", 0, 14,
                  "非法数据类型\"NumericSeries\"", -1},
        ErrorCase{"SeriesParameterOfIndicatorFormula", "Params NumericSeries s;\nBegin\nEnd\n", 2, 14,
                  nullptr, -1},
        ErrorCase{"IllegalValue", "Params Numeric a(\"x\");\nBegin\nEnd\n", 0, 15, nullptr, -1},
        ErrorCase{"NegativeDefault", "Params Numeric a(-5);\nBegin\nEnd\n", 0, 9, nullptr, -1},
        ErrorCase{"DataSource", "Vars Numeric x(0);\nBegin\nx = DataSource1.Close;\nEnd\n", 0, 16,
                  "非法数据源", 3},
        ErrorCase{"IfWithoutStatement", "Vars Numeric x(0);\nBegin\nIf (x > 1) If (x > 2) x = 1;\nEnd\n", 0,
                  18, nullptr, -1},
        ErrorCase{"IfWithoutCondition", "Vars Numeric x(0);\nBegin\nIf () x = 1;\nEnd\n", 0, 19, nullptr, -1},
        ErrorCase{"ReturnWithoutExpression", "Begin\nReturn );\nEnd\n", 0, 19, nullptr, -1},
        ErrorCase{"MissingOperand", "Vars Numeric x(0);\nBegin\nx = (1 * );\nEnd\n", 0, 20, nullptr, -1},
        ErrorCase{"BodyEndsAtElse", "Vars Numeric x(0);\nBegin\nx = 1;\nElse\nEnd\n", 0, 0, "函数体不完整\n",
                  -1}),
    [](const testing::TestParamInfo<ErrorCase>& info) { return std::string(info.param.name); });

TEST(TranslatorErrors, TranslationErrorsStillReturnTheTexts) {
    KWsyntax_OutParam out;
    // One error is counted, yet both texts are filled, so a caller must go by the return value and
    // not by whether there is a text.
    EXPECT_EQ(Compile(Input("Begin\ny = 1;\nEnd\n", "Partial"), out), 1);
    EXPECT_FALSE(out.m_strHeader.empty());
    EXPECT_FALSE(out.m_strSource.empty());
}

TEST(TranslatorErrors, DeclarationErrorsStopBeforeAnyText) {
    KWsyntax_OutParam out;
    // The old text shows that the header is emptied and not just left unwritten.
    out.m_strHeader = "old";
    EXPECT_EQ(Compile(Input("Params Numeric a(1); Numeric a(2);\nBegin\nEnd\n", "Stopped"), out), 1);
    EXPECT_TRUE(out.m_strHeader.empty());
    EXPECT_TRUE(out.m_strSource.empty());
}

TEST(TranslatorEntryPoints, AnEmptyEngineVersionLeavesTheOutputAlone) {
    KWsyntax_InParam in = Input("Begin\nEnd\n", "Untouched");
    in.m_strEngineVer.clear();
    KWsyntax_OutParam out;
    out.m_strHeader = "h";
    out.m_vecErrors.push_back(translator::CompileError{3, "x", 1});
    // -1 lies outside the error counts and means that nothing was done: the header and the earlier
    // error are still there.
    EXPECT_EQ(KWSyntaxCompile(in, out), -1);
    EXPECT_EQ(out.m_strHeader, "h");
    ASSERT_EQ(out.m_vecErrors.size(), 1u);
}

TEST(TranslatorEntryPoints, IndicatorTypeAnswersForKindTwoOnly) {
    const std::string script = "Vars Indicator Ref1;\nBegin\nCreate_Indicator(\"Avgline\", Ref1);\nEnd\n";
    std::string text = "unchanged";
    EXPECT_FALSE(bGetIndicatorType(Input(script, "Types", 0), "Ref1", text));
    EXPECT_EQ(text, "unchanged");
    EXPECT_FALSE(bGetIndicatorType(Input(script, "Types", 2), "Other", text));
    // The reference is found without regard to case, and the result is the indicator's name as
    // Create_Indicator gave it.
    EXPECT_TRUE(bGetIndicatorType(Input(script, "Types", 2), "ref1", text));
    EXPECT_EQ(text, "Avgline");
}

TEST(TranslatorEntryPoints, CommentFilterAppendsAndPolicyEditDoesNothing) {
    std::string result = "kept;";
    EXPECT_EQ(filteredCommentScript("a = 1; // note\nb /* x */ = 2;", result), 0);
    // The line comment takes its newline with it, so both lines join; the block comment leaves the
    // blanks on either side, hence two of them after b.
    EXPECT_EQ(result, "kept;a = 1; b  = 2;");
    KWPolicyEditCompile_InParam in;
    KWPolicyEditCompile_OutParam out;
    EXPECT_EQ(KWPolicyEditCompile(in, out), 0);
}

TEST(TranslatorEntryPoints, ReadsTheLibraryAfreshForEveryRun) {
    const std::string script = "Vars Numeric x(0);\nBegin\nx = Fresh(1);\nEnd\n";
    KWsyntax_OutParam before;
    // The function must be unknown at first (code 7), or the second run would prove nothing.
    ASSERT_EQ(Compile(Input(script, "Fresh"), before), 1);
    EXPECT_EQ(before.m_vecErrors.front().m_nCode, 7);
    // The editor registers a function between two runs.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((ProgramFolder() + "system/formula/lib/formula.db").c_str(), &db), SQLITE_OK);
    const int result = sqlite3_exec(
        db, "INSERT INTO Function VALUES ('Fresh', 0, '', 1, '4', 'x', 4, 'Fresh', '', '', '', 0, 0, '')",
        nullptr, nullptr, nullptr);
    // Closed before the result is asserted, so a failed insert can't leave the connection open
    // when the test returns.
    sqlite3_close(db);
    ASSERT_EQ(result, SQLITE_OK);
    KWsyntax_OutParam after;
    EXPECT_EQ(Compile(Input(script, "Fresh"), after), 0);
    EXPECT_THAT(after.m_strSource, HasSubstr("fresh1_=fresh1.Calculate(1);\n"));
}

TEST(TranslatorEntryPoints, NewScriptTemplatesTranslateAsTheyStand) {
    for (const char* name : {"formula.tpl", "strategy.tpl"}) {
        const std::string text = ReadFile(std::string(SUITE_SOURCE_DIR) + "/install-tree/template/" + name);
        // The labels are asserted first, so an empty or wrong file stops the test instead of
        // counting as a template that translates.
        ASSERT_THAT(text, HasSubstr("名称: ")) << name;
        ASSERT_THAT(text, HasSubstr("用户版本\t")) << name;
        KWsyntax_OutParam out;
        EXPECT_EQ(Compile(Input(text, "NewScript"), out), 0)
            << name << ": " << (out.m_vecErrors.empty() ? "" : out.m_vecErrors.front().m_strText);
    }
}

TEST(TranslatorEntryPoints, WritesNoScratchFileIntoTheWorkingFolder) {
    KWsyntax_OutParam out;
    ASSERT_EQ(Compile(Input(Script("indicator_en.txt"), "GapAverage"), out), 0);
    EXPECT_FALSE(std::filesystem::exists("temp.txt"));
}

} // namespace
