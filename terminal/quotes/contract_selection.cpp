/*
 * Keeps a private copy of the catalogue and answers which contract texts belong to a product or a
 * group. Fill must run first: it copies the tables and derives the text list, the name-to-code map
 * and the tree rows from them. A group query collects the group's product names and then runs the
 * product query on each, while the code search uses only goodsCopy_. The queries are const and
 * read just these copies, so catalogue changes show up only after another Fill.
 */
#include "terminal/quotes/contract_selection.h"

#include "refdata/instrument_info.h"
#include "terminal/quotes/contract_text.h"

namespace {

void AppendKind(const ProductKindTable& table, const char* key, std::vector<std::string>& out,
                bool firstOnly = false) {
    const auto it = table.find(key);
    // A missing kind and an empty one both add nothing; the empty check also keeps front() below
    // valid.
    if (it == table.end() || it->second.empty()) return;
    if (firstOnly)
        out.push_back(it->second.front());
    else
        out.insert(out.end(), it->second.begin(), it->second.end());
}

} // namespace

ContractSelection::ContractSelection() = default;
ContractSelection::~ContractSelection() = default;

void ContractSelection::Fill() {
    allContractTexts_.clear();
    // Everything further down is derived from these tables, and QueryGroupKinds reads them through
    // the members, so the copy has to come before the loops.
    CFuturesInstrumentInfo::CopyGoodsTables(goods_, groups_, contractsByProduct_);
    goodsCopy_ = goods_;
    groupNames_.clear();
    std::vector<std::string> texts;
    for (const ExchangeProducts& group : groups_) {
        groupNames_.push_back(group.exchangeCode);
        // The query empties texts first, so one buffer serves all groups without carrying over the
        // previous group's contracts.
        QueryGroupKinds(group.exchangeName, texts, kKindTreeItem);
        allContractTexts_.insert(allContractTexts_.end(), texts.begin(), texts.end());
    }
    nameToCode_.clear();
    for (const std::string& text : allContractTexts_) {
        const std::string name = ContractText_Name(text);
        // When two texts share a name, the later one in allContractTexts_ sets the code.
        if (!name.empty()) nameToCode_[name] = ContractText_Code(text);
    }
    treeRows_.clear();
    for (const ExchangeProducts& group : groups_) {
        std::vector<std::string> row{group.exchangeName};
        for (const ProductRef& product : group.products)
            row.push_back(product.productName);
        treeRows_.push_back(std::move(row));
    }
}

void ContractSelection::QueryProductKinds(const std::string& product, std::vector<std::string>& out,
                                          int mask) const {
    out.clear();
    const auto it = contractsByProduct_.find(product);
    if (it == contractsByProduct_.end()) return;
    const ProductKindTable& table = it->second;
    // The order of these tests is the order of the output, and nothing removes duplicates: mask 68
    // (4 + 64) gives the valid contracts and then the continuous ones, while mask 5 (1 + 4) lists
    // the valid ones twice.
    if (mask & kKindValid) AppendKind(table, "valid_instrument", out);
    if (mask & kKindMain) AppendKind(table, "ZL", out, true);
    if (mask & kKindValidAgain) AppendKind(table, "valid_instrument", out);
    if (mask & kKindDelivery) AppendKind(table, "deliverymonth", out);
    if (mask & kKindContinuous) AppendKind(table, "连续合约", out);
}

// Unlike the other queries, this one does not empty out, so a caller can gather several calls in
// one list; QueryGroupKinds clears it beforehand for that reason.
void ContractSelection::GetProductsContracts(const std::vector<std::string>& products,
                                             std::vector<std::string>& out, int mask) const {
    std::vector<std::string> texts;
    for (const std::string& product : products) {
        QueryProductKinds(product, texts, mask);
        out.insert(out.end(), texts.begin(), texts.end());
    }
}

std::vector<std::string> ContractSelection::GetGroupProducts(const std::string& secondName) const {
    std::vector<std::string> products;
    for (const ExchangeProducts& group : groups_)
        if (group.exchangeName == secondName)
            for (const ProductRef& product : group.products)
                products.push_back(product.productName);
    return products;
}

void ContractSelection::QueryGroupKinds(const std::string& secondName, std::vector<std::string>& out,
                                        int mask) const {
    out.clear();
    GetProductsContracts(GetGroupProducts(secondName), out, mask);
}

bool ContractSelection::FindProductByCode(const std::string& code, std::string& group,
                                          std::string& product) const {
    group.clear();
    product.clear();
    // The code with its first 1..n letters upper-cased, then from the upper-cased code its first
    // 1..n letters lower-cased.
    std::vector<std::string> variants;
    // Carried from the first loop into the second, which relies on finding it fully upper-cased.
    // "rb2405" gives "Rb2405", then "RB2405" for the remaining places, then "rB2405" and "rb2405".
    // Digits do not change, so some variants repeat.
    std::string variant = code;
    for (std::size_t i = 0; i < code.size(); ++i) {
        variant[i] = Text_UpperAscii(std::string_view(&variant[i], 1))[0];
        variants.push_back(variant);
    }
    for (std::size_t i = 0; i < code.size(); ++i) {
        variant[i] = Text_LowerAscii(std::string_view(&variant[i], 1))[0];
        variants.push_back(variant);
    }
    // There is no early exit, so the last variant that matches decides: if both "RB2405" and
    // "rb2405" are keys with names, the lower-case entry is returned.
    for (const std::string& v : variants) {
        // Of the code itself and its main alias, the later in key order (the alias) wins.
        auto it = goodsCopy_.find(v + "ZL");
        if (it == goodsCopy_.end()) it = goodsCopy_.find(v);
        if (it == goodsCopy_.end()) continue;
        // An entry lacking either name is passed over, so group and product are set together and
        // the final test needs to look at product alone.
        if (it->second.exchangeName.empty() || it->second.productName.empty()) continue;
        group = it->second.exchangeName;
        product = it->second.productName;
    }
    return !product.empty();
}
