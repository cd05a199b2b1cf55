#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "refdata/reference_records.h"

namespace trading {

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
    // The logged-in platform user.
    virtual std::string GetUserId() const = 0;
    // Whether the local midnight `date` is a trading day of the contract.
    virtual bool IsValidTradeDay(const std::string& code, std::int64_t date) const = 0;
    // Whether the time lies in one of the contract's sessions.
    virtual bool IsInTradeTime(const std::string& code, std::int64_t time) const = 0;
    // The real contract of a continuous or main alias; other codes unchanged.
    virtual std::string GetRealCode(const std::string& code) const = 0;
    // Appends the texts of the business server's order list of `kind` (4: money-curve points).
    virtual void GetServerOrders(std::vector<std::string>& list, int env, int kind) const = 0;
    // Whole days from now to the contract's last trading date; INT32_MAX when unknown.
    virtual std::int32_t DaysToLastDate(const std::string& code) const;
};

// The catalogue of the terminal (CFuturesInstrumentInfo) and the market edition.
class CatalogueInstrumentSource : public TradeInstrumentSource {
public:
    bool GetInstrument(const std::string& code, InstrumentRecord& out) const override;
    bool GetFeeRecord(const std::string& code, FeeRecord& out) const override;
    std::string GetProductCode(const std::string& code) const override;
    int BrokerKind() const override;
    std::string GetUserId() const override;
    bool IsValidTradeDay(const std::string& code, std::int64_t date) const override;
    bool IsInTradeTime(const std::string& code, std::int64_t time) const override;
    std::string GetRealCode(const std::string& code) const override;
    void GetServerOrders(std::vector<std::string>& list, int env, int kind) const override;
    std::int32_t DaysToLastDate(const std::string& code) const override;
};

// The decimals a price of the contract is shown with: the contract's own, at least two.
int Trade_PriceDecimals(const TradeInstrumentSource& source, const std::string& code);

} // namespace trading

// Money value of one price unit of one hand.
double Trade_PointValue(const InstrumentRecord& record);
