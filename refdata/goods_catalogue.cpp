/*
 * Turns the downloaded contract file into the catalogue tables: exchanges with their products,
 * code rows by kind, an entry for each code, and the aliases that stand for main contracts.
 * GetAndResolveGoods obtains a usable file within a limited number of tries, then ResolveGoods
 * walks exchanges, products and members under one exclusive lock, and ResolveMember decides what
 * each member adds. BuildAliasTicks comes last because it reads the finished exchange list. The
 * naming helpers make display texts and rows that other code splits again, so their format is
 * shared knowledge.
 */
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>

#include "foundation/debug_print.h"
#include "foundation/file_helpers.h"
#include "foundation/json_reply.h"
#include "foundation/json_text.h"
#include "foundation/log_writer.h"
#include "foundation/program_files.h"
#include "foundation/request_paths.h"
#include "foundation/text_helpers.h"
#include "foundation/time_helpers.h"
#include "refdata/instrument_info.h"
#include "refdata/refdata_tables.h"

namespace {

constexpr const char* kTag = "CFuturesInstrumentInfo::GetAndResolveGoods";
// The first try may use the file already on disk: with such a file there are at most four
// downloads, without one at most five.
constexpr int kParseTries = 5;
// SplitRow in the exchange groups and FindProductCodeByName split rows at exactly this separator,
// so it cannot be changed here alone.
const std::string kFourBlanks = "    ";

// Caption kept for a member of a product.
std::string KindText(const std::string& key) {
    static const std::map<std::string, std::string> texts = {
        {"ZL", "主力合约"},
        {"thisseason", "当季"},
        {"nextseason", "下季"},
        {"thismonth", "当月"},
        {"nextmonth", "下月"},
        {"deliverymonth", "交割月份合约"},
        {"valid_instrument", "有效合约"},
        {"invalid_instrument", "无效合约"},
        {"gzkw", "股指连续"},
        {"inst", "交易所代码"},
        {"minchange", "minchange"},
        {"starttime", "starttime"},
        {"endtime", "endtime"},
        {"type", "type"},
        {"tradeunit", "tradeunit"},
        {"priceunit", "priceunit"},
        {"unitworth", "unitworth"},
        {"margin", "margin"},
        {"zepmargin", "zepmargin"},
        {"updownlimit", "updownlimit"},
        {"currencytype", "currencytype"},
        {"timeremarks", "timeremarks"},
    };
    const auto it = texts.find(key);
    // A key without a caption is not dropped: ResolveMember still keeps a plain value of it, with
    // an empty caption.
    return it == texts.end() ? std::string() : it->second;
}

// The alias code a member stands for; empty for members without one.
std::string AliasOf(const std::string& key, const std::string& productCode, const std::string& value) {
    if (key == "ZL") return productCode + "ZL";
    // Both seasons share one alias code, so only the contract in brackets tells their values
    // apart.
    if (key == "thisseason" || key == "nextseason") return productCode + "CL";
    if (key == "thismonth") return productCode + "DY";
    if (key == "nextmonth") return productCode + "XY";
    // The delivery month has no alias code of its own, so the contract stands for itself and the
    // kept value reads like "rb2405(rb2405)".
    if (key == "deliverymonth") return value;
    return {};
}

// These members are kept as bare values instead of code rows. FillFromCatalogue reads several of
// them by name, so a key removed here leaves its record field empty or zero.
bool IsScalarKey(const std::string& key) {
    static const std::set<std::string> keys = {"minchange", "starttime",   "endtime",      "type",
                                               "tradeunit", "priceunit",   "unitworth",    "margin",
                                               "zepmargin", "updownlimit", "currencytype", "timeremarks"};
    return keys.count(key) != 0;
}

// Tens digit of the current year: CZCE codes carry only the last digit of their year.
std::string DecadeDigit() {
    const std::string year = Fun_GetCurTimeString(kTimeYear);
    // 2024 gives "2", which is also the fallback when the year text does not have four characters.
    return year.size() == 4 ? year.substr(2, 1) : std::string("2");
}

// A main alias reads "主连" for "ZL", and its prefix carries no year digit.
void ToAliasForm(std::string& code, std::string& prefix) {
    Fun_ReplaceAll(code, "ZL", "主连");
    // With the prefix 甲醇2 the contract MA405 correctly reads 甲醇2405, but the alias would read
    // 甲醇2主连 if the digit stayed. The unsigned char parameter matters because isdigit must not be
    // given the negative values that bytes of Chinese text can have.
    std::erase_if(prefix, [](unsigned char c) { return std::isdigit(c) != 0; });
}

// Both steps edit the by-value copy: rb2405 with the prefix 螺纹钢 becomes 螺纹钢2405, and
// FormatForeignMonth then rewrites a foreign month ending if there is one.
std::string DisplayOf(std::string code, const std::string& productCode, const std::string& prefix) {
    Fun_ReplaceAll(code, productCode, prefix);
    FormatForeignMonth(code);
    return code;
}

// Aliases that receive copies of live ticks, by the kind key that holds them.
std::string TickAliasOf(const std::string& key, const std::string& productCode) {
    if (key == "ZL" || key == "CL" || key == "DY" || key == "KW" || key == "XY") return productCode + key;
    return {};
}

// For every exchange (the first entry of a code), real contract -> the aliases of the first product
// whose alias kinds point at it. An alias that does not fit a tick's code field is not made.
void BuildAliasTicks(refdata::Catalogue& c) {
    // Rebuilt from nothing, so aliases of an earlier load do not linger or pile up.
    c.aliasTicks.clear();
    for (const ExchangeEntry& exchange : c.exchanges) {
        if (c.aliasTicks.count(exchange.code)) continue;
        auto& byCode = c.aliasTicks[exchange.code];
        std::map<std::string, std::size_t> owner; // real code -> product that gave its aliases
        for (std::size_t p = 0; p < exchange.products.size(); ++p) {
            const ProductEntry& product = exchange.products[p];
            for (const ProductKind& kind : product.kinds) {
                const std::string alias = TickAliasOf(kind.key, product.code);
                if (alias.empty()) continue;
                for (const std::string& value : kind.values) {
                    const auto open = value.find('(');
                    // At least one character must follow the bracket, or the length computed below
                    // would wrap around.
                    if (open == std::string::npos || value.size() < open + 2) continue;
                    // Takes the text between the bracket and the last character: "rbZL(rb2405)"
                    // has 12 characters with the bracket at 4, so 6 characters from position 5
                    // give rb2405.
                    const std::string real = value.substr(open + 1, value.size() - open - 2);
                    if (real.empty() || alias.size() > kTickCodeMaxLength) continue;
                    // emplace keeps the first owner. The same product may add further aliases to a
                    // contract, but another product pointing at it is skipped.
                    const auto [it, fresh] = owner.emplace(real, p);
                    if (!fresh && it->second != p) continue;
                    byCode[real].push_back(alias);
                }
            }
        }
    }
}

// One product member turned into its kind, rows and catalogue entries.
void ResolveMember(refdata::Catalogue& c, const std::string& key, const Json::Value& value,
                   const std::string& productCode, const std::string& prefix, GoodsEntry& goods,
                   ProductKindTable& table, ProductEntry& product) {
    ProductKind kind{KindText(key), key, {}};
    // A null list counts as an empty one: the loop does not run, yet the product still gets its
    // valid_instrument key.
    if (key == "valid_instrument" && (value.isArray() || value.isNull())) {
        std::vector<std::string> rows;
        for (const Json::Value& element : value) {
            const std::string code = Json_ValueAsText(element);
            if (code.empty()) continue;
            // `goods` is shared by all members of the product. Its exchange and product fields
            // stay fixed and only the display name changes before each copy into the catalogue.
            goods.displayName = MakeDisplayName(code, productCode, prefix);
            c.goods[code] = goods;
            kind.values.push_back(code);
            rows.push_back(MakeCodeRow(code, productCode, prefix));
        }
        auto& list = table[key];
        list.insert(list.end(), rows.begin(), rows.end());
        product.kinds.push_back(std::move(kind));
        return;
    }
    if (value.isArray() || value.isObject()) return; // nothing kept for such a member
    const std::string text = Json_ValueAsText(value);
    const std::string alias = AliasOf(key, productCode, text);
    if (key == "ZL") {
        // For a main contract rb2405 this stores "螺纹钢2405    rb2405" under ZL, and the next line
        // stores "螺纹钢主连    rbZL" under 连续合约.
        AddKindRow(key, table, text, productCode, prefix);
        AddKindRow("连续合约", table, alias, productCode, prefix);
        goods.displayName = MakeDisplayName(alias, productCode, prefix);
        // This entry is what GetInstrumentInfo falls back to for contracts the catalogue does not
        // list.
        c.goods[alias] = goods;
        c.mainAliases[alias] = text;
    } else if (key == "thisseason" || key == "nextseason" || key == "thismonth" || key == "nextmonth" ||
               key == "deliverymonth") {
        AddKindRow(key, table, text, productCode, prefix);
    } else if (IsScalarKey(key)) {
        AddKindValue(key, table, text);
    }
    // BuildAliasTicks takes this form apart again. An empty contract still gives "rbZL()", which
    // is kept as a value but yields no tick alias.
    const std::string valueText = alias.empty() ? text : alias + "(" + text + ")";
    if (valueText.empty()) return;
    kind.values.push_back(valueText);
    product.kinds.push_back(std::move(kind));
}

// The catalogue holds exchanges, each with its products under "instrument".
bool IsGoodsFile(const Json::Value& root) {
    if (!root.isObject()) return false;
    // One exchange with products is enough to accept the file, as ResolveGoods skips the entries
    // that do not fit.
    for (const Json::Value& exchange : root)
        if (Json_Member(exchange, "instrument").isObject()) return true;
    return false;
}

void ResolveGoods(refdata::Catalogue& c, const Json::Value& root) {
    if (!root.isObject()) return;
    for (const std::string& exchangeCode : root.getMemberNames()) {
        const Json::Value& exchangeValue = root[exchangeCode];
        if (!exchangeValue.isObject()) continue;
        ExchangeEntry exchange{Json_ValueAsText(exchangeValue["name"]),
                               exchangeCode,
                               std::to_string(Json_Int64(exchangeValue["source"])),
                               {}};
        ExchangeProducts refs{exchangeCode, exchange.name, {}};
        const Json::Value& instruments = exchangeValue["instrument"];
        if (instruments.isObject()) {
            for (const std::string& productCode : instruments.getMemberNames()) {
                const Json::Value& productValue = instruments[productCode];
                if (!productValue.isObject()) continue;
                const std::string productName = Json_ValueAsText(productValue["name"]);
                std::string prefix = Json_ValueAsText(productValue["othername"]);
                if (exchangeCode == "CZCE") prefix += DecadeDigit();
                ProductEntry product{productName, productCode, {}};
                GoodsEntry goods{exchange.name, exchangeCode, productName, {}};
                ProductKindTable table;
                refs.products.push_back({productCode, productName});
                // Each member adds to the same `table` and `product`, so both are moved away only
                // after the loop.
                for (const std::string& key : productValue.getMemberNames()) {
                    if (key == "name") continue;
                    ResolveMember(c, key, productValue[key], productCode, prefix, goods, table, product);
                }
                exchange.products.push_back(std::move(product));
                // The key is the product's name, not its code, and lookups must use the name too.
                // Of two products with one name, the later table remains.
                c.kinds[productName] = std::move(table);
            }
        }
        c.exchangeProducts.push_back(std::move(refs));
        c.exchanges.push_back(std::move(exchange));
    }
}

} // namespace

bool IsOriginalCode(const std::string& code) {
    if (code.empty()) {
        Sys_DebugPrint("IsOriginalCode 合约为空!!!!!!,检查");
        return false;
    }
    // Only the ZL ending counts as an alias here; codes ending in CL, DY or XY pass as original.
    return !code.ends_with("ZL");
}

void FormatForeignMonth(std::string& text) {
    // Texts of other market editions stay as they are, so callers need not check the edition
    // first.
    if (Data_GetMarketEdition() != 1 || text.size() <= 2) return;
    int year = 0, month = 0;
    if (!refdata::ForeignLetterMonth(text, year, month)) return;
    char dated[32];
    std::snprintf(dated, sizeof(dated), " %d-%02d", year, month);
    // The month letter and the year digit at the end give way to a text such as " 2025-12", whose
    // leading blank parts it from the name.
    Fun_ReplaceAll(text, text.substr(text.size() - 2), dated);
}

std::string MakeDisplayName(const std::string& code, const std::string& productCode,
                            const std::string& prefix) {
    std::string shown = code;
    std::string shownPrefix = prefix;
    // The alias form is made before the product code is replaced: rbZL turns into rb主连 and then
    // into 螺纹钢主连.
    if (shown.find("ZL") != std::string::npos) ToAliasForm(shown, shownPrefix);
    return DisplayOf(shown, productCode, shownPrefix);
}

std::string MakeCodeRow(const std::string& code, const std::string& productCode, const std::string& prefix) {
    // The raw code follows the separator unchanged, so splitting the row gives back a code that
    // can be looked up.
    return DisplayOf(code, productCode, prefix) + kFourBlanks + code;
}

void AddKindRow(const std::string& key, ProductKindTable& table, const std::string& code,
                const std::string& productCode, const std::string& prefix) {
    std::string shown = code;
    std::string shownPrefix = prefix;
    // The key decides here, not the code: only rows listed under 连续合约 take the alias form.
    if (key == "连续合约") ToAliasForm(shown, shownPrefix);
    table[key].push_back(DisplayOf(shown, productCode, shownPrefix) + kFourBlanks + code);
}

void AddKindValue(const std::string& key, ProductKindTable& table, const std::string& value) {
    table[key].push_back(value);
}

void CFuturesInstrumentInfo::GetAndResolveGoods() {
    const std::string localName = File_GetUpdateFileName(kFileInstrument);
    Json::Value root;
    for (int failures = 0;;) {
        // After a failed try the file on disk is known to be unusable, so it is fetched again
        // although it exists.
        if (failures > 0 || !File_UpdateFileExist(kFileInstrument))
            refdata::FetchJsonFile(kTag, Data_GetRequestPath(kPathGoods), localName, IsGoodsFile);
        std::string text;
        File_ReadUpdateFile(text, kFileInstrument);
        if (text.empty())
            File_Log(kTag, "CommonInfo GetAndResolveGoods 无法获取合约数据文件 hy/RecGoods.ashx\r\n");
        // Valid JSON is not enough: a reply without any exchange that has products would otherwise
        // replace the catalogue with nothing.
        if (Json_ParseReply(text, root) && IsGoodsFile(root)) break;
        if (++failures >= kParseTries) {
            File_Log(kTag, "警告警告警告警告警告警告:FILE_INSTRUMENT下载合约文件异常\r\n");
            refdata::Catalogue& c = refdata::CatalogueTables();
            std::unique_lock lock(c.mutex);
            c.exchanges.clear();
            c.exchangeProducts.clear();
            return;
        }
    }
    refdata::Catalogue& c = refdata::CatalogueTables();
    // Held through the whole rebuild, so readers see either the former tables or the finished
    // ones.
    std::unique_lock lock(c.mutex);
    // These two lists are appended to and would double on a reload. The maps for goods, kinds and
    // main aliases are overwritten key by key instead, so codes absent from the new file stay in
    // them.
    c.exchanges.clear();
    c.exchangeProducts.clear();
    ResolveGoods(c, root);
    BuildAliasTicks(c);
}

std::string CFuturesInstrumentInfo::GetProductCode(const std::string& code) {
    // Foreign codes end in a month letter and a year digit, so two characters are cut. Anything
    // shorter than three has no product part and gives an empty text.
    if (Data_GetMarketEdition() == 1)
        return code.size() >= 3 ? code.substr(0, code.size() - 2) : std::string();
    // rbZL and rb2405 both give rb. A code with neither the ZL ending nor a digit is returned
    // whole.
    if (code.ends_with("ZL")) return code.substr(0, code.size() - 2);
    const auto digit = code.find_first_of("0123456789");
    return digit == std::string::npos ? code : code.substr(0, digit);
}

void CFuturesInstrumentInfo::CopyGoodsTables(GoodsMap& goods, ExchangeProductList& exchangeProducts,
                                             ProductKindMap& kinds) {
    refdata::Catalogue& c = refdata::CatalogueTables();
    std::shared_lock lock(c.mutex);
    // A caller may pass a shared table as its own destination; it is skipped, because a shared
    // lock does not permit writing to it.
    if (&goods != &c.goods) goods = c.goods;
    if (&exchangeProducts != &c.exchangeProducts) exchangeProducts = c.exchangeProducts;
    if (&kinds != &c.kinds) kinds = c.kinds;
}

ExchangeList CFuturesInstrumentInfo::CopyExchangeList() {
    refdata::Catalogue& c = refdata::CatalogueTables();
    std::shared_lock lock(c.mutex);
    return c.exchanges;
}

std::string CFuturesInstrumentInfo::FindProductCodeByName(const ProductKindMap& kinds,
                                                          const std::string& text) {
    if (text.empty()) return text;
    // The first name containing the text decides: 螺纹 finds 螺纹钢, whose main row ends in rb2405,
    // which gives rb. If that product has no usable main row, the search ends and the text comes
    // back unchanged.
    for (const auto& [name, table] : kinds) {
        if (name.find(text) == std::string::npos) continue;
        const auto zl = table.find("ZL");
        if (zl == table.end() || zl->second.empty()) return text;
        std::vector<std::string> pieces;
        Fun_SplitString(zl->second.front(), kFourBlanks, pieces);
        return pieces.size() < 2 ? text : GetProductCode(pieces[1]);
    }
    return text;
}

namespace refdata {

bool ForeignLetterMonth(const std::string& code, int& year, int& month) {
    if (code.size() <= 2) return false;
    const char letter = code[code.size() - 2];
    const char digit = code.back();
    const auto position = kMonthLetters.find(letter);
    // The digit test also protects the loop below, which would not end for a character that is no
    // digit.
    if (position == std::string_view::npos || !std::isdigit(static_cast<unsigned char>(digit))) return false;
    // A code names its year by its last digit only: take the year with that digit nearest now
    // (four years back to five ahead), so codes stay right across the turn of a decade.
    const int now = std::atoi(Fun_GetCurTimeString(kTimeYear).c_str());
    // In 2024 the search starts at 2020, so 5 gives 2025, 9 gives 2029 and 0 gives 2020. Ten years
    // in a row hold each last digit once, so at most nine steps are needed.
    year = now - 4;
    while (year % 10 != digit - '0')
        ++year;
    // Positions count from 0, so the first letter is month 1 and position 11 is month 12.
    month = static_cast<int>(position) + 1;
    return true;
}

} // namespace refdata
