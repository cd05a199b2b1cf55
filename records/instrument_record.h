#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// Texts are 8-bit GBK as the business server sends them.

// Per-contract reference record, derived from the catalogue.
struct InstrumentRecord {
    std::string code;
    std::string displayName;
    std::string productName;
    std::string exchangeCode;
    std::string exchangeName;
    std::string priceUnit;
    std::string tradeUnit;
    double unitWorth = 0;
    std::string minChangeText;
    double minChange = 0;
    std::int32_t minChangeUnits = 0; // minimum change / smallest unit, rounded half up
    double smallestUnit = 1;         // 0.1 to the power of the decimals
    double marginRatio = 0.4;
    double serviceMarginRatio = 0.4;
    // Money value of a price change of 1 (unit worth / minimum change); 0 while the minimum
    // change is unknown, so a record without one prices every turnover at 0, never infinity.
    double tickValue = 0;
    std::int32_t decimals = 0;
    std::string sessionStart; // "hh:mm:ss"
    std::string sessionEnd;
    std::string listingStart; // YYYYMMDD
    std::string listingEnd;
    std::string sessionRemarks; // "210000-023000|090000-113000|..."
    std::vector<std::array<char, 16>> spareList;
    double spareRate = 0.0003;
    std::int32_t spareCount = 0;
    bool fromMainAlias = false; // built from the product's main alias, the code being unlisted
};
