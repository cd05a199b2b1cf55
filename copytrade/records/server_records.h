#pragma once

// An account's records kept by the business server: the trades, conditional orders, strategy
// runs and money-curve points the terminal reported for it, fetched on demand on the caller's
// thread. Each reader appends to the caller's list; an empty list means the server gave nothing
// usable (no reply, no JSON, no list "data", or texts of the wrong shape).

#include <cstdint>
#include <string>
#include <vector>

// Record kinds of a request.
enum ServerRecordKind : std::int32_t {
    kServerTrades = 0,
    kServerModelRuns = 1,
    kServerConditionOrders = 3,
    kServerMoneyCurve = 4,
};

struct ServerTradeRow {
    std::string strCode, strName, strBuySell, strOpenClose, strPrice, strVolume, strCommission;
    std::string strPlaceTime, strOrderTime, strTradeTime, strOrderNo, strTradeNo, strCondition, strState;
};

struct ServerConditionRow {
    std::string strCode, strName, strBuySell, strOpenClose, strPrice, strVolume, strValidity;
    std::string strCondition, strState, strOrderTime;
    std::string strReserved; // always empty
};

// One strategy run; times in seconds since 1970, 0 when not set.
struct ServerRunRecord {
    std::string strCode, strName, strModelName;
    std::string strModelNo; // never sent by the server
    std::int32_t nCycle = 0;
    std::int32_t nCycleUnit = 0; // seconds
    std::int32_t nRunMode = 0;   // 1 fully automatic, 2 semi-automatic
    std::int32_t nPosition = 0;
    std::int64_t startTime = 0, periodStart = 0, periodEnd = 0, flattenTime = 0;
    // The run's further settings (the flags and times of its time windows), by field number:
    // fields 9, 12, 14-18, 20-23, 26-35 and 37-42 of the server's text, in that order.
    std::vector<std::string> further;
};

struct MoneyCurvePoint {
    double value = 0;
    double time = 0; // whole seconds since 1970
};

// The account's records of `kind` (an empty key: the platform user) appended in the server's
// order; false, nothing appended, when the server gave no usable reply.
bool Data_GetServerRecords(std::vector<std::string>& list, std::int32_t count, std::int32_t kind,
                           const std::string& key);

void Trade_GetServerTrades(std::vector<ServerTradeRow>& list, const std::string& key);
void Trade_GetServerConditionOrders(std::vector<ServerConditionRow>& list, const std::string& key);
void Trade_GetServerModelRuns(std::vector<ServerRunRecord>& list, const std::string& key);
// The points from the server's last text to its first.
void Trade_GetServerMoneyCurve(std::vector<MoneyCurvePoint>& list, const std::string& key);
