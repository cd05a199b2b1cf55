#pragma once

#include <cstdint>
#include <string>

#include "records/instrument_record.h"

// One side of a contract's position.
struct PositionClass {
    std::string strCode;
    std::string strCodeChName;
    std::int32_t direction = 0; // 3 long, 1 short
    std::int32_t vol = 0;
    std::int32_t canUseVol = 0; // vol minus what working closes froze
    double positionAveragePrice = 0;
    double openAveragePrice = 0;
    double profitLoss = 0;
    double profitLossByOpen = 0;
    double returnRateByOpen = 0;
    double returnRate = 0;
    double value = 0;
    double margin = 0;
    double zepMargin = 0;
    std::int32_t todayStart = -1;
    std::int32_t yesterdayStart = -1;
    std::int32_t yesterdayEnd = -1;
    InstrumentRecord instrument;
};

// Broker commission rates of a product (real account).
struct CommissionRate {
    std::string InstrumentID;
    double OpenRatioByMoney = 0;
    double OpenRatioByVolume = 0;
    double CloseRatioByMoney = 0;
    double CloseRatioByVolume = 0;
    double CloseTodayRatioByMoney = 0;
    double CloseTodayRatioByVolume = 0;
};

// Broker margin rates of a contract; only LongMarginRatioByMoney is read, for both sides.
struct MarginRate {
    std::string InstrumentID;
    double LongMarginRatioByMoney = 0;
    double LongMarginRatioByVolume = 0;
    double ShortMarginRatioByMoney = 0;
    double ShortMarginRatioByVolume = 0;
    double ExchangeMargin = 0;
};

// Sums over the closed parts of one contract.
struct TradeContractData {
    std::string strCode;
    std::string strCodeChName;
    std::int32_t closeVol = 0;
    std::int32_t closeLongVol = 0;
    std::int32_t closeShortVol = 0;
    double longOpenAveragePrice = 0;
    double longOpenValue = 0;
    double shortOpenValue = 0;
    double shortOpenAveragePrice = 0;
    double profitLoss = 0;
    double margin = 0;
    double zepMargin = 0;
    double openValue = 0;
    double commision = 0;
};

namespace records {

// A point of a money curve: the money first, then the abscissa.
struct CurvePoint {
    double money = 0;
    double x = 0;
    bool operator==(const CurvePoint&) const = default;
};

} // namespace records
