#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

// The generator's two small vocabularies: the operator words a condition is composed of and the
// three coded trade settings (price type, open method, prompt type) with the texts the strategy
// information pane shows them under. Texts are GBK.

namespace generator {

// The operator words in the order of the operator choices, which is also the order in which a
// condition text is searched for them.
inline constexpr std::array<std::string_view, 9> kOperatorWords = {"上穿", "下穿", ">=",   "<=",  "=",
                                                                   ">",    "<",    "向上", "向下"};

// Whether the word compares two operands ("向上" and "向下" take one); false for no operator word.
bool Trade_IsTwoOperandWord(std::string_view word);
bool Trade_IsOperatorWord(std::string_view word);

// Price type: 1 "对手价", 0 "现价".
int Trade_PriceTypeFromText(std::string_view text);
std::string Trade_PriceTypeText(int code);
// Prompt type: 0 "开仓不提示声音", 1 "开仓带声音提示", 2 "只声音提示不开仓".
int Trade_PromptTypeFromText(std::string_view text);
std::string Trade_PromptTypeText(int code);
// Open method: 1 "使用前一根K线开仓", 0 "使用当前根K线开仓".
int Trade_OpenMethodFromText(std::string_view text);
std::string Trade_OpenMethodText(int code);

// The item texts of the three drop-down lists, sorted by text as the lists keep them.
std::vector<std::string> Trade_PriceTypeItems();
std::vector<std::string> Trade_PromptTypeItems();
std::vector<std::string> Trade_OpenMethodItems();

// The item a list selects to show a code's text: the first item that begins with the text
// (ASCII case ignored), searched from the item after the first and then from the top; the
// current selection (-1 for none) when the text is empty or no item begins with it.
int Trade_SelectItem(const std::vector<std::string>& items, int current, std::string_view text);
// The code a list's selection reads back as: `fromText` of the selected item, of "" when none.
int Trade_ReadSelection(const std::vector<std::string>& items, int selection,
                        int (*fromText)(std::string_view));

} // namespace generator
