/*
 * Translates between the codes one contract can go by: main aliases ending in "ZL", a product code
 * with a two-character suffix, and letter-month or dated forms. The first two are looked up in the
 * shared catalogue under a shared lock, and MakeAliasTicks uses the same catalogue to repeat a
 * contract's tick under its aliases. The letter and date conversions rewrite the text in place and
 * act only in market edition 1.
 */
#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "foundation/request_paths.h"
#include "foundation/text_helpers.h"
#include "refdata/instrument_info.h"
#include "refdata/refdata_tables.h"

namespace {

// The cast is needed because isdigit is undefined for negative values, and bytes of GBK text can
// be negative as plain char.
bool IsDigit(char c) {
    return std::isdigit(static_cast<unsigned char>(c)) != 0;
}

} // namespace

std::string CFuturesInstrumentInfo::GetMainRealCode(const std::string& code) {
    if (code.empty()) return "IFZL";
    if (!code.ends_with("ZL")) return code;
    refdata::Catalogue& c = refdata::CatalogueTables();
    std::shared_lock lock(c.mutex);
    // With no aliases loaded the alias itself comes back; once some are loaded, an unknown alias
    // gives an empty string instead.
    if (c.mainAliases.empty()) return code;
    const auto it = c.mainAliases.find(code);
    return it == c.mainAliases.end() ? std::string() : it->second;
}

std::string CFuturesInstrumentInfo::GetRealCode(const std::string& code) {
    refdata::Catalogue& c = refdata::CatalogueTables();
    if (!c.referencesSet) return {};
    if (IsOriginalCode(code)) return code;
    if (code.size() < 2) return {};
    const std::string prefix = code.substr(0, code.size() - 2);
    const std::string suffix = code.substr(code.size() - 2);
    // Asked before the lock below is taken: a thread must not lock a shared mutex it already
    // holds.
    const std::string exchangeCode = GetExchangeCode(code);
    std::shared_lock lock(c.mutex);
    for (const ExchangeEntry& exchange : c.exchanges) {
        if (exchange.code != exchangeCode) continue;
        for (const ProductEntry& product : exchange.products) {
            if (product.code != prefix) continue;
            for (const ProductKind& kind : product.kinds) {
                if (kind.key != suffix || kind.values.empty()) continue;
                const std::string& value = kind.values.front();
                // Takes the text between the first "(" and the last character: "main(rb2405)" has
                // its bracket at 4 and size 12, so 6 characters from 5 give "rb2405". The size
                // test keeps the length from wrapping below zero.
                const auto open = value.find('(');
                if (open == std::string::npos || value.size() < open + 2) return {};
                return value.substr(open + 1, value.size() - open - 2);
            }
        }
    }
    return {};
}

bool CFuturesInstrumentInfo::MakeAliasTicks(const TickRecord& tick, std::vector<TickRecord>& out) {
    const std::string_view exchange = TickRecord_Text(tick.exchange);
    if (exchange.size() < 2) return false;
    // `tick` must not be an element of `out`, as it is still read after this. `out` counts only
    // when true is returned; the exchange check above leaves its old contents.
    out.clear();
    const std::string_view code = TickRecord_Text(tick.code);
    if (!code.empty() && !IsDigit(code.back())) return false;
    refdata::Catalogue& c = refdata::CatalogueTables();
    std::shared_lock lock(c.mutex);
    const auto byExchange = c.aliasTicks.find(exchange);
    if (byExchange == c.aliasTicks.end()) return false;
    const auto aliases = byExchange->second.find(code);
    if (aliases == byExchange->second.end()) return false;
    for (const std::string& alias : aliases->second) {
        out.push_back(tick);
        TickRecord_SetText(out.back().code, alias);
    }
    return !out.empty();
}

// Replaces the closing letter and year digit: year 2024 and month 5 become "_2024-05". A code that
// ForeignLetterMonth does not recognise stays unchanged.
void CFuturesInstrumentInfo::LetterCodeToDateCode(std::string& code) {
    if (Data_GetMarketEdition() != 1) return;
    int year = 0, month = 0;
    if (!refdata::ForeignLetterMonth(code, year, month)) return;
    char dated[32];
    std::snprintf(dated, sizeof(dated), "_%d-%02d", year, month);
    Fun_ReplaceAll(code, code.substr(code.size() - 2), dated);
}

void CFuturesInstrumentInfo::DateCodeToLetterCode(std::string& code) {
    if (Data_GetMarketEdition() != 1 || code.size() <= 2) return;
    // Only the exact dated shape "_YYYY-MM" with a month from 1 to 12 is turned back.
    const std::size_t n = code.size();
    if (n < 8 || code[n - 8] != '_' || code[n - 3] != '-') return;
    for (std::size_t i : {n - 7, n - 6, n - 5, n - 4, n - 2, n - 1})
        if (!IsDigit(code[i])) return;
    const int month = std::atoi(code.substr(n - 2).c_str());
    if (month < 1 || month > 12) return;
    // For "XX_2024-05" this joins "XX", the fifth month letter and "4". Only the year's last digit
    // survives, so 2024 and 2034 give the same code.
    code = code.substr(0, n - 8) + refdata::kMonthLetters[month - 1] + code[n - 4];
}
