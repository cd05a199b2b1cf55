#pragma once

#include <cstdint>

// The automatic-trading parameters, kept in system/user/<account>/AutoTradeGlobalConfig.json
// and read by the order engine and the strategy runner. These are the fields the settings file
// stores; times are seconds since 1970.
struct AutoTradeParam {
    std::int32_t emTradeMode = 0;
    std::int32_t emBuyType = 0;
    std::int32_t nBuyNum = 0;
    double dAddPrice = 0.0;
    std::int32_t addJump = 0;
    std::int32_t nCancelOrder = 0;
    std::int32_t emRepeat = 0;
    std::int32_t nRepeatNum = 0;
    std::int32_t nMaxPosition = 0;
    std::int32_t nSameDirectionPosition = 0;
    std::int64_t startTime = 0;
    std::int32_t nDevPriceRatio = 0;
    std::int64_t tradeDate1 = 0;
    std::int64_t tradeDate2 = 0;
    std::int64_t tradeTime1 = 0;
    std::int64_t tradeTime2 = 0;
    std::int64_t filterTime1 = 0;
    std::int64_t filterTime2 = 0;
    std::int64_t filterTime3 = 0;
    std::int64_t filterTime4 = 0;
    std::int64_t filterTime5 = 0;
    std::int64_t filterTime6 = 0;
    std::int64_t sellTime = 0;
    std::int32_t emSellMode = 0;
    bool isSetData = false;
    bool isSetTradeTime = false;
    bool isSetFilterTime1 = false;
    bool isSetFilterTime2 = false;
    bool isSetFilterTime3 = false;
    bool isCloseEveryDay = false;
    bool isCloseEndDay = false;
    std::int64_t endCloseTime = 0;

    bool operator==(const AutoTradeParam&) const = default;
};
