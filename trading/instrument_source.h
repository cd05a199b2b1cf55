#pragma once

#include <string>

#include "refdata/reference_records.h"

// What the trade books ask of the instrument catalogue and the edition; a seam so the books
// can be driven with fixed contracts.
class TradeInstrumentSource {
public:
    virtual ~TradeInstrumentSource() = default;
    // False when the catalogue does not know the contract.
    virtual bool GetInstrument(const std::string& code, InstrumentRecord& out) const = 0;
    virtual bool GetFeeRecord(const std::string& code, FeeRecord& out) const = 0;
    virtual std::string GetProductCode(const std::string& code) const = 0;
    // 0 CTP broker, 1 Devir Izedo broker.
    virtual int BrokerKind() const = 0;
};

// The catalogue of the terminal (CFuturesInstrumentInfo) and the market edition.
class CatalogueInstrumentSource : public TradeInstrumentSource {
public:
    bool GetInstrument(const std::string& code, InstrumentRecord& out) const override;
    bool GetFeeRecord(const std::string& code, FeeRecord& out) const override;
    std::string GetProductCode(const std::string& code) const override;
    int BrokerKind() const override;
};

// Money value of one price unit of one hand.
double Trade_PointValue(const InstrumentRecord& record);
