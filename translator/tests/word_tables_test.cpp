/*
 * Checks the fixed word lookups through their public functions: which of them ignore case, which
 * compare exactly, and what comes back when nothing matches. Where one call is tried on many
 * words, the cases are rows run in a loop, and each check there prints its row on failure, since
 * the failing statement is the same for every row. The tests share no state, so their order does
 * not matter.
 */
#include <gtest/gtest.h>

#include <string>

#include "translator/word_tables.h"

using namespace translator;

namespace {

TEST(TranslatorWordTables, ReservedWordsIgnoreCase) {
    EXPECT_TRUE(isReservedWord("Class"));
    EXPECT_TRUE(isReservedWord("NEW"));
    EXPECT_TRUE(isReservedWord("reinterpret_cast"));
    EXPECT_FALSE(isReservedWord("Value"));
    // A longer word that begins with a reserved one is allowed: the whole word is compared, not a
    // prefix.
    EXPECT_FALSE(isReservedWord("classes"));
}

TEST(TranslatorWordTables, TypeCodesAndNames) {
    // Code 0 has two meanings here: "void" is found at position 0, while "Double" and the last
    // name are not found at all.
    const std::pair<std::string, int> cases[] = {
        {"numericseries", 6},  {"Bool", 1}, {"STRINGREF", 8}, {"Integer", 10},
        {"GlobalNumeric", 12}, {"void", 0}, {"Double", 0},    {"数值类型", 0},
    };
    for (const auto& [name, code] : cases)
        EXPECT_EQ(typeCode(name), code) << name;
    EXPECT_EQ(typeName(11), "Indicator");
    // 13 is one past the last code and -1 one before the first, so both ends of the range check
    // are tried.
    EXPECT_EQ(typeName(13), "");
    EXPECT_EQ(typeName(-1), "");
    for (int code = 0; code <= 12; ++code)
        EXPECT_EQ(isSeriesType(code), code == 3 || code == 6 || code == 9) << code;
}

TEST(TranslatorWordTables, ClassifiesWordsExactly) {
    struct Case {
        std::string word;
        int mode;
        int wordClass;
        std::string text;
    };
    // The mode decides the table: "CloseD" is a bar word only in mode 0 and "Close" only in mode
    // 1.
    const Case cases[] = {
        {"CloseD", 0, 3, "Data(0).Close"},
        {"CloseD", 1, 0, ""},
        {"Close", 1, 3, "Close(0)"},
        {"close", 1, 0, ""},
        {"Vol", 0, 0, ""},
        {"PlotNumeric", 1, 2, "Data(0).BarTime(0)"},
        {"Alert", 0, 1, "Alert"},
        {"alert", 0, 0, ""},
    };
    for (const Case& entry : cases) {
        const WordClass result = classifyWord(entry.word, entry.mode);
        EXPECT_EQ(result.wordClass, entry.wordClass) << entry.word << " " << entry.mode;
        EXPECT_EQ(result.text, entry.text) << entry.word << " " << entry.mode;
    }
}

TEST(TranslatorWordTables, MapsLogicalBarAndSeriesWords) {
    EXPECT_EQ(logicalText("And"), " && ");
    EXPECT_EQ(logicalText("or"), " || ");
    EXPECT_EQ(logicalText("<>"), " != ");
    EXPECT_EQ(logicalText("AND"), "AND");
    EXPECT_EQ(logicalText("+"), "+");
    EXPECT_EQ(dataBarText("High"), "Data(0).High");
    EXPECT_EQ(dataBarText("high"), std::nullopt);
    EXPECT_EQ(dataSeriesText("CurrentBar"), "Data(0).CurrentBar()");
    EXPECT_EQ(dataSeriesText("close"), std::nullopt);
    EXPECT_EQ(dataSeriesText("close", true), "Data(0).Close(0)");
    EXPECT_EQ(dataSeriesText("NULL"), "m_Infinite");
    EXPECT_TRUE(isTrueRangeWord("TrueLow"));
    EXPECT_FALSE(isTrueRangeWord("truelow"));
}

TEST(TranslatorWordTables, PlotWordsNeedTheirLeastArguments) {
    EXPECT_FALSE(plotArgsOk("PlotNumeric", 1));
    EXPECT_TRUE(plotArgsOk("PlotNumeric", 3));
    EXPECT_TRUE(plotArgsOk("PlotString", 2));
    EXPECT_FALSE(plotArgsOk("Average", 5));
}

TEST(TranslatorWordTables, FindsMathFunctionsWithoutRegardToCase) {
    const auto sqrt = mathFunction("SQRT");
    // Asserted, not just expected, because the next checks dereference the result.
    ASSERT_TRUE(sqrt.has_value());
    EXPECT_EQ(sqrt->cppName, "sqrt");
    ASSERT_EQ(sqrt->params.size(), 1u);
    EXPECT_EQ(sqrt->params[0].m_nType, 4);
    EXPECT_EQ(sqrt->params[0].m_strName, "x");
    EXPECT_EQ(sqrt->params[0].m_strDefault, "");
    EXPECT_EQ(sqrt->resultType, 4);

    const auto sqr = mathFunction("sqr");
    ASSERT_TRUE(sqr.has_value());
    EXPECT_EQ(sqr->cppName, "pow");
    ASSERT_EQ(sqr->params.size(), 2u);
    // The fixed argument travels as a parameter name, so the exponent of the square is the text
    // "2".
    EXPECT_EQ(sqr->params[1].m_strName, "2");
    EXPECT_EQ(mathFunction("Power")->params.size(), 2u);
    EXPECT_EQ(mathFunction("Abs")->cppName, "fabs");
    EXPECT_FALSE(mathFunction("Cos").has_value());
}

} // namespace
