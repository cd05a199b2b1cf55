/*
 * Turns a market page's name into the list of contract codes it shows, and stores or reads such
 * lists as JSON. MarketPage_Codes tries the fixed names first, then the market table, then the
 * table of one-code-per-product pages. Both tables are constant and built on first use.
 * QuotePage_Write and QuotePage_Codes share the "arryContract" array, from which only EnCode is
 * read back.
 */
#include "terminal/quotes/market_pages.h"

#include <map>

namespace {

enum class Pick { Continuous, Main };

struct GroupPage {
    const char* market; // empty: every market
    Pick pick;
};

// The market key of a page name; the pages that list one kind of code per product.
const std::map<std::string, std::string>& MarketKeys() {
    // The left side is the page name and the right side the exchangeName to look for in the
    // groups; they often differ, as with "上期所" and "上海商品". The right sides are all distinct, which
    // lets MarketPage_NameOfMarket search backwards without ambiguity.
    static const std::map<std::string, std::string> keys = {
        {"中金所", "中金所"},        {"上期所", "上海商品"},     {"大商所", "大连商品"},
        {"郑商所", "郑州商品"},      {"纽约NYMEX", "纽约NYMEX"}, {"纽约COMEX", "纽约COMEX"},
        {"纽约NYBOT", "纽约ICE"},    {"芝加哥CME", "CME"},       {"芝加哥CBOT", "芝加哥CBOT"},
        {"洲际ICE", "伦敦ICE"},      {"欧洲EUREX", "欧洲EUREX"}, {"伦敦金属LME", "伦敦LME"},
        {"东京TOCOM", "东京TOCOM"},  {"新加坡SGX", "新加坡SGX"}, {"香港恒指HKEX", "香港交易所"},
        {"全球指数期货", "欧美期指"}};
    return keys;
}

const std::map<std::string, GroupPage>& GroupPages() {
    static const std::map<std::string, GroupPage> pages = {
        {"中金主连", {"中金所", Pick::Continuous}},   {"中金主力", {"中金所", Pick::Main}},
        {"上期主连", {"上海商品", Pick::Continuous}}, {"上期主力", {"上海商品", Pick::Main}},
        {"大商主连", {"大连商品", Pick::Continuous}}, {"大商主力", {"大连商品", Pick::Main}},
        {"郑商主连", {"郑州商品", Pick::Continuous}}, {"郑商主力", {"郑州商品", Pick::Main}},
        {"全部主连", {"", Pick::Continuous}},         {"全部主力", {"", Pick::Main}},
        {"全部主连期货", {"", Pick::Continuous}},     {"全部主力期货", {"", Pick::Main}}};
    return pages;
}

// A product's main-contract entry: the main contract's code or the continuous code; nothing for
// a product without one.
void AddPick(const HqProductRow& product, Pick pick, std::vector<std::string>& codes) {
    // Guards front() below; such a product simply contributes no code here.
    if (product.mains.empty()) return;
    const HqMainRow& main = product.mains.front();
    codes.push_back(pick == Pick::Main ? main.contract.contractCode : main.aliasCode);
}

} // namespace

// An empty list and nullopt mean different things: nullopt says the page name is unknown, while an
// empty list is a known page with nothing to show, for example when no group carries its market
// name.
std::optional<std::vector<std::string>> MarketPage_Codes(const std::string& marketName,
                                                         const HqExchangeGroupList& groups,
                                                         const std::vector<std::string>& userSelCodes) {
    std::vector<std::string> codes;
    if (marketName == "自选") return userSelCodes;
    if (marketName == "国际金属期货" || marketName == "国际外汇期货" || marketName == "国际能源期货")
        return codes;
    if (const auto key = MarketKeys().find(marketName); key != MarketKeys().end()) {
        for (const HqExchangeGroup& group : groups) {
            if (group.exchangeName != key->second) continue;
            for (const HqProductRow& product : group.rows) {
                // The continuous code leads its product's contracts, so a product with a main
                // entry and 12 contracts yields 13 codes. One without a main entry still lists its
                // contracts.
                AddPick(product, Pick::Continuous, codes);
                for (const HqContractRow& contract : product.contracts)
                    codes.push_back(contract.contractCode);
            }
        }
        return codes;
    }
    const auto page = GroupPages().find(marketName);
    if (page == GroupPages().end()) return std::nullopt;
    const std::string market = page->second.market;
    // An empty market lets every group through, so the all-market pages collect one code per
    // product across the groups, in group order.
    for (const HqExchangeGroup& group : groups)
        if (market.empty() || group.exchangeName == market)
            for (const HqProductRow& product : group.rows)
                AddPick(product, page->second.pick, codes);
    return codes;
}

// The reverse of MarketKeys, by linear search: "纽约ICE" gives "纽约NYBOT". A key that is not in the
// table gives an empty string.
std::string MarketPage_NameOfMarket(const std::string& marketKey) {
    for (const auto& [page, key] : MarketKeys())
        if (key == marketKey) return page;
    return {};
}

void QuotePage_Write(const std::vector<QuotePageEntry>& entries, Json::Value& page) {
    for (const QuotePageEntry& entry : entries) {
        Json::Value item(Json::objectValue);
        item["EnCode"] = entry.EnCode;
        item["ZnCode"] = entry.ZnCode;
        item["varietyName"] = entry.varietyName;
        item["nDecimal"] = entry.nDecimal;
        // Appends to whatever the page already holds, so writing to the same page twice lists the
        // entries twice. With no entries the array is not created at all, which QuotePage_Codes
        // reads as an empty list.
        page["arryContract"].append(item);
    }
}

std::vector<std::string> QuotePage_Codes(const Json::Value& page) {
    std::vector<std::string> codes;
    // Looking up a member on a JSON value that is neither an object nor null is an error in
    // JsonCpp, so the type is checked first. On a const object a missing member reads as null and
    // ends at the isArray test.
    if (!page.isObject()) return codes;
    const Json::Value& list = page["arryContract"];
    if (!list.isArray()) return codes;
    for (const Json::Value& item : list)
        if (item.isObject() && item["EnCode"].isString()) codes.push_back(item["EnCode"].asString());
    return codes;
}
