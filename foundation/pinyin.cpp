#include "foundation/pinyin.h"

#include <cstdint>
#include <iterator>

namespace {

// One row per syllable of GB2312 level 1 (0xB0A1-0xD7F9), which is ordered by reading.
constexpr PinyinSyllableRow kSyllables[] = {
#include "foundation/pinyin_table.inc"
};

const char* SyllableOf(int code) {
    for (auto row = std::rbegin(kSyllables); row != std::rend(kSyllables); ++row)
        if (row->startCode <= code) return row->syllable;
    return "";
}

} // namespace

std::span<const PinyinSyllableRow> Sys_PinyinSyllables() {
    return kSyllables;
}

std::string Sys_GbkToPinyin(std::string_view gbk) {
    std::string out;
    out.reserve(gbk.size() * 6);
    for (std::size_t i = 0; i < gbk.size();) {
        const auto lead = static_cast<unsigned char>(gbk[i]);
        if (lead < 0x80) {
            out += gbk[i++];
            continue;
        }
        // Both bytes as signed values; a lone last byte pairs with the terminating zero.
        const int first = static_cast<signed char>(gbk[i]);
        const int second = i + 1 < gbk.size() ? static_cast<signed char>(gbk[i + 1]) : 0;
        const int code = (first + 1) * 256 + second;
        if (static_cast<std::uint32_t>(code - 1) <= 158) {
            out += gbk[i++];
            continue;
        }
        out += SyllableOf(code);
        i += 2;
    }
    return out.substr(0, out.find('\0'));
}
