// The trade setting codes through the drop-down lists that show them, and the operator words.

#include "generator/engine/trade_codes.h"

#include <gtest/gtest.h>

namespace {

using namespace generator;

// Ties one setting's list builder and its two conversions to the codes expected of it, so a single
// loop can test all three settings. `what` only labels failures.
struct Setting {
    const char* what;
    std::vector<std::string> (*items)();
    std::string (*toText)(int);
    int (*fromText)(std::string_view);
    std::vector<int> codes;
};

const Setting kSettings[] = {
    {"price type", Trade_PriceTypeItems, Trade_PriceTypeText, Trade_PriceTypeFromText, {0, 1}},
    {"prompt type", Trade_PromptTypeItems, Trade_PromptTypeText, Trade_PromptTypeFromText, {0, 1, 2}},
    {"open method", Trade_OpenMethodItems, Trade_OpenMethodText, Trade_OpenMethodFromText, {0, 1}},
};

TEST(TradeCodesTest, EveryCodeShownInItsListReadsBackTheSame) {
    for (const Setting& s : kSettings) {
        const std::vector<std::string> items = s.items();
        EXPECT_TRUE(std::is_sorted(items.begin(), items.end())) << s.what;
        // Fails when a table gains an entry that `codes` in kSettings does not list, which the
        // loop below would otherwise never try.
        EXPECT_EQ(items.size(), s.codes.size()) << s.what;
        for (int code : s.codes) {
            // Starting from -1 makes a failed search visible. Trade_ReadSelection would turn -1
            // into 0, so without the assertion a missing text for code 0 would still pass.
            const int selected = Trade_SelectItem(items, -1, s.toText(code));
            ASSERT_GE(selected, 0) << s.what << code;
            EXPECT_EQ(Trade_ReadSelection(items, selected, s.fromText), code) << s.what;
        }
        // A text outside the table reads as 0; a code outside it has no text.
        EXPECT_EQ(s.fromText("市价"), 0) << s.what;
        EXPECT_EQ(s.fromText(""), 0) << s.what;
        // The highest code in the three tables is 2, so 3 is outside all of them.
        EXPECT_EQ(s.toText(3), "") << s.what;
    }
    EXPECT_EQ(Trade_PriceTypeText(0), "现价");
    EXPECT_EQ(Trade_PriceTypeFromText("对手价"), 1);
    EXPECT_EQ(Trade_PromptTypeFromText("只声音提示不开仓"), 2);
    EXPECT_EQ(Trade_OpenMethodText(1), "使用前一根K线开仓");
}

TEST(TradeCodesTest, AStoredCodeWithoutTextKeepsTheListsSelection) {
    const std::vector<std::string> items = Trade_PriceTypeItems();
    // The sorted list is "对手价", "现价", so this is index 1, distinct from both the first item and
    // -1.
    const int lastPrice = Trade_SelectItem(items, -1, "现价");
    // Price type has no code 2, so the text is empty and the passed selection comes back.
    EXPECT_EQ(Trade_SelectItem(items, lastPrice, Trade_PriceTypeText(2)), lastPrice);
    EXPECT_EQ(Trade_ReadSelection(items, Trade_SelectItem(items, lastPrice, ""), Trade_PriceTypeFromText), 0);
    // Nothing ever selected reads as 0.
    EXPECT_EQ(Trade_ReadSelection(items, Trade_SelectItem(items, -1, ""), Trade_PriceTypeFromText), 0);
    // The search begins after the first item and ignores ASCII case.
    EXPECT_EQ(Trade_SelectItem({"ab", "Abc", "x"}, -1, "AB"), 1);
    // Two items are tried in the order 1, 0: "x" fails, then the search wraps round to "ab".
    EXPECT_EQ(Trade_SelectItem({"ab", "x"}, -1, "aB"), 0);
}

TEST(TradeCodesTest, OperatorWordsAndTheirOperands) {
    for (std::string_view word : kOperatorWords)
        EXPECT_EQ(Trade_IsTwoOperandWord(word), word != "向上" && word != "向下") << word;
    // Words match whole: "==" is not "=", and "穿" is only the tail of "上穿".
    EXPECT_FALSE(Trade_IsOperatorWord("=="));
    EXPECT_FALSE(Trade_IsTwoOperandWord("穿"));
}

} // namespace
