/*
 * Pins the syllable table that turns GBK text into pinyin, then the conversion built on it. A
 * two-byte character counts as its big-endian number minus 65536: B0 A1 is 45217 - 65536 = -20319,
 * the start code of the first row. A character takes the last row whose start code is not above
 * its own, and codes below the first row give nothing.
 */
#include "foundation/pinyin.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(Pinyin, TellingRowsOfTheSyllableTable) {
    const auto rows = Sys_PinyinSyllables();
    ASSERT_EQ(rows.size(), 396u);
    const std::vector<std::pair<std::size_t, std::pair<std::string, int>>> telling = {
        {0, {"a", -20319}},      {1, {"ai", -20317}},     {2, {"an", -20304}},       {3, {"ang", -20295}},
        {4, {"ao", -20292}},     {5, {"ba", -20283}},     {384, {"zhuang", -10322}}, {385, {"zhui", -10315}},
        {386, {"zhun", -10309}}, {387, {"zhuo", -10307}}, {388, {"zi", -10296}},     {389, {"zong", -10281}},
        {390, {"zou", -10274}},  {391, {"zu", -10270}},   {392, {"zuan", -10262}},   {393, {"zui", -10260}},
        {394, {"zun", -10256}},  {395, {"zuo", -10254}},
    };
    for (const auto& [index, row] : telling) {
        EXPECT_EQ(rows[index].syllable, row.first) << index;
        EXPECT_EQ(rows[index].startCode, row.second) << index;
    }
    // Start codes have to rise strictly, since a row's range ends where the next one starts.
    for (std::size_t i = 1; i < rows.size(); ++i)
        EXPECT_LT(rows[i - 1].startCode, rows[i].startCode) << i;
}

TEST(Pinyin, ConvertsGbkText) {
    // Literals such as "\xA3\xAC" "b" are split because a hex escape would otherwise swallow the
    // following b as another digit. The Chinese literals have to reach the function as GBK bytes.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", ""},
        {"MACD_2 v1.0 (x,y);", "MACD_2 v1.0 (x,y);"}, // ASCII unchanged
        {"均线_20170919044526", "junxian_20170919044526"},
        {"\xB0\xA1\xB0\xA2\xB0\xA3", "aaai"}, // first characters: 啊 and its neighbour, then 埃
        {"a\xA3\xAC"
         "b",
         "ab"},              // full-width comma gives nothing
        {"\xD8\xA1", "zuo"}, // a level-2 character
        {"\xD7\xF9", "zuo"}, // the last level-1 character
        {"\xFE\xFE", "zuo"}, // GBK beyond GB2312
        {"\x81\x40x", "x"},  // GBK extension before level 1
        {"x\xB0", "xbao"},   // lone lead byte: (0xB0 + 1 - 256) * 256 = -20224
        {"\xFF"
         "A",
         "\xFF"
         "A"}, // code 65: the byte alone
        {"驴女略虐", "lvnvluenue"},
        {"策略模型", "celuemoxing"},
    };
    for (const auto& [gbk, expected] : cases)
        EXPECT_EQ(Sys_GbkToPinyin(gbk), expected) << expected;
}

} // namespace
