#pragma once

#include <functional>
#include <string>
#include <vector>

#include "terminal/quotes/contract_selection.h"
#include "terminal/quotes/contract_text.h"
#include "terminal/quotes/picker_controls.h"
#include "terminal/quotes/selected_contracts.h"
#include "ui/dialog.h"

// The contract picker by market ("新建自选列表"): the user composes an ordered list of contracts
// from the groups and products of a ContractSelection that the opener owns. On 确定 the chosen
// {name, code} pairs are the contract list, the callback gets them and SelectedContract.json
// remembers them.
class CSelectHYDlg : public ui::Dialog {
public:
    static constexpr int kIdd = 144;
    enum : int {
        kIdCombo = 146,
        kIdTree = 147,
        kIdAdd = 148,
        kIdRemove = 149,
        kIdAddAll = 150,
        kIdClear = 151,
        kIdMain = 152,
        kIdUp = 153,
        kIdNonMain = 154,
        kIdDown = 155,
        kIdCandidates = 158,
        kIdChosen = 159,
        kIdDelivery = 161,
        kIdContinuous = 162,
        kIdSearch = 1010,
    };
    static constexpr int kChosenLimit = 1000;

    explicit CSelectHYDlg(ui::Wnd* parent = nullptr);
    ~CSelectHYDlg() override;

    void SetContractSelection(const ContractSelection* selection) { selection_ = selection; }
    void SetContractList(std::vector<ContractCodeName> contracts) { contracts_ = std::move(contracts); }
    const std::vector<ContractCodeName>& GetContractList() const { return contracts_; }
    void SetResultCallback(std::function<void(const std::vector<ContractCodeName>&)> callback) {
        callback_ = std::move(callback);
    }

    // The lists and the tree, for the opener's tests.
    CMyListBox& Candidates() { return candidates_; }
    CMyListBox& Chosen() { return chosen_; }
    CMyTreeCtrl& Tree() { return tree_; }
    void SearchContracts(const std::string& text);

protected:
    bool OnInitDialog() override;
    void OnOK() override;
    bool PreTranslateKey(const ui::KeyEvent& e) override;

private:
    void FillTree();
    void OnTreeSelChanged();
    void ShowKind(int mask);
    void OnAddClicked();
    void OnAddAllClicked();
    void OnRemoveClicked();
    void OnSearchChanged();
    // Selects the product in the tree, which lists its contracts; false when the tree lacks it.
    bool ShowProduct(const std::string& group, const std::string& product);
    std::vector<ContractCodeName> BuildResult() const;

    const ContractSelection* selection_ = nullptr;
    std::vector<ContractCodeName> contracts_;
    std::function<void(const std::vector<ContractCodeName>&)> callback_;
    CMyTreeCtrl tree_;
    CMyListBox candidates_;
    CMyListBox chosen_{true};
    GoodsMap goods_;
    SavedContracts saved_;
};
