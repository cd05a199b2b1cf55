#pragma once

#include <string>
#include <vector>

#include "foundation/formula_catalogue.h"
#include "ui/dialog.h"
#include "ui/tree_ctrl.h"

// "指标": the user's downloaded and self-written strategies in a tree ("下载的策略", "自编的策略"),
// and "删除" for the selected one.
class CPolicyManager2Dlg : public ui::Dialog {
public:
    static constexpr int kTemplateId = 8360;
    static constexpr int kIdTree = 8251;
    static constexpr int kIdDelete = 1092;
    static constexpr int kIdOk = 8252;
    static constexpr int kIdCancel = 8253;

    explicit CPolicyManager2Dlg(ui::Wnd* parent = nullptr);
    ui::TreeCtrl& Tree() { return tree_; }

protected:
    bool OnInitDialog() override;

private:
    void OnDelete();
    bool Listed(const std::string& displayName) const;

    ui::TreeCtrl tree_;
    std::vector<FormulaCategory> groups_;
};
