#pragma once

// The process-wide tables behind CFuturesInstrumentInfo (used by its sources only). Each group
// has its own lock; no function holds one lock while it takes another or calls out.

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <json/json.h>

#include "refdata/reference_records.h"

namespace refdata {

// Hash that lets an unordered map of std::string be searched with a string_view.
struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const noexcept {
        return std::hash<std::string_view>{}(text);
    }
};

template <class V> using TextMap = std::unordered_map<std::string, V, TextHash, std::equal_to<>>;

// Filled by the catalogue build and the start-up; read by everything else.
struct Catalogue {
    std::shared_mutex mutex;
    ExchangeList exchanges;
    ExchangeProductList exchangeProducts;
    GoodsMap goods;
    ProductKindMap kinds;
    std::map<std::string, std::string> mainAliases;        // MainAliasMap
    std::map<std::string, ExchangeEntry> productExchanges; // ProductExchangeMap
    TextMap<TextMap<std::vector<std::string>>> aliasTicks; // exchange -> real code -> aliases
    std::atomic<bool> referencesSet{false};                // the start-up's alias step done
    std::atomic<bool> hqGroupsBuilt{false};
    HqExchangeGroupList hqGroups;
};
Catalogue& CatalogueTables();

// Records derived from the catalogue, by requested code.
struct RecordCache {
    std::shared_mutex mutex;
    std::map<std::string, InstrumentRecord> records;
};
RecordCache& RecordTables();

// Holidays, one-year spans, main-contract histories and trading-day answers.
struct Calendar {
    std::shared_mutex mutex;
    std::map<std::int64_t, std::string> holidays; // HolidayMap
    std::map<std::string, MainContractSpan> oneYearGoods;
    std::map<std::string, std::vector<MainContractSpan>> histories; // MainContractHistoryCache
    std::map<std::string, std::vector<std::string>> tradeDays;      // TradeDayCache
    // Codes whose history neither the server nor a cached file gave, with the time of the last
    // try: every back-test run's start asks for its contract's history, and would otherwise
    // download again each time.
    std::map<std::string, std::int64_t> historyMisses;
};
Calendar& CalendarTables();

// A record the server had none of is asked for again only this long after the last try.
inline constexpr std::int64_t kMissRetrySeconds = 300;

// Account summary, fees, history addresses and the server lists.
struct Accounts {
    std::mutex mutex;
    UserAccountInfo account;
    std::map<std::string, FeeRecord> fees;
    // Products the server had no fee record for, with the time of the last try: asked again only
    // five minutes later, so commissions on a trading thread do not wait for it each time.
    std::map<std::string, std::int64_t> feeMisses;
    std::map<std::string, CodeDownloadAddr> downloadAddrs;
    std::vector<std::string> serverNames;
    ServerTree serverTree;
    std::vector<std::string> quoteFrontNames;
    std::vector<std::string> quoteFrontAddresses;
};
Accounts& AccountTables();

// What a reference file must hold to be kept: a refusal that parses ({"ret":-1}, {}, []) fails it.
using JsonShape = bool (*)(const Json::Value& root);
// An object whose member `key` is an array holding at least one object.
bool HasObjectList(const Json::Value& root, const char* key);

// Downloads `path` from the business server into `localName` (relative to the program folder)
// through a side file that replaces the cached file only when the reply arrived whole, parses
// as JSON and has the `shape` of the file; otherwise the cache stays as it was and the refusal
// is logged under `tag`.
bool FetchJsonFile(const char* tag, const std::string& path, const std::string& localName, JsonShape shape);

// The cached reference file `localName` parsed into `root`; false when it is missing, not JSON
// or not of the `shape`. A file that is there but not of its shape is deleted (logged under
// `tag`), so that the next call fetches it again rather than failing on it at every start.
bool ReadJsonFile(const char* tag, const std::string& localName, JsonShape shape, Json::Value& root);

// A day written "YYYYMMDD" or "YYYY-MM-DD", as "YYYYMMDD"; empty, logged under `tag`, for any other
// text (an empty one included: read as 1970 it would widen a request to the whole history).
std::string CompactDay(const char* tag, const std::string& text);

// `pattern` with its first "%s" replaced by the URL-escaped `value`.
std::string FillRequestPath(const std::string& pattern, const std::string& value);

// The business server's reply to `path` parsed into `root`; false (logged under `tag`) when there is
// none or it is not JSON.
bool FetchJsonReply(const char* tag, const std::string& path, int serverType, Json::Value& root);

// Year and month of a foreign code's trailing month letter and year digit (CLZ4: the year
// ending in 4 nearest now, ties to the later one; month 12); false when the code has no such ending.
bool ForeignLetterMonth(const std::string& code, int& year, int& month);
inline constexpr std::string_view kMonthLetters = "FGHJKMNQUVXZ";

} // namespace refdata
