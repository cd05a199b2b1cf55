#pragma once

// "添加": the futures company of a followed account, picked from the company index (the names
// grouped by the first letter of their pinyin, the product's own account kind first). Only a
// name is taken: a group header is refused. Enter accepts; Escape does nothing.

#include <string>

#include "ui/dialog.h"

class CAddDlg : public ui::Dialog {
public:
    static constexpr int kIdd = 3051;
    enum : int { kIdTree = 1031, kIdAdd = 3052 };

    explicit CAddDlg(ui::Wnd* parent = nullptr);

    // The chosen name (GBK).
    std::string GetCompany() const { return company_; }
    void Accept();

protected:
    bool OnInitDialog() override;
    void OnOK() override { Accept(); }
    bool PreTranslateKey(const ui::KeyEvent& e) override;

private:
    std::string company_;
};
