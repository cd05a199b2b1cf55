/*
 * Checks the keyword table both ways: from an English or Chinese word to its token code, and from
 * a code back to the English word. A word outside the table gives kTokError, and isKeyword has to
 * agree. Case is folded for ASCII letters only, since the second byte of a GBK character can have
 * the value of a letter.
 */
#include <gtest/gtest.h>

#include <string>

#include "translator/gbk_text.h"
#include "translator/keywords.h"
#include "translator/tokens.h"

using namespace translator;

namespace {

TEST(TranslatorKeywords, LooksUpWordsInBothLanguages) {
    // The codes are written as numbers, so a renumbered token fails here. 2 is kTokError, expected
    // for "Beginning", which only starts like a keyword.
    const std::pair<std::string, int> cases[] = {
        {"BEGIN", 9},
        {"begin", 9},
        {"编写开始", 9},
        {"开始", 9},
        {"End", 10},
        {"编写结束", 10},
        {"Params", 5},
        {"参数声明", 5},
        {"vars", 6},
        {"策略逻辑变量声明", 6},
        {"Downto", 13},
        {"while", 14},
        {"numericseries", 27},
        {"数值序列类型", 27},
        {"字符串引用类型", 29},
        {"指标类型", 31},
        {"GlobalNumeric", 32},
        {"and", 40},
        {"OR", 42},
        {"not", 44},
        {"function", 62},
        {"Integer", 2},
        {"Beginning", 2},
        {"编写", 2},
        {"", 2},
    };
    for (const auto& [word, code] : cases) {
        EXPECT_EQ(keywordCode(word), code) << word;
        EXPECT_EQ(isKeyword(word), code != kTokError) << word;
    }
}

TEST(TranslatorKeywords, CaseIsIgnoredForAsciiLettersOnly) {
    // 盇 (B1 41) and 盿 (B1 61) differ only in a trail byte that an ASCII case fold would equate.
    ASSERT_EQ(std::string("盇").substr(1), "A");
    EXPECT_FALSE(Gbk_EqualNoCase("x盇", "X盿"));
    EXPECT_TRUE(Gbk_EqualNoCase("x盇", "X盇"));
    EXPECT_EQ(Gbk_ToLower("AB盇C"), "ab盇c");
    EXPECT_EQ(keywordCode("编写开始A"), kTokError);
}

TEST(TranslatorKeywords, GivesTheEnglishWordOfACode) {
    EXPECT_EQ(keywordEnglishWord(kTokStringType), "String");
    EXPECT_EQ(keywordEnglishWord(kTokBegin), "Begin");
    EXPECT_EQ(keywordEnglishWord(kTokIdentifier), "");
}

} // namespace
