#pragma once

#include <json/json.h>

#include <optional>
#include <string>
#include <vector>

#include "refdata/reference_records.h"

// The market pages of the quotes list: which contracts a market name shows, and the page JSON.

inline constexpr char16_t kUserSelPageName[] = u"自选";

// The codes a market page lists, in order, from the catalogue's exchange groups and the user's
// own list; nothing for a name that is not a market page.
std::optional<std::vector<std::string>> MarketPage_Codes(const std::string& marketName,
                                                         const HqExchangeGroupList& groups,
                                                         const std::vector<std::string>& userSelCodes);

// The page name whose market key is `marketKey` (a catalogue exchange name, 8-bit); empty when
// no page shows that market.
std::string MarketPage_NameOfMarket(const std::string& marketKey);

// The page JSON: one "arryContract" entry per row ("EnCode", "ZnCode", "varietyName",
// "nDecimal"); nothing is written for no rows.
struct QuotePageEntry {
    std::string EnCode;
    std::string ZnCode;
    std::string varietyName;
    int nDecimal = 0;
};
void QuotePage_Write(const std::vector<QuotePageEntry>& entries, Json::Value& page);
// The codes of the page's entries, in order (an entry without a text "EnCode" gives none).
std::vector<std::string> QuotePage_Codes(const Json::Value& page);
