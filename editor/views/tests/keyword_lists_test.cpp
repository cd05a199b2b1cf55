/*
 * Checks the functions that turn catalogue rows into completion words, colouring sets and hover
 * tips, and those that serve typing: the word at the caret, completion text, indentation and call
 * tips. Most tests pass hand-made data straight to one function, while the last two fill the
 * tables from a copied catalogue or from none. Line text is UTF-8 and caret positions are byte
 * offsets, whereas words and lists are wide strings, so the helpers W and U convert the literals
 * to the form each function takes.
 */
#include "editor/views/keyword_lists.h"

#include <gtest/gtest.h>

#include "foundation/tests/sqlite_test_support.h"
#include "foundation/text_helpers.h"

namespace {

std::wstring W(const std::string& gbk) {
    return Fun_GbkToUnicode(gbk);
}

// For text handed over as editor bytes. The size of a converted prefix then serves as a caret
// position.
std::string U(const std::string& gbk) {
    return Fun_GbkToUtf8(gbk);
}

// Sets just the two names; the other fields keep their defaults.
ScriptFuncInfo Function(const std::wstring& funcname, const std::wstring& displayname) {
    ScriptFuncInfo info;
    info.funcname = funcname;
    info.displayname = displayname;
    return info;
}

TEST(KeywordLists, BuiltInSourceOrderWithoutDuplicates) {
    KeywordSources sources;
    // The sources overlap on purpose: Close is both a constant and a function, Abs both a keyword
    // and a function. The first two constant lists go to set 0, the third to set 1.
    sources.constants[0] = {{L"Red", W("红色"), 1}};
    sources.constants[1] = {{L"Up", L"Up\n", 2}};
    sources.constants[2] = {{L"Close", W("收盘价"), 0}};
    // The kind picks the set: 1 puts Begin into set 0, 6 puts Abs into set 1. The description and
    // the Abs(X) form reach the completion list but neither set.
    sources.keywords = {{W("编写开始"), W("语句的开始"), 1, L"Begin", L"Begin"},
                        {W("绝对值"), W("绝对值(X)"), 6, L"Abs", L"Abs(X)"}};
    sources.functions = {Function(L"Close", W("收盘价")), Function(L"Abs", L"")};
    std::vector<std::wstring> completion, sets;
    Script_BuildKeywordLists(sources, completion, sets);
    // "Up\n" loses its line feed, then equals the Up already there and is dropped. The functions'
    // names are present too, and an empty display name adds no entry.
    EXPECT_EQ(completion, (std::vector<std::wstring>{L"Red", W("红色"), L"Up", L"Close", W("收盘价"),
                                                     W("编写开始"), W("语句的开始"), L"Begin", W("绝对值"),
                                                     W("绝对值(X)"), L"Abs", L"Abs(X)"}));
    ASSERT_EQ(sets.size(), 2u);
    // Only the completion list drops a word's line feed.
    EXPECT_EQ(sets[0], L" Red " + W("红色") + L" Up Up\n " + W("编写开始") + L" Begin");
    // The functions' Close and 收盘价 are in set 1 already; Abs is its last word, with no blank
    // after it, so the test misses it and it is added a second time.
    EXPECT_EQ(sets[1], L" Close " + W("收盘价") + L" " + W("绝对值") + L" Abs Abs");

    // A completion list that already has entries is left as it is, so filling twice cannot double
    // the words.
    std::vector<std::wstring> filled = {L"kept"}, filledSets = {L" a", L" b"};
    Script_BuildKeywordLists(sources, filled, filledSets);
    EXPECT_EQ(filled, (std::vector<std::wstring>{L"kept"}));
}

TEST(KeywordLists, MembershipTests) {
    const std::vector<std::wstring> list = {L"Abs", L";Close", L"Open;", L";High;"};
    EXPECT_TRUE(Script_KeywordListHas(list, L"Abs", L""));
    EXPECT_FALSE(Script_KeywordListHas(list, L"Close", L""));
    // With a separator, an entry also matches when it carries that separator in front, behind or
    // on both sides; with an empty one it must be equal.
    for (const wchar_t* word : {L"Close", L"Open", L"High"})
        EXPECT_TRUE(Script_KeywordListHas(list, word, L";")) << word;
    EXPECT_FALSE(Script_KeywordListHas(list, L"Low", L";"));
    EXPECT_TRUE(Script_KeywordTextHas(L"Abs", L" Begin Abs End", L" "));
    // The word needs the separator on both sides: End is last and has none after it, and Ab runs
    // on into Abs. An empty separator turns the test into a plain substring search.
    EXPECT_FALSE(Script_KeywordTextHas(L"End", L" Begin Abs End", L" "));
    EXPECT_FALSE(Script_KeywordTextHas(L"Ab", L" Begin Abs End", L" "));
    EXPECT_TRUE(Script_KeywordTextHas(L"Ab", L" Begin Abs End", L""));
}

TEST(KeywordLists, TypedWordsAndCompletion) {
    const std::string line = U("x = 均线A;foo.bar 价×2");
    // The word is read backwards from the caret and ends at a blank, ";" or ".".
    EXPECT_EQ(Editor_TypingWord(line, U("x = 均线A").size()), W("均线A"));
    EXPECT_EQ(Editor_TypingWord(line, U("x = 均线A;foo.bar").size()), L"bar");
    EXPECT_EQ(Editor_TypingWord(line, line.size()), W("价×2")); // a 2-byte UTF-8 character inside
    EXPECT_EQ(Editor_TypingWord(line, 2), L"");
    // Unlike the typing word, this one extends both ways: byte 7 lies between 均 and 线, yet the
    // whole 均线A is returned.
    EXPECT_EQ(Editor_WordAt(line, U("x = 均").size()), W("均线A"));
    EXPECT_EQ(Editor_WordAt(line, 1), L"");

    EXPECT_TRUE(Editor_PrefixMatchNoCase(L"ABS", L"ab", 2));
    EXPECT_TRUE(Editor_PrefixMatchNoCase(W("绝对值"), W("绝对"), 2));
    EXPECT_FALSE(Editor_PrefixMatchNoCase(L"Ab", L"AC", 2));
    // A text shorter than the compared length does not match, and a length of 0 matches nothing.
    EXPECT_FALSE(Editor_PrefixMatchNoCase(L"A", L"Ab", 2));
    EXPECT_FALSE(Editor_PrefixMatchNoCase(L"Ab", L"Ab", 0));

    EXPECT_EQ(Editor_Utf8LengthOfGbk("a均"), 4);
    EXPECT_EQ(Editor_Utf8LengthOfGbk("×"), 2); // not every GBK pair is 3 bytes of UTF-8

    const std::vector<std::wstring> list = {L"Average", L"", L"Close", L"avgTrueRange", W("均线")};
    // Matches keep the list's order and each ends in a line feed. The empty entry is skipped, and
    // an empty typed word offers nothing.
    EXPECT_EQ(Editor_CompletionText(list, L"AV"), "Average\navgTrueRange\n");
    EXPECT_EQ(Editor_CompletionText(list, W("均")), U("均线") + "\n");
    EXPECT_EQ(Editor_CompletionText(list, L"zz"), "");
    EXPECT_EQ(Editor_CompletionText(list, L""), "");
    // A whole word, in any case, is not offered anything longer.
    const std::vector<std::wstring> sections = {W("参数声明"), W("参数声明段的开始"), L"Params"};
    EXPECT_EQ(Editor_CompletionText(sections, W("参数")),
              U("参数声明") + "\n" + U("参数声明段的开始") + "\n");
    // 参数声明 is also the start of the longer entry, but being an entry itself it stops the list.
    EXPECT_EQ(Editor_CompletionText(sections, W("参数声明")), "");
    EXPECT_EQ(Editor_CompletionText(sections, L"params"), "");
}

TEST(KeywordLists, IndentAfterEnter) {
    // The indent comes from the second argument, not from the text: 8 less 4 for the closing colon
    // gives 4. The blanks and line end after the colon are ignored. Results are capped at 1023.
    EXPECT_EQ(Editor_IndentAfterBreak("    If (x > 1):  \r\n", 8), 4);
    EXPECT_EQ(Editor_IndentAfterBreak("        x = 1;", 8), 8);
    EXPECT_EQ(Editor_IndentAfterBreak("", 0), 0);
    EXPECT_EQ(Editor_IndentAfterBreak("x", 5000), 1023);
}

TEST(KeywordLists, CallTipWalksTheParameters) {
    CallTipWalker tip;
    const std::string declaration = U("Numeric MA(Numeric 长度,NumericSeries Price);");
    ASSERT_TRUE(tip.Start(declaration));
    // Reads the offsets anew on every call, so it follows the walker; the end offset is exclusive.
    auto highlighted = [&] {
        return tip.Text().substr(tip.HighlightStart(), tip.HighlightEnd() - tip.HighlightStart());
    };
    EXPECT_EQ(highlighted(), U("Numeric 长度"));
    ASSERT_TRUE(tip.NextParameter());
    EXPECT_EQ(highlighted(), "NumericSeries Price");
    EXPECT_FALSE(tip.NextParameter()); // a "," after the last parameter ends the tip
    EXPECT_FALSE(tip.Active());
    EXPECT_FALSE(tip.Start("no parameters here"));
    // Empty parentheses still start a tip, with nothing highlighted; a text without parentheses
    // does not.
    ASSERT_TRUE(tip.Start("Numeric Close();"));
    EXPECT_EQ(highlighted(), "");
    tip.End();
    EXPECT_FALSE(tip.NextParameter());
}

// Copies nothing by itself, so each test decides whether there is a catalogue to read.
class InstalledKeywordsTest : public DatabaseTest {};

TEST_F(InstalledKeywordsTest, TablesFromTheInstalledCatalogue) {
    CopyBuilt("system/formula/lib/formula.db");
    KeywordTables tables;
    Script_FillKeywordTables(tables);
    ASSERT_EQ(tables.keywordSets.size(), 2u);
    // The blanks around the word prove a whole word inside the set, not part of a longer one.
    EXPECT_NE(tables.keywordSets[0].find(L" Begin "), std::wstring::npos);
    EXPECT_NE(tables.keywordSets[0].find(L" " + W("编写开始") + L" "), std::wstring::npos);
    EXPECT_NE(tables.keywordSets[1].find(L" Abs "), std::wstring::npos);
    EXPECT_TRUE(Script_KeywordListHas(tables.completion, L"Abs(X)", L""));
    EXPECT_EQ(std::count(tables.completion.begin(), tables.completion.end(), L"Abs"), 1);

    // Hovering a Chinese keyword shows its text and the keyword; the English one the Chinese.
    EXPECT_EQ(Script_HoverTip(tables.tips, W("编写开始"), L""), W("语句的开始") + L"\n" + W("编写开始"));
    EXPECT_EQ(Script_HoverTip(tables.tips, L"Begin", L""), W("编写开始") + L"\nBegin");
    // A declaration, when given, is shown in place of the keyword texts.
    EXPECT_EQ(Script_HoverTip(tables.tips, L"Abs", L"Numeric Abs(Numeric X);"), L"Numeric Abs(Numeric X);");
    EXPECT_EQ(Script_HoverTip(tables.tips, L"NoSuchWord", L""), L"");
}

// No catalogue is copied, so filling must return normally and leave the tables empty.
TEST_F(InstalledKeywordsTest, AnUnreadableCatalogueGivesEmptyTables) {
    KeywordTables tables;
    Script_FillKeywordTables(tables);
    EXPECT_TRUE(tables.completion.empty());
    EXPECT_TRUE(tables.tips.empty());
}

} // namespace
