#pragma once

#include <QString>
#include <QStringList>
#include <vector>

#include "foundation/formula_catalogue.h"
#include "generator/app/policy_controls.h"
#include "ui/dialog.h"
#include "ui/tab_ctrl.h"
#include "ui/tree_ctrl.h"

// The tree of the trader's own strategies: items "name(未编译)" or "name(已编译)". A double click
// sends 2028 (open) and the menu's "删除" 2027 (delete) with the item's text; the item goes only
// when the window did not refuse.
class CTreeCtrlMyPolicy : public ui::TreeCtrl {
public:
    static constexpr int kMenuDelete = 32773;

    void SetTarget(ui::Wnd* target) { target_ = target; }
    void OnRightClickItem(ui::HTREEITEM item, const QPoint& screenPoint);
    void OnDoubleClickItem(ui::HTREEITEM item);
    void DeleteKept();
    // The name part of an item text: up to the first "(".
    static QString NamePart(const QString& itemText);

private:
    ui::Wnd* target_ = nullptr;
    ui::HTREEITEM kept_ = nullptr;
    QString keptText_;
};

// The pane "指标列表": the tabs "技术分析指标" (indicators by group, with the ten used last under
// "常用指标") and "我的策略指标" (the trader's strategies).
class CDlgPolicyList : public ui::Dialog {
public:
    static constexpr int kIdd = 137;
    static constexpr int kIdTab = 1001;
    static constexpr int kIdIndicatorTree = 1002;
    static constexpr int kIdStrategyTree = 1003;

    CDlgPolicyList(ui::Wnd* parent, ui::Wnd* target);
    ~CDlgPolicyList() override;

    // The first four of the six groups (nothing for fewer than six): "K线指标" becomes "常用指标"
    // with the common names as its children.
    void FillIndicatorTree(const std::vector<FormulaCategory>& groups, const QStringList& common);
    void RefreshCommonIndicators(const QStringList& common);
    void FillMyStrategies(const QStringList& items);
    void AddNewStrategy(const QString& name);
    void MarkCompiled(const QString& name);

    CTreeCtrlSysPolicy& IndicatorTree() { return indicators_; }
    CTreeCtrlMyPolicy& StrategyTree() { return strategies_; }
    ui::HTREEITEM CommonRoot() const { return common_; }

protected:
    bool OnInitDialog() override;
    void OnSize(int type, int cx, int cy) override;
    void OnOK() override {} // Enter does nothing
    void OnCancel() override {}

private:
    void ShowTab(int index);

    ui::Wnd* target_;
    ui::TabCtrl tab_;
    CTreeCtrlSysPolicy indicators_;
    CTreeCtrlMyPolicy strategies_;
    ui::HTREEITEM common_ = nullptr;
};
