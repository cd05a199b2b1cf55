#pragma once

#include <map>
#include <string>
#include <vector>

#include "refdata/reference_records.h"

// Bits of the kind mask of the contract queries; only the low eight bits count.
enum ContractKindBit : int {
    kKindValid = 1,       // every valid contract, the main contract included
    kKindMain = 2,        // the first main-contract text
    kKindValidAgain = 4,  // every valid contract again
    kKindDelivery = 32,   // the delivery-month contracts
    kKindContinuous = 64, // the continuous contracts
    kKindTreeItem = 68,   // valid and continuous: what a tree item shows
};

// A private copy of the catalogue's contract lists for the contract picker by market and the
// top bar, with the contract texts of a product or group by kind mask. The opener owns it for the
// picker's run.
class ContractSelection {
public:
    ContractSelection();
    ~ContractSelection();

    // (Re)builds every member from the instrument catalogue.
    void Fill();

    // The out list emptied, then the texts of the product's kinds in the mask, kind by kind.
    void QueryProductKinds(const std::string& product, std::vector<std::string>& out, int mask) const;
    // QueryProductKinds of each product appended, in list order.
    void GetProductsContracts(const std::vector<std::string>& products, std::vector<std::string>& out,
                              int mask) const;
    // The product names of every group whose second name is `secondName`, group by group.
    std::vector<std::string> GetGroupProducts(const std::string& secondName) const;
    // The out list emptied, then the contracts of the group's products.
    void QueryGroupKinds(const std::string& secondName, std::vector<std::string>& out, int mask) const;

    // The group's second name and the product of a contract or product code typed in any letter
    // case; false (both left empty) when none matches.
    bool FindProductByCode(const std::string& code, std::string& group, std::string& product) const;

    const GoodsMap& Goods() const { return goods_; }
    const ExchangeProductList& Groups() const { return groups_; }
    const ProductKindMap& ContractsByProduct() const { return contractsByProduct_; }
    const std::map<std::string, std::string>& NameToCode() const { return nameToCode_; }
    const std::vector<std::string>& AllContractTexts() const { return allContractTexts_; }
    // Per group: its second name, then its product names.
    const std::vector<std::vector<std::string>>& TreeRows() const { return treeRows_; }
    const std::vector<std::string>& GroupNames() const { return groupNames_; }

private:
    GoodsMap goods_;
    GoodsMap goodsCopy_; // what the code search walks
    ExchangeProductList groups_;
    ProductKindMap contractsByProduct_;
    std::map<std::string, std::string> nameToCode_;
    std::vector<std::string> allContractTexts_;
    std::vector<std::vector<std::string>> treeRows_;
    std::vector<std::string> groupNames_;
};
