/*
 * Checks the tables behind the class view: which node a keyword kind belongs to, how the caption
 * lists end, and which caption a script type has.
 */
#include "editor/store/element_tables.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The caption the class view would show for a keyword of the kind, "" for none.
std::wstring NodeCaption(int kind) {
    // Both indexes start at -1, so a node reported without setting its category makes at() throw
    // instead of passing unnoticed.
    int category = -1, group = -1;
    if (!Script_ElementNodeOfKind(kind, category, group)) return L"";
    std::wstring caption = g_elementCategories.at(static_cast<std::size_t>(category)).text[0];
    // Only elements and functions have a second level. Elements show the first text of their
    // group, functions the second, so kind 6 reads "函数类/Math".
    if (category == kCategoryElement)
        caption += L"/" + g_elementGroups.at(static_cast<std::size_t>(group)).text[0];
    if (category == kCategoryFunction)
        caption += L"/" + g_functionGroups.at(static_cast<std::size_t>(group)).text[1];
    return caption;
}

TEST(ElementTables, KeywordKindsFindTheirNodes) {
    // Covers both ends of the function kinds, 6 and 18, the separate 100, and values such as 19,
    // 99 and -1 that have no node.
    const std::vector<std::pair<int, std::wstring>> cases = {
        {0, L"运算符号"},
        {1, L"元素类/脚本标记类"},
        {5, L"元素类/数学运算类"},
        {6, L"函数类/Math"},
        {13, L"函数类/Market"},
        {18, L"函数类/Strategic Performance"},
        {100, L"函数类/Other Functions"},
        {101, L"代码模版"},
        {19, L""},
        {50, L""},
        {99, L""},
        {102, L""},
        {-1, L""},
    };
    for (const auto& [kind, caption] : cases)
        EXPECT_EQ(NodeCaption(kind), caption) << kind;
}

TEST(ElementTables, ListsEndWithAnEmptyPairAndCaptionsAreDistinct) {
    EXPECT_EQ(g_elementGroups.back().text[0], L"");
    EXPECT_EQ(g_elementGroups.back().text[1], L"");
    EXPECT_EQ(g_functionGroups.back().text[0], L"");
    // The fourteenth function group needs a Chinese caption of its own.
    EXPECT_FALSE(g_functionGroups[13].text[0].empty());
    EXPECT_NE(g_functionGroups[13].text[0], g_functionGroups[12].text[0]);
    EXPECT_EQ(g_tradeRecordColumns.front(), L"序号");
    EXPECT_EQ(g_tradeRecordColumns.back(), L"成交时间");
}

TEST(ElementTables, KindCaptionsByScriptType) {
    // Only types 3 and 4 have a caption; their neighbours 2 and 5 must give an empty one.
    EXPECT_EQ(Script_KindCaptionOfType(3), "策略指标");
    EXPECT_EQ(Script_KindCaptionOfType(4), "策略模型");
    EXPECT_EQ(Script_KindCaptionOfType(2), "");
    EXPECT_EQ(Script_KindCaptionOfType(5), "");
    EXPECT_EQ(g_displayTargetTexts[0], "显示在主图");
}

} // namespace
