/*
 * Builds the quote list, grouped by exchange and product, from the goods tables and hands out
 * copies of it. BuildGroups works on private copies of those tables because GetInstrumentInfo,
 * which it calls for each product, may lock the catalogue itself. GetHqListData keeps the finished
 * list in the catalogue and reuses it from then on.
 */
#include "foundation/log_writer.h"
#include "foundation/text_helpers.h"
#include "refdata/instrument_info.h"
#include "refdata/refdata_tables.h"

namespace {

constexpr const char* kTag = "CFuturesInstrumentInfo::GetHqListData";

// A row "display    code" split at its four blanks; false without them.
// GCC 12 inlines this into BuildGroups and takes the freeing of `pieces` for one of the caller's
// stack object `contract`: a false alarm.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wfree-nonheap-object"
bool SplitRow(const std::string& row, std::string& display, std::string& code) {
    std::vector<std::string> pieces;
    Fun_SplitString(row, "    ", pieces);
    // A row such as "螺纹钢2405    rb2405" gives two pieces. On failure both outputs keep their old
    // values.
    if (pieces.size() < 2) return false;
    display = pieces[0];
    code = pieces[1];
    return true;
}
#pragma GCC diagnostic pop

HqExchangeGroupList BuildGroups() {
    GoodsMap goods;
    ExchangeProductList exchanges;
    ProductKindMap kinds;
    CFuturesInstrumentInfo::CopyGoodsTables(goods, exchanges, kinds);
    HqExchangeGroupList groups;
    for (const ExchangeProducts& exchange : exchanges) {
        HqExchangeGroup group{exchange.exchangeName, exchange.exchangeCode, {}};
        for (const ProductRef& product : exchange.products) {
            HqProductRow row;
            row.exchangeCode = exchange.exchangeCode;
            row.productName = product.productName;
            row.productCode = product.productCode;
            const std::string alias = product.productCode + "ZL";
            CFuturesInstrumentInfo::GetInstrumentInfo(alias, row.mainRecord);
            // A product without a kind table gets an empty one here, in the local copy only.
            const ProductKindTable& table = kinds[product.productName];
            // One object is refilled for row after row; push_back stores a copy, so earlier rows
            // are not affected.
            HqContractRow contract{exchange.exchangeCode, product.productCode, {}, {}, {}, {}};
            if (const auto valid = table.find("valid_instrument"); valid != table.end())
                for (const std::string& text : valid->second)
                    if (SplitRow(text, contract.displayName, contract.contractCode))
                        row.contracts.push_back(contract);
            // A product without a main-contract row has no main row to show.
            const auto zl = table.find("ZL");
            if (zl != table.end() && !zl->second.empty() &&
                SplitRow(zl->second.front(), contract.displayName, contract.contractCode)) {
                const auto aliasGoods = goods.find(alias);
                row.mains.push_back(
                    {0, contract, aliasGoods == goods.end() ? std::string() : aliasGoods->second.displayName,
                     alias});
            }
            group.rows.push_back(std::move(row));
        }
        groups.push_back(std::move(group));
    }
    return groups;
}

} // namespace

HqExchangeGroupList CFuturesInstrumentInfo::GetHqListData() {
    File_Log(kTag, "GetHqListData 行情相关\r\n");
    refdata::Catalogue& c = refdata::CatalogueTables();
    if (!c.hqGroupsBuilt) {
        // Built before the exclusive lock is taken, since BuildGroups locks the same mutex for
        // reading.
        HqExchangeGroupList groups = BuildGroups();
        std::unique_lock lock(c.mutex);
        // Two threads may both have built a list, and the first to get here wins. An empty list is
        // not marked as built, so a later call tries again once goods are loaded.
        if (!c.hqGroupsBuilt && !groups.empty()) {
            c.hqGroups = std::move(groups);
            c.hqGroupsBuilt = true;
        }
    }
    File_Log(kTag, "GetHqListData exit\r\n");
    // The returned copy is made before the lock is released.
    std::shared_lock lock(c.mutex);
    return c.hqGroups;
}
