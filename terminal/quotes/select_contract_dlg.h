#pragma once

#include <map>
#include <string>
#include <vector>

#include "refdata/reference_records.h"
#include "terminal/quotes/contract_text.h"
#include "terminal/quotes/picker_controls.h"
#include "terminal/quotes/selected_contracts.h"
#include "ui/dialog.h"

// The terminal's contract selection dialog ("合约选择"): a tree of product groups and products,
// kind check boxes and a search by code prefix or product name; 确定 or a double click chooses
// one contract, which SelectedContract.json remembers under "已选合约". The shared dialogs
// library shows the same dialog in its own form ("选择合约").
class CSelectContractDlg : public ui::Dialog {
public:
    static constexpr int kIdd = 4400;
    static constexpr int kLibraryIdd = 4000;
    enum : int {
        kIdSearch = 4401,
        kIdTree = 4402,
        kIdList = 4403,
        kIdAll = 4404,
        kIdMain = 4405,
        kIdNonMain = 4406,
        kIdDelivery = 4407,
        kIdContinuous = 4409,
        kIdConfirm = 4410,
        kIdCancel = 4411,
        kIdPicture = 4412,
    };
    static constexpr int kKeyTimer = 1509;

    enum Mode : int { kModePlain = 0, kModeQuote = 1, kModeTrade = 2 };

    // Takes its copies of the catalogue; `realCode` turns a main alias into its contract on OK.
    CSelectContractDlg(int mode, bool realCode, ui::Wnd* parent = nullptr);
    // The library's form on a caller's catalogue copies and history file: "已选合约" after the
    // exchanges, a confirm without a chosen row answered with "请选择合约", the chosen contract
    // handed back as listed.
    CSelectContractDlg(const GoodsMap& goods, const ExchangeProductList& groups,
                       const ProductKindMap& contracts, SelectedContractsFile history,
                       ui::Wnd* parent = nullptr);
    ~CSelectContractDlg() override;

    // The letter key 'A'..'Z' that opened the dialog (-1: none).
    void SetInitialKey(int key) { initialKey_ = key; }
    // A letter or digit typed for the search while the dialog opens, before it has the
    // keyboard: it follows the keys typed before it, the initial key first.
    void TypeKey(QChar key);
    // After IDOK: {name, code} of the chosen contract.
    ContractCodeName GetSelectedContract() const { return {chosenName_, chosenCode_}; }
    // The codes of the valid contracts of the product the code belongs to.
    std::vector<std::string> GetProductContracts(const std::string& code) const;

    CMyListBox& List() { return list_; }
    CMyTreeCtrl& Tree() { return tree_; }

protected:
    bool OnInitDialog() override;
    void OnTimer(int id) override;
    bool PreTranslateKey(const ui::KeyEvent& e) override;
    // Enter chooses as 确定 does: the dialog never ends with OK and no contract chosen.
    void OnOK() override { OnConfirm(); }

private:
    CSelectContractDlg(const ui::DialogTemplate& form, int mode, bool realCode, ui::Wnd* parent);
    void MapHandlers();
    ui::HTREEITEM LoadSelectedContracts();
    void OnTreeSelChanged();
    bool SelectedItem(std::string& item, std::string& group) const;
    void FillContractList(const std::string& item, const std::string& group);
    void AppendProductTexts(const std::string& product);
    void ShowSelectedContracts(const std::string& group, const std::string& item);
    std::vector<std::string> ProductsOf(const std::string& item, const std::string& group) const;
    void ResetKindChecks();
    void OnAllClicked();
    void OnContractKindChanged(int boxId, const char* key);
    void ApplyContractKind(bool checked, const std::string& key, const std::string& item,
                           const std::string& group);
    void ApplyNonMainKind(bool checked, const std::string& item, const std::string& group);
    bool CanRemoveFromList(const std::string& text, const std::string& product) const;
    bool IsInKindList(const std::string& text, const std::string& product, const std::string& key) const;
    void OnSearchChanged();
    // Selects the product in the tree (its contracts fill the list); false when the tree lacks it.
    bool SelectTreeItem(const std::string& group, const std::string& product);
    void OnConfirm();

    int mode_;
    bool realCode_;
    bool libraryForm_ = false;
    SelectedContractsFile history_;
    int initialKey_ = -1;
    bool keyTimerPending_ = false;
    QString typedAhead_;
    std::string chosenName_;
    std::string chosenCode_;
    std::string chosenText_;
    GoodsMap goods_;
    ExchangeProductList groups_;
    ProductKindMap contracts_;
    SavedContracts saved_;
    CMyTreeCtrl tree_;
    CMyListBox list_;
};
