/*
 * Answers the order books' questions about contracts, sessions, the user and the server's order
 * lists by forwarding to the terminal's catalogue and the request functions. The source object
 * holds no data, so it adds no caching of its own. Trade_PriceDecimals goes through the interface
 * instead, so its rule is the same for a test source as for the real catalogue.
 */
#include "trading/orders/instrument_source.h"

#include <algorithm>
#include <climits>

#include "foundation/request_paths.h"
#include "refdata/instrument_info.h"
#include "refdata/user_requests.h"

// An unknown contract gets 2. A known one has its own decimals held between 2 and 8: 0 gives 2, 3
// gives 3, 12 gives 8.
int trading::Trade_PriceDecimals(const TradeInstrumentSource& source, const std::string& code) {
    InstrumentRecord record;
    if (!source.GetInstrument(code, record)) return 2;
    return std::clamp(record.decimals, 2, 8);
}

// The default for a source without expiry dates: unknown reads as far away, so a check for few
// days left does not fire.
std::int32_t trading::TradeInstrumentSource::DaysToLastDate(const std::string& /*code*/) const {
    return INT32_MAX;
}

std::int32_t trading::CatalogueInstrumentSource::DaysToLastDate(const std::string& code) const {
    return CFuturesInstrumentInfo::DaysToLastDate(code);
}

bool trading::CatalogueInstrumentSource::GetInstrument(const std::string& code, InstrumentRecord& out) const {
    // The empty code of this fresh record is what marks a miss; testing `out` instead could
    // mistake a code left from an earlier call for a match.
    InstrumentRecord record;
    CFuturesInstrumentInfo::GetInstrumentInfo(code, record);
    if (record.code.empty()) return false; // nothing matched: left as handed in
    out = record;
    return true;
}

bool trading::CatalogueInstrumentSource::GetFeeRecord(const std::string& code, FeeRecord& out) const {
    return CFuturesInstrumentInfo::GetFeeRecord(code, out);
}

std::string trading::CatalogueInstrumentSource::GetProductCode(const std::string& code) const {
    return CFuturesInstrumentInfo::GetProductCode(code);
}

int trading::CatalogueInstrumentSource::BrokerKind() const {
    return Data_GetMarketEdition();
}

std::string trading::CatalogueInstrumentSource::GetUserId() const {
    return CFuturesInstrumentInfo::GetUserId();
}

bool trading::CatalogueInstrumentSource::IsValidTradeDay(const std::string& code, std::int64_t date) const {
    return CFuturesInstrumentInfo::IsValidTradeDay(code, date);
}

bool trading::CatalogueInstrumentSource::IsInTradeTime(const std::string& code, std::int64_t time) const {
    return CFuturesInstrumentInfo::IsInTradeTime(code, time);
}

std::string trading::CatalogueInstrumentSource::GetRealCode(const std::string& code) const {
    return CFuturesInstrumentInfo::GetRealCode(code);
}

void trading::CatalogueInstrumentSource::GetServerOrders(std::vector<std::string>& list, int env,
                                                         int kind) const {
    Data_GetServerOrders(list, env, 0, kind, "");
}

double Trade_PointValue(const InstrumentRecord& record) {
    return record.tickValue;
}
