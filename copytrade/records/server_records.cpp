/*
 * Fetches a user's records from the server as "|"-separated texts and turns them into typed rows.
 * Each public reader requests one kind, splits every text, skips those with too few fields and
 * picks the rest by position. Rows are appended, so a caller that wants only new ones must pass an
 * empty list.
 */
#include "copytrade/records/server_records.h"

#include <cstdlib>

#include "foundation/text_helpers.h"
#include "foundation/time_helpers.h"
#include "refdata/user_requests.h"

namespace {

constexpr std::int32_t kListCount = 50;
// The request number the trade list asks with ahead of its count.
constexpr std::int32_t kTradeListKind = 2;
// Trades must have exactly this many fields; for the other kinds the number is a minimum, so
// longer records are still read.
constexpr std::size_t kTradeFields = 16;
constexpr std::size_t kConditionFields = 24;
constexpr std::size_t kRunFields = 43;
constexpr std::size_t kCurveFields = 6;

struct Direction {
    const char* buySell;
    const char* openClose;
};

// The direction code of a trade or conditional order.
Direction DirectionOf(const std::string& code) {
    // A text that is not a number reads as 0 and, like an unknown code, gives two empty texts. "3"
    // gives buy and open.
    switch (std::atoi(code.c_str())) {
    case 1:
        return {"卖", "开仓"};
    case 2:
        return {"买", "平昨"};
    case 3:
        return {"买", "开仓"};
    case 4:
        return {"卖", "平昨"};
    case 5:
        return {"警告", "警告"};
    default:
        return {"", ""};
    }
}

std::vector<std::string> Split(const std::string& text) {
    std::vector<std::string> fields;
    Fun_SplitString(text, "|", fields);
    return fields;
}

std::int64_t Int64(const std::string& text) {
    return std::strtoll(text.c_str(), nullptr, 10);
}

std::int32_t Int32(const std::string& text) {
    return static_cast<std::int32_t>(std::strtol(text.c_str(), nullptr, 10));
}

std::vector<std::string> Records(std::int32_t count, std::int32_t kind, const std::string& key) {
    std::vector<std::string> texts;
    Data_GetServerRecords(texts, count, kind, key);
    return texts;
}

} // namespace

// Trades send their count and a fixed request number, while other kinds send the kind itself and
// zeros. A count given for those is dropped: 50 for conditional orders goes out as 0.
bool Data_GetServerRecords(std::vector<std::string>& list, std::int32_t count, std::int32_t kind,
                           const std::string& key) {
    // An empty key stands for the platform user there.
    return kind == kServerTrades ? Data_GetServerOrders(list, kTradeListKind, count, 0, key)
                                 : Data_GetServerOrders(list, 0, 0, kind, key);
}

void Trade_GetServerTrades(std::vector<ServerTradeRow>& list, const std::string& key) {
    for (const std::string& text : Records(kListCount, kServerTrades, key)) {
        const std::vector<std::string> f = Split(text);
        // The check guards the fixed positions below, the highest being 15.
        if (f.size() != kTradeFields) continue;
        const Direction d = DirectionOf(f[3]);
        ServerTradeRow row;
        row.strCode = f[2];
        row.strBuySell = d.buySell;
        row.strOpenClose = d.openClose;
        row.strPrice = f[4];
        row.strVolume = f[5];
        row.strTradeTime = f[6];
        row.strOrderNo = f[7];
        row.strTradeNo = f[9];
        row.strCondition = f[11];
        row.strPlaceTime = f[12];
        row.strOrderTime = f[13];
        row.strName = f[14];
        row.strCommission = f[15];
        row.strState = "已成交";
        list.push_back(std::move(row));
    }
}

void Trade_GetServerConditionOrders(std::vector<ServerConditionRow>& list, const std::string& key) {
    // Taken by value because the quotes are removed from the text in place.
    for (std::string text : Records(kListCount, kServerConditionOrders, key)) {
        // The server quotes some fields; the quotes go before the split so no field shifts.
        Fun_ReplaceAll(text, "'", "");
        const std::vector<std::string> f = Split(text);
        // Field 23 is the last one read, so 24 fields are needed.
        if (f.size() < kConditionFields) continue;
        const Direction d = DirectionOf(f[7]);
        ServerConditionRow row;
        row.strCode = f[5];
        row.strName = f[6];
        row.strBuySell = d.buySell;
        row.strOpenClose = d.openClose;
        row.strPrice = f[9];
        row.strVolume = f[8];
        // The validity and the state are fixed texts, not taken from the record.
        row.strValidity = "即日";
        row.strCondition = f[14];
        row.strState = "工作中";
        row.strOrderTime = Fun_TimeToString(Int64(f[23]), kTimeDateTime);
        list.push_back(std::move(row));
    }
}

void Trade_GetServerModelRuns(std::vector<ServerRunRecord>& list, const std::string& key) {
    // Positions passed on as plain text without a named member. Their order here is their order in
    // run.further, so further[0] is field 9 and further[2] is field 14; inserting a position
    // shifts all later ones. The highest, 42, is why kRunFields is 43.
    static constexpr std::size_t kFurther[] = {9,  12, 14, 15, 16, 17, 18, 20, 21, 22, 23, 26, 27, 28, 29,
                                               30, 31, 32, 33, 34, 35, 37, 38, 39, 40, 41, 42};
    for (const std::string& text : Records(kListCount, kServerModelRuns, key)) {
        const std::vector<std::string> f = Split(text);
        if (f.size() < kRunFields) continue;
        ServerRunRecord run;
        run.strCode = f[5];
        run.strName = f[6];
        run.strModelName = f[7];
        run.nCycle = Int32(f[8]);
        run.nCycleUnit = Int32(f[10]);
        run.nRunMode = Int32(f[11]);
        run.nPosition = Int32(f[13]);
        run.startTime = Int64(f[19]);
        run.periodStart = Int64(f[24]);
        run.periodEnd = Int64(f[25]);
        run.flattenTime = Int64(f[36]);
        for (std::size_t i : kFurther)
            run.further.push_back(f[i]);
        list.push_back(std::move(run));
    }
}

void Trade_GetServerMoneyCurve(std::vector<MoneyCurvePoint>& list, const std::string& key) {
    const std::vector<std::string> texts = Records(0, kServerMoneyCurve, key);
    // Walks the records backwards, so texts A, B, C are appended as C, B, A.
    for (auto it = texts.rbegin(); it != texts.rend(); ++it) {
        const std::vector<std::string> f = Split(*it);
        if (f.size() < kCurveFields) continue;
        // Field 3 is read as a whole number and then converted, so any fraction in its text is cut
        // off, while field 5 keeps its decimals.
        list.push_back({std::atof(f[5].c_str()), static_cast<double>(Int64(f[3]))});
    }
}
