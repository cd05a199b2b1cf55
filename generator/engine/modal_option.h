#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The records of a quick strategy as the generator keeps, stores and builds it. Texts are GBK.

namespace generator {

// The four condition groups, always named by these texts.
inline constexpr const char* kOpenLongGroup = "开多条件";
inline constexpr const char* kCloseLongGroup = "平多条件";
inline constexpr const char* kOpenShortGroup = "开空条件";
inline constexpr const char* kCloseShortGroup = "平空条件";

// One quick strategy's order settings and stored texts: the columns of table ModalOption.
struct ModalOptionInfo {
    std::string modalName;
    std::int32_t openCloseVol = 1;    // lots of every order
    std::int32_t addPrice = 1;        // price offset of every order, in ticks
    std::int32_t marketPriceType = 1; // 0 the last price, 1 the opposing quote
    std::int32_t usePreBar = 1;       // 1 judged on the previous bar, 0 on the current one
    std::int32_t tipType = 0;         // 0 orders, 1 orders with a sound, 2 a sound and a mark only
    // A password typed for the strategy; the store keeps only its hash and never hands it back.
    std::string passWord;
    // The stored hash of the password, empty when the strategy has none.
    std::string passWordHash;
    std::uint8_t longSellSameFlag = 0;  // 1: closing long also opens short
    std::uint8_t shortSellSameFlag = 0; // 1: closing short also opens long
    std::string longBuyOption;          // group texts: condition keys joined by "|"
    std::string longSellOption;
    std::string shortBuyOption;
    std::string shortSellOption;
    std::string content; // description
};

// One condition of a group.
struct IndicatorAndOptonData {
    std::string strKey;          // indicator call text, ":" and condition text
    std::string strIndicator;    // indicator call text
    std::string strChangeOption; // display parts joined by "#", then "#" and the display serial
};

// What the catalogue says of an indicator, or of an operator word (the template alone).
struct IndicatorCallInfo {
    std::vector<std::string> leftOperands;  // its outputs (and the price words for a main-chart one)
    std::vector<std::string> rightOperands; // the extra right-hand operands
    std::string callTemplate;
    std::string paramNames; // joined by ","
};

// The strategy record of registration.
struct AutoPolicyInfo {
    std::string funcname;
    std::string displayname;
    std::string texts[3]; // the three description texts
    std::int32_t type = 0;
};

} // namespace generator
