#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "translator/aliases.h"

using namespace translator;

namespace {

TEST(TranslatorNormalise, FullWidthFormsBecomeAscii) {
    const std::pair<std::string, std::string> cases[] = {
        {"（ａ＋ｂ）", "(a+b)"},
        {"Ａ；ｚ！\xA3\xFE", "A;z!~"},
        {"a　b", "a b"},
        {"结束。", "结束."},
        {"收盘价【1】", "收盘价【1】"}, // not a full-width ASCII form
        {"x\xA3", "x\xA3"},             // a lead byte at the very end stays alone
        {"\xA3"
         "a",
         "\xA3"
         "a"}, // no trail byte after the lead: both stay
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(normaliseWidth(text), expected) << text;
}

TEST(TranslatorReplaceWord, ReplacesWholeWordsOnly) {
    struct Case {
        std::string text, word, replacement, expected;
        bool changed;
    };
    const Case cases[] = {
        {"a 如果 b", "如果", "if", "a if b", true},
        {"如果Close", "如果", "if", "如果Close", false},
        {"(如果)", "如果", "if", "(if)", true},
        {"MY_CLASSNAME_X _CLASSNAME_", "_CLASSNAME_", "Avg", "MY_CLASSNAME_X Avg", true},
        {"AND And and", "and", " && ", " &&   &&   && ", true},
        {"x x", "x", "x", "x x", false},
        // A replacement holding its own word still ends.
        {"a x b", "x", "x x", "a x x b", true},
        // The trail byte of 癅 is "@", which is no delimiter inside the character.
        {"癅如果 a", "如果", "if", "癅如果 a", false},
        // 癆 and 癮 differ only in a trail byte that looks like a letter's case.
        {"癆 癮", "癮", "x", "癆 x", true},
        {"", "a", "b", "", false},
        {"a", "", "b", "a", false},
    };
    for (const Case& entry : cases) {
        std::string text = entry.text;
        EXPECT_EQ(replaceWord(text, entry.word, entry.replacement), entry.changed) << entry.text;
        EXPECT_EQ(text, entry.expected) << entry.text;
    }
}

TEST(TranslatorFindNoCase, FindsAtCharacterBoundaries) {
    EXPECT_EQ(findNoCase("Create_Indicator(x)", "create_indicator"), 0u);
    EXPECT_EQ(findNoCase("ab AB", "ab", 1), 3u);
    EXPECT_EQ(findNoCase("abc", "x"), std::string::npos);
    // "\xCA\xD5" (收) is not found inside "\xB0\xCA\xD5\xC5", whose characters are B0CA and D5C5.
    EXPECT_EQ(findNoCase("\xB0\xCA\xD5\xC5", "\xCA\xD5"), std::string::npos);
}

TEST(TranslatorAliasTable, HoldsTheAliasWordsInByteOrder) {
    const auto& table = aliasTable();
    EXPECT_EQ(table.size(), 98u);
    EXPECT_EQ(table.begin()->first, "And"); // English words come first
    EXPECT_EQ(aliasOf("数值类型"), "Numeric");
    EXPECT_EQ(aliasOf("上穿"), "CrossOver");
    EXPECT_EQ(aliasOf("显示曲线"), "PlotNumeric");
    EXPECT_EQ(aliasOf("numeric"), "numeric");
    EXPECT_TRUE(isAliasWord("如果"));
    EXPECT_TRUE(isAliasWord("crossover")); // a replacement text, any case
    EXPECT_TRUE(isAliasWord("AND"));
    EXPECT_FALSE(isAliasWord("Length"));
}

Declaration Typed(const std::string& written, const std::string& english) {
    Declaration declaration;
    declaration.m_strTypeAsWritten = written;
    declaration.m_strType = english;
    return declaration;
}

TEST(TranslatorApplyAliases, RewritesScriptsIntoEnglish) {
    struct Case {
        std::string script, expected;
    };
    const Case cases[] = {
        {"如果 收盘价 大于 开盘价 并且 a AND b", "if Close > Open  and  a  &&  b"},
        {"x = a 和 b;", "x = a  and  b;"},
        {"a Or b or c", "a  ||  b  ||  c"},
        {"如果Close", "如果Close"},
        {"x 大于等于 y", "x >= y"},
        {"【 1 】", "[ 1 ]"},
    };
    for (const Case& entry : cases) {
        std::string text = entry.script;
        AliasRecord record;
        applyAliases(text, {}, {}, record);
        EXPECT_EQ(text, entry.expected) << entry.script;
    }
}

TEST(TranslatorApplyAliases, RecordsTheFirstAliasOfAReplacement) {
    std::string text = "最新价 + 收盘价 + 上穿";
    AliasRecord record;
    record.add("stale", "old");
    applyAliases(text, {}, {}, record);
    EXPECT_EQ(text, "Close + Close + CrossOver");
    EXPECT_EQ(record.aliasFor("Close"), "收盘价"); // CAD5... comes before D7EE...
    EXPECT_EQ(record.aliasFor("CrossOver"), "上穿");
    EXPECT_EQ(record.aliasFor("stale"), std::nullopt);
    EXPECT_EQ(record.aliasFor("Open"), std::nullopt);
}

TEST(TranslatorApplyAliases, TranslatesDeclaredTypeWordsEverywhere) {
    std::string text =
        "参数声明 数值类型 Len(5); 字符串类型 s; 策略逻辑变量声明 数值类型 x; 编写开始 x=数值类型; 编写结束";
    AliasRecord record;
    applyAliases(text, {Typed("数值类型", "Numeric"), Typed("字符串类型", "String")},
                 {Typed("numeric", "numeric")}, record);
    EXPECT_EQ(text, "Params Numeric Len(5); String s; Vars Numeric x; Begin x=Numeric; End");
}

} // namespace
