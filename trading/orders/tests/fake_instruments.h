/*
 * Serves three fixed contracts, one fee record and a few settable switches through the instrument
 * interface, with no catalogue or server behind it. The constructor fills in the contracts and
 * fees. A test then alters the public fields, and the next call sees the change, since the answers
 * are read from them. DaysToLastDate is not overridden, so the last date reads as unknown
 * (INT32_MAX).
 */
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "trading/orders/instrument_source.h"

// Fixed contracts for the books: point value 10, margin ratio 0.1, platform ratio 0.05.
class FakeInstruments : public trading::TradeInstrumentSource {
public:
    FakeInstruments() {
        for (const char* code : {"rb2501", "rb2505", "cu2501"}) {
            InstrumentRecord r;
            r.code = code;
            r.displayName = std::string("name_") + code;
            r.tickValue = 10;
            r.marginRatio = 0.1;
            r.serviceMarginRatio = 0.05;
            records[code] = r;
        }
        fee.fee_k = 2;  // per hand
        fee.fee_pa = 1; // close per hand
    }
    bool GetInstrument(const std::string& code, InstrumentRecord& out) const override {
        auto it = records.find(code);
        // A miss leaves `out` as it was, matching the real source.
        if (it == records.end()) return false;
        out = it->second;
        return true;
    }
    // The code is ignored, so even a contract missing from `records` gets the fee.
    bool GetFeeRecord(const std::string&, FeeRecord& out) const override {
        out = fee;
        return true;
    }
    // Fits products of two letters: "rb2501" gives "rb".
    std::string GetProductCode(const std::string& code) const override { return code.substr(0, 2); }
    int BrokerKind() const override { return brokerKind; }
    std::string GetUserId() const override { return userId; }
    bool IsValidTradeDay(const std::string&, std::int64_t date) const override {
        return !holidays.count(date);
    }
    bool IsInTradeTime(const std::string&, std::int64_t) const override { return inSession; }
    // rbZL is the one alias known here; other codes come back unchanged.
    std::string GetRealCode(const std::string& code) const override {
        return code == "rbZL" ? std::string("rb2501") : code;
    }
    // Appends behind what `list` already holds; kinds other than 4 add nothing.
    void GetServerOrders(std::vector<std::string>& list, int, int kind) const override {
        if (kind == 4) list.insert(list.end(), serverCurve.begin(), serverCurve.end());
    }

    std::map<std::string, InstrumentRecord> records;
    FeeRecord fee;
    int brokerKind = 0;
    std::string userId = "M1001";
    std::vector<std::string> serverCurve; // kind-4 texts of the business server
    std::set<std::int64_t> holidays;      // local midnights that are no trading day
    bool inSession = true;
};
