/*
 * Answers contract and fee queries from public in-memory fields, which the constructor fills and a
 * test may change between calls.
 */
#pragma once

#include <map>
#include <string>

#include "trading/instrument_source.h"

// Fixed contracts for the books: point value 10, margin ratio 0.1, platform ratio 0.05.
class FakeInstruments : public TradeInstrumentSource {
public:
    FakeInstruments() {
        for (const char* code : {"rb2501", "rb2505", "cu2501"}) {
            InstrumentRecord r;
            r.code = code;
            r.displayName = std::string("name_") + code;
            // For example "name_rb2501".
            r.tickValue = 10;
            r.marginRatio = 0.1;
            r.serviceMarginRatio = 0.05;
            records[code] = r;
        }
        fee.fee_k = 2;  // per hand
        fee.fee_pa = 1; // close per hand
    }
    // An unknown code returns false and leaves `out` as it was.
    bool GetInstrument(const std::string& code, InstrumentRecord& out) const override {
        auto it = records.find(code);
        if (it == records.end()) return false;
        out = it->second;
        return true;
    }
    // The code is ignored: one fee record serves every contract, so the call cannot fail.
    bool GetFeeRecord(const std::string&, FeeRecord& out) const override {
        out = fee;
        return true;
    }
    // The first two characters, so "rb2505" gives "rb"; shorter codes come back whole.
    std::string GetProductCode(const std::string& code) const override { return code.substr(0, 2); }
    int BrokerKind() const override { return brokerKind; }

    std::map<std::string, InstrumentRecord> records;
    FeeRecord fee;
    int brokerKind = 0;
};
