/*
 * Builds one record per contract from the catalogue and calendar tables and answers questions from
 * it. GetInstrumentInfo looks in the record cache first, then takes the catalogue entry of the
 * code or of its product's ZL alias, derives the tick figures, adds the listing dates and stores
 * the result. Queries such as DaysToLastDate and IsNightPartNow fetch that record through RecordOf
 * and judge its fields. The table locks are taken one after another and not nested, so keep each
 * scope closed before calling the next helper.
 */
#include <climits>
#include <cmath>
#include <cstdlib>

#include "foundation/log_writer.h"
#include "foundation/program_files.h"
#include "foundation/text_helpers.h"
#include "foundation/time_helpers.h"
#include "refdata/instrument_info.h"
#include "refdata/refdata_tables.h"

namespace {

// First value of a key in a product's kind table; empty when missing.
std::string FirstValue(const ProductKindTable* table, const std::string& key) {
    // A product without a kind table passes null here, which ends as empty texts and, through
    // atof, as zero numbers in the record.
    if (!table) return {};
    const auto it = table->find(key);
    return it == table->end() || it->second.empty() ? std::string() : it->second.front();
}

void FillDerived(InstrumentRecord& r) {
    // Margin and commissions scale with the tick value: a catalogue without one is said so.
    const bool priced = r.minChange > 0 && r.unitWorth > 0 && std::isfinite(r.unitWorth / r.minChange);
    // A unit worth of 10 with a minimum change of 0.2 gives 50. The isfinite test in `priced`
    // catches a quotient that overflows because the minimum change is tiny.
    r.tickValue = priced ? r.unitWorth / r.minChange : 0;
    if (!priced)
        File_Log("CFuturesInstrumentInfo::GetInstrumentInfo", "%s 最小变动价位或每跳价值无效(minchange=%s),保证金和手续费按0计算",
                 r.code.c_str(), r.minChangeText.c_str());
    const auto point = r.minChangeText.find('.');
    // The places are counted in the text because a double has lost its trailing zeros: "0.50"
    // gives 2 and "5" gives 0.
    r.decimals =
        point == std::string::npos ? 0 : static_cast<std::int32_t>(r.minChangeText.size() - point - 1);
    // 0.1 to the power of the decimals, by squaring
    double unit = 1.0;
    double base = 0.1;
    // For 3 decimals the first pass sets unit to 0.1 and base to 0.01, and the second sets unit to
    // 0.001.
    for (int e = r.decimals; e > 0; e >>= 1, base *= base)
        if (e & 1) unit *= base;
    r.smallestUnit = unit;
    const double q = r.minChange / r.smallestUnit;
    const double whole = std::trunc(q);
    // Rounding to the nearest whole absorbs binary error: a quotient of 4.9999 truncates to 4, and
    // its remainder of 0.9999 lifts it to 5.
    r.minChangeUnits = static_cast<std::int32_t>(whole) + (q - whole >= 0.5 ? 1 : 0);
}

// Fills `r` from the catalogue entry of `key`; false when the catalogue has none.
bool FillFromCatalogue(const std::string& key, InstrumentRecord& r) {
    refdata::Catalogue& c = refdata::CatalogueTables();
    // Held to the end, because the iterator and the table pointer below lead into the shared
    // catalogue.
    std::shared_lock lock(c.mutex);
    const auto goods = c.goods.find(key);
    if (goods == c.goods.end()) return false;
    r.code = key;
    r.displayName = goods->second.displayName;
    r.productName = goods->second.productName;
    r.exchangeCode = goods->second.exchangeCode;
    r.exchangeName = goods->second.exchangeName;
    const auto kinds = c.kinds.find(r.productName);
    const ProductKindTable* table = kinds == c.kinds.end() ? nullptr : &kinds->second;
    r.priceUnit = FirstValue(table, "priceunit");
    r.tradeUnit = FirstValue(table, "tradeunit");
    // The seconds let IsNightPartNow compare these as text with the clock. A missing time becomes
    // ":00", which sorts after any digit, so no clock time reaches it.
    r.sessionStart = FirstValue(table, "starttime") + ":00";
    r.sessionEnd = FirstValue(table, "endtime") + ":00";
    r.unitWorth = std::atof(FirstValue(table, "unitworth").c_str());
    r.marginRatio = std::atof(FirstValue(table, "margin").c_str());
    r.serviceMarginRatio = std::atof(FirstValue(table, "zepmargin").c_str());
    r.minChangeText = FirstValue(table, "minchange");
    r.minChange = std::atof(r.minChangeText.c_str());
    r.sessionRemarks = FirstValue(table, "timeremarks");
    return true;
}

bool HasGoods(const std::string& code) {
    refdata::Catalogue& c = refdata::CatalogueTables();
    std::shared_lock lock(c.mutex);
    return c.goods.count(code) != 0;
}

// The result of the call is dropped on purpose of use: an unknown code simply yields a default
// record.
InstrumentRecord RecordOf(const std::string& code) {
    InstrumentRecord record;
    CFuturesInstrumentInfo::GetInstrumentInfo(code, record);
    return record;
}

} // namespace

// An unknown code returns true and leaves `out` untouched. False comes only from the call that
// fills a record from the main alias; later calls find that record in the cache and return true,
// so read fromMainAlias to learn where the data came from.
bool CFuturesInstrumentInfo::GetInstrumentInfo(const std::string& code, InstrumentRecord& out) {
    refdata::RecordCache& cache = refdata::RecordTables();
    {
        std::shared_lock lock(cache.mutex);
        const auto it = cache.records.find(code);
        if (it != cache.records.end()) {
            out = it->second;
            return true;
        }
    }
    std::string key = code;
    const std::string product = GetProductCode(code);
    bool fromAlias = false;
    if (!HasGoods(key)) {
        if (!HasGoods(product + "ZL")) return true;
        key = product + "ZL";
        fromAlias = true;
    }
    InstrumentRecord r;
    // The lock was released after HasGoods, so the entry may have changed meanwhile and is looked
    // up again.
    if (!FillFromCatalogue(key, r)) return true;
    FillDerived(r);
    const std::string real = GetMainRealCode(key);
    {
        refdata::Calendar& k = refdata::CalendarTables();
        std::shared_lock lock(k.mutex);
        if (!k.oneYearGoods.empty()) {
            const auto span = k.oneYearGoods.find(real);
            r.listingStart = span == k.oneYearGoods.end() ? std::string() : span->second.startDate;
            r.listingEnd = span == k.oneYearGoods.end() ? std::string() : span->second.endDate;
        }
    }
    if (fromAlias) {
        // rbZL shown as 螺纹钢主连 makes an unlisted rb2405 read 螺纹钢2405.
        const std::string name = Fun_ReplaceAllCopy(r.displayName, "主连", "");
        std::string text = code;
        if (product != name) Fun_ReplaceAll(text, product, name);
        r.code = code;
        r.displayName = text;
    }
    r.fromMainAlias = fromAlias;
    {
        std::unique_lock lock(cache.mutex);
        // Stored under the code asked for, so an unlisted rb2405 filled from rbZL does not replace
        // the record of rbZL itself.
        cache.records[code] = r;
    }
    out = r;
    return !fromAlias;
}

bool CFuturesInstrumentInfo::IsFilledFromMainAlias(const std::string& code) {
    return RecordOf(code).fromMainAlias;
}

std::int32_t CFuturesInstrumentInfo::DaysToLastDate(const std::string& code) {
    const std::int64_t last = Fun_ParseDateCompact(RecordOf(code).listingEnd);
    // An unknown last day is no reason to warn of a delivery.
    if (last == 0) return INT32_MAX;
    // Division truncates toward zero: 36 hours ahead gives 1, and less than a day before or after
    // gives 0.
    return static_cast<std::int32_t>((last - Fun_GetCurTime()) / 86400);
}

bool CFuturesInstrumentInfo::IsShfeContract(const std::string& code) {
    return RecordOf(code).exchangeCode == "SHFE";
}

bool CFuturesInstrumentInfo::IsNightPartNow(const std::string& code) {
    const InstrumentRecord r = RecordOf(code);
    const std::string now = Fun_GetCurTimeString(kTimeClock);
    // A session running from 21:00:00 to 15:00:00 wraps past midnight, so 22:10:00 counts as
    // night. The hours before 05:00:00 count for any code, as the next test does not look at the
    // record.
    if (now >= r.sessionStart && r.sessionEnd < r.sessionStart) return true;
    return "00:00:00" <= now && now < "05:00:00";
}

int CFuturesInstrumentInfo::CalGoodsAndExchangeData() {
    refdata::Catalogue& c = refdata::CatalogueTables();
    std::unique_lock lock(c.mutex);
    // The map holds its own exchange entries, so run this again after the catalogue is reloaded.
    // If two exchanges list the same product code, the later one wins.
    for (const ExchangeEntry& exchange : c.exchanges)
        for (const ProductEntry& product : exchange.products)
            c.productExchanges[product.code] = exchange;
    return static_cast<int>(c.exchanges.size());
}

std::string CFuturesInstrumentInfo::GetExchangeCode(const std::string& code) {
    const std::string product = GetProductCode(code);
    refdata::Catalogue& c = refdata::CatalogueTables();
    std::shared_lock lock(c.mutex);
    // Until CalGoodsAndExchangeData has filled the map, each code gets this default; afterwards an
    // unknown product gets an empty text.
    if (c.productExchanges.empty()) return "CFFEX";
    const auto it = c.productExchanges.find(product);
    return it == c.productExchanges.end() ? std::string() : it->second.code;
}

std::string CFuturesInstrumentInfo::GetContractExchangeCode(const std::string& code) {
    {
        // The inner scope frees the mutex before RecordOf, which may lock it again; one thread
        // must not lock a shared mutex twice.
        refdata::Catalogue& c = refdata::CatalogueTables();
        std::shared_lock lock(c.mutex);
        const auto it = c.goods.find(code);
        if (it != c.goods.end()) return it->second.exchangeCode;
    }
    return RecordOf(code).exchangeCode;
}

double CFuturesInstrumentInfo::TicksToPrice(const std::string& code, std::int32_t n) {
    return n * RecordOf(code).minChange;
}

void Data_GetUpdateTimeList() {
    // The list names its pages under "data".
    const auto isTimeList = [](const Json::Value& root) { return refdata::HasObjectList(root, "data"); };
    refdata::FetchJsonFile("Data_GetUpdateTimeList", "GetUpdateTimeList.ashx",
                           File_GetUpdateFileName(kFileUpdateTime), isTimeList);
}
