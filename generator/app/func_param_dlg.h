#pragma once

#include <QFont>
#include <QString>
#include <memory>
#include <utility>
#include <vector>

#include "editor/backtest/editor_param_dlg.h"
#include "generator/app/policy_controls.h"
#include "ui/dialog.h"

// The parameter pane at the lower left of the generator: the parameters of the indicator last
// chosen as rows of name, value and spin (0 to 1000), scrolled when they do not fit; the values
// are read back each time a condition is added.
class CDlgFuncParam : public ui::Dialog {
public:
    static constexpr int kIdd = 130;
    static constexpr int kIdTitle = 100;
    static constexpr int kRowTop = 40, kRowStep = 25, kRowHeight = 20;
    static constexpr int kContentWidth = 200;

    using Params = std::vector<std::pair<QString, int>>;

    explicit CDlgFuncParam(ui::Wnd* parent);
    ~CDlgFuncParam() override;

    // One row per (name, value); false for an empty list, which empties the pane and its title.
    bool ShowParams(const QString& indicator, const Params& params);
    // The rows' names and the leading integer of each value (0 without one).
    void ReadParams(Params& out) const;

    QString Title() const { return title_ ? title_->GetWindowText() : QString(); }
    int RowCount() const { return static_cast<int>(rows_.size()); }
    ui::Edit* ValueEdit(int row) const;
    ParamScrollHelper& Scroller() { return scroll_; }

protected:
    bool OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override {}
    void OnSize(int type, int cx, int cy) override;
    bool OnMouseWheel(const ui::MouseEvent& e) override;
    void OnDestroy() override;

private:
    void ClearRows();
    void ScrollToOrigin();

    struct Row {
        std::unique_ptr<ui::Static> name;
        std::unique_ptr<ui::Edit> value;
        std::unique_ptr<CMySpinButtonCtrl> spin;
    };
    std::vector<Row> rows_;
    Params shown_;
    QFont font_;
    std::unique_ptr<ui::Static> title_;
    ParamScrollHelper scroll_;
};
