/*
 * Translates the integer codes of three trade settings to display texts and back, and classifies
 * operator words. Each setting has one constant table, and three templates derive everything from
 * it: text to code, code to text and the sorted item list. To show a code, its text goes through
 * Trade_SelectItem to get an index; Trade_ReadSelection takes the index back through the setting's
 * own text-to-code function. Nothing here keeps state between calls.
 */
#include "generator/engine/trade_codes.h"

#include <algorithm>
#include <cctype>

namespace generator {

namespace {

struct CodeText {
    int code;
    std::string_view text;
};

// Row order in these tables has no effect while codes and texts stay unique: lookups take the
// first match and Items sorts its result.
constexpr CodeText kPriceTypes[] = {{1, "对手价"}, {0, "现价"}};
constexpr CodeText kPromptTypes[] = {{0, "开仓不提示声音"}, {1, "开仓带声音提示"}, {2, "只声音提示不开仓"}};
constexpr CodeText kOpenMethods[] = {{1, "使用前一根K线开仓"}, {0, "使用当前根K线开仓"}};

template <std::size_t N> int FromText(const CodeText (&table)[N], std::string_view text) {
    for (const CodeText& entry : table)
        if (entry.text == text) return entry.code;
    // Unknown text gives the same 0 as the entry whose code is 0, so a caller cannot tell the two
    // apart.
    return 0;
}

template <std::size_t N> std::string ToText(const CodeText (&table)[N], int code) {
    for (const CodeText& entry : table)
        if (entry.code == code) return std::string(entry.text);
    return {};
}

template <std::size_t N> std::vector<std::string> Items(const CodeText (&table)[N]) {
    std::vector<std::string> items;
    for (const CodeText& entry : table)
        items.emplace_back(entry.text);
    // Compares bytes, not the reading order of the characters.
    std::sort(items.begin(), items.end());
    return items;
}

bool BeginsWithNoCase(std::string_view item, std::string_view text) {
    // Keeps the loop from reading past the end of a shorter item.
    if (item.size() < text.size()) return false;
    // The casts matter because the bytes of Chinese texts can be negative as plain char, which
    // std::tolower does not accept.
    for (std::size_t i = 0; i < text.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(item[i])) !=
            std::tolower(static_cast<unsigned char>(text[i])))
            return false;
    return true;
}

} // namespace

bool Trade_IsOperatorWord(std::string_view word) {
    return std::find(kOperatorWords.begin(), kOperatorWords.end(), word) != kOperatorWords.end();
}

bool Trade_IsTwoOperandWord(std::string_view word) {
    // Positions 7 and 8 are "向上" and "向下", so reordering kOperatorWords means changing these
    // indexes too.
    return Trade_IsOperatorWord(word) && word != kOperatorWords[7] && word != kOperatorWords[8];
}

int Trade_PriceTypeFromText(std::string_view text) {
    return FromText(kPriceTypes, text);
}
std::string Trade_PriceTypeText(int code) {
    return ToText(kPriceTypes, code);
}
int Trade_PromptTypeFromText(std::string_view text) {
    return FromText(kPromptTypes, text);
}
std::string Trade_PromptTypeText(int code) {
    return ToText(kPromptTypes, code);
}
int Trade_OpenMethodFromText(std::string_view text) {
    return FromText(kOpenMethods, text);
}
std::string Trade_OpenMethodText(int code) {
    return ToText(kOpenMethods, code);
}

std::vector<std::string> Trade_PriceTypeItems() {
    return Items(kPriceTypes);
}
std::vector<std::string> Trade_PromptTypeItems() {
    return Items(kPromptTypes);
}
std::vector<std::string> Trade_OpenMethodItems() {
    return Items(kOpenMethods);
}

int Trade_SelectItem(const std::vector<std::string>& items, int current, std::string_view text) {
    // An empty text is a prefix of every item, so without this return it would move the selection.
    // The check for no items also keeps the modulo below from dividing by zero.
    if (text.empty() || items.empty()) return current;
    const std::size_t count = items.size();
    for (std::size_t step = 1; step <= count; ++step) {
        // With three items the order is 1, 2, 0; with one item it is just 0. `current` does not
        // affect where the search starts.
        const std::size_t i = step % count;
        if (BeginsWithNoCase(items[i], text)) return static_cast<int>(i);
    }
    return current;
}

int Trade_ReadSelection(const std::vector<std::string>& items, int selection,
                        int (*fromText)(std::string_view)) {
    // Covers -1 as well as an index past the end; both are read as the empty text.
    const bool selected = selection >= 0 && static_cast<std::size_t>(selection) < items.size();
    return fromText(selected ? std::string_view(items[static_cast<std::size_t>(selection)])
                             : std::string_view());
}

} // namespace generator
