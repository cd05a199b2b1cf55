#pragma once

#include <QFont>
#include <QStringList>
#include <memory>
#include <vector>

#include "editor/backtest/editor_param_dlg.h"
#include "ui/controls.h"
#include "ui/dialog.h"

// The pane "策略条件选择": the main window's six command buttons, the comparator row (condition 1,
// operator, condition 2 and the four "加入…" buttons) and the quick selections of the indicator
// in use. Every command is passed on to the main window as it came.
class CDlgSetPolicyCondition : public ui::Dialog {
public:
    static constexpr int kIdd = 131;
    static constexpr int kIdCondition1 = 1014;
    static constexpr int kIdCondition2 = 1015;
    static constexpr int kIdOperator = 1016;
    static constexpr int kIdRowGroup = 1021;
    static constexpr int kFirstQuickId = 123;
    static constexpr int kQuickTop = 120;

    CDlgSetPolicyCondition(ui::Wnd* parent, ui::Wnd* target);
    ~CDlgSetPolicyCondition() override;

    // Empties the three boxes; fills them and selects each first item only when all three lists
    // are non-empty.
    void FillOperands(const QStringList& left, const QStringList& right, const QStringList& operators);
    void BuildQuickSelections(const QStringList& longSide, const QStringList& shortSide);
    void GetCheckedLongSide(QStringList& out) const;
    void GetCheckedShortSide(QStringList& out) const;

    QString Condition1() const;
    QString Operator() const;
    QString Condition2() const;
    bool IsCondition2Enabled() const;
    ui::ComboBox& Condition1Box() { return condition1_; }
    ui::ComboBox& OperatorBox() { return operator_; }
    ui::ComboBox& Condition2Box() { return condition2_; }
    const std::vector<std::unique_ptr<ui::Button>>& LongSide() const { return longSide_; }
    const std::vector<std::unique_ptr<ui::Button>>& ShortSide() const { return shortSide_; }
    // The quick area's buttons and group boxes.
    const std::vector<std::unique_ptr<ui::Button>>& QuickControls() const { return others_; }

    bool OnCommand(int id, int code) override;

protected:
    bool OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override {}
    void OnSize(int type, int cx, int cy) override;
    bool OnMouseWheel(const ui::MouseEvent& e) override;
    bool OnLButtonDown(const ui::MouseEvent& e) override;
    void OnDestroy() override;

private:
    std::unique_ptr<ui::Button> MakeButton(const QString& text, unsigned style, const QRect& rect, int id);
    // One group of check boxes from `top`, its two buttons and its box; the bottom of the box.
    int BuildGroup(const QStringList& texts, int top, const QString& caption, int firstButton,
                   const QString& firstText, int secondButton, const QString& secondText, int belowButtons,
                   std::vector<std::unique_ptr<ui::Button>>& boxes);
    void ClearQuick();
    void OperatorChanged();

    ui::Wnd* target_;
    ui::ComboBox condition1_, operator_, condition2_;
    std::vector<std::unique_ptr<ui::Button>> rowControls_;
    std::vector<std::unique_ptr<ui::Button>> longSide_, shortSide_, others_;
    int nextId_ = kFirstQuickId;
    QFont font_;
    ParamScrollHelper scroll_;
};
