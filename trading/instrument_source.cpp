/*
 * Answers the trade books' contract, fee, product and broker-kind questions by forwarding each to
 * the terminal's static catalogue or the market edition, so the object holds no state of its own.
 */
#include "trading/instrument_source.h"

#include "foundation/request_paths.h"
#include "refdata/instrument_info.h"

bool CatalogueInstrumentSource::GetInstrument(const std::string& code, InstrumentRecord& out) const {
    // Looked up into a local record first, so a failed lookup cannot leave the caller's record
    // half filled.
    InstrumentRecord record;
    CFuturesInstrumentInfo::GetInstrumentInfo(code, record);
    if (record.code.empty()) return false; // nothing matched: left as handed in
    out = record;
    return true;
}

bool CatalogueInstrumentSource::GetFeeRecord(const std::string& code, FeeRecord& out) const {
    return CFuturesInstrumentInfo::GetFeeRecord(code, out);
}

std::string CatalogueInstrumentSource::GetProductCode(const std::string& code) const {
    return CFuturesInstrumentInfo::GetProductCode(code);
}

int CatalogueInstrumentSource::BrokerKind() const {
    return Data_GetMarketEdition();
}

double Trade_PointValue(const InstrumentRecord& record) {
    return record.tickValue;
}
