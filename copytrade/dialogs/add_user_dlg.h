#pragma once

// "添加用户" / "修改数据": a followed account's company, account and trading password and its
// copy settings. An add registers the account with the copy engine (which logs it in at once,
// paused) and stores it; a change rewrites the account's settings in the engine and its row.
// Both keep the chosen settings in DtarySetCfg.json as the presets of the next add. In change
// mode the company and account are fixed and the password field starts empty: left empty, the
// stored password stays.

#include <string>
#include <vector>

#include "copytrade/copy_records.h"
#include "refdata/reference_records.h"
#include "ui/dialog.h"

class CAddUserDlg : public ui::Dialog {
public:
    static constexpr int kIdd = 3001;
    enum : int {
        kIdDirection = 3002,
        kIdPrice = 3003,
        kIdJump = 3004,
        kIdJumpSpin = 3005,
        kIdContracts = 3006,
        kIdFixed = 3007,
        kIdHandnum = 3008,
        kIdHandnumSpin = 3009,
        kIdTimes = 3010,
        kIdTimesHandnum = 3011,
        kIdTimesSpin = 3012,
        kIdConfirm = 3013,
        kIdClose = 3014,
        kIdAllContracts = 3015,
        kIdPickContract = 3016,
        kIdDeleteContract = 3017,
        kIdOperate = 3018,
        kIdCompany = 3023,
        kIdCompanyPicker = 3024,
        kIdAccount = 3025,
        kIdPassword = 3026,
    };

    explicit CAddUserDlg(ui::Wnd* parent = nullptr);

    // Change mode for the account of that key; set before the dialog opens.
    void SetModifyMode(const std::string& key);
    // The account being changed or the one just added.
    const DtaryUserInfo& User() const { return user_; }
    const std::vector<std::string>& ContractItems() const { return items_; }

    void OnConfirm();
    void OnPickCompany();
    void OnPickContract();
    void OnDeleteContract();
    // Appends a contract item unless an equal one is listed.
    void AddContractItem(const std::string& item);

protected:
    bool OnInitDialog() override;
    void OnOK() override { OnConfirm(); }
    bool PreTranslateKey(const ui::KeyEvent& e) override;

private:
    void ShowPresets(const DtaryUserInfo& s);

    bool modify_ = false;
    std::string key_;
    GoodsMap goods_;
    ExchangeProductList products_;
    ProductKindMap contracts_;
    std::string historyPath_;
    std::vector<std::string> items_;
    DtaryUserInfo user_;
};
