#pragma once

#include <span>
#include <string>
#include <string_view>

// GBK text to plain ASCII: every Chinese character of GB2312 level 1 becomes its pinyin
// syllable in lower case (no tones, no separators); ASCII passes unchanged. Characters before
// level 1 give nothing; everything from the last syllable's start code on gives "zuo".
std::string Sys_GbkToPinyin(std::string_view gbk);

struct PinyinSyllableRow {
    const char* syllable;
    int startCode; // (first byte * 256 + second byte) - 65536 of the syllable's first character
};

// The syllable table, in ascending order of start code.
std::span<const PinyinSyllableRow> Sys_PinyinSyllables();
