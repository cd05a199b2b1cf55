#pragma once

// The small dialogs on the formula catalogue: the strategy picker ("指标"), the common-indicator
// settings ("设置常用指标"), which also keeps the grouped catalogue a chart's menu lists, and the
// formula description ("公式说明").

#include <QString>
#include <string>
#include <vector>

#include "foundation/formula_catalogue.h"
#include "ui/dialog.h"

// The catalogue groups of the logged-in user; empty when the catalogue cannot be read.
std::vector<FormulaCategory> Chart_LoadCatalogue();
// The description of a formula (the third "|||" piece of its detailInfo), empty without one.
QString Chart_FormulaDescription(const std::string& displayName);

// Picks one of the downloaded (group 4) or self-written (group 5) strategies.
class CSelectIndexDlg : public ui::Dialog {
public:
    static constexpr int kIdd = 8250;
    enum : int { kIdTree = 8251, kIdOk = 8252, kIdCancel = 8253 };

    // On the logged-in user's catalogue, read when the dialog opens.
    CSelectIndexDlg();
    // On a caller's copy of the catalogue groups (the shared dialogs library's form).
    explicit CSelectIndexDlg(std::vector<FormulaCategory> groups);
    // After IDOK: the chosen strategy's name (GBK).
    const std::string& GetResult() const { return result_; }

protected:
    bool OnInitDialog() override;
    void OnOK() override;

private:
    void MapHandlers();

    bool loadCatalogue_;
    std::vector<FormulaCategory> groups_;
    std::string result_;
};

// The common indicators per catalogue group. The object lives as long as its owner: edits stay
// in the edited lists between showings; only 确定 commits them.
class CSetUserIndicatorDlg : public ui::Dialog {
public:
    static constexpr int kIdd = 167;
    enum : int {
        kIdAdd = 1007,
        kIdRemove = 1008,
        kIdUp = 1009,
        kIdDown = 1010,
        kIdTree = 1011,
        kIdNew = 1012,
        kIdModify = 1013,
        kIdList = 1014,
        kIdDelete = 1015,
        kIdOk = 1016,
        kIdCancel = 1017,
    };

    CSetUserIndicatorDlg();

    // Empties the lists and fills them again from the catalogue (edits and commits are replaced).
    void ReloadCatalogue();
    const std::vector<FormulaCategory>& Catalogue() const { return catalogue_; }
    const std::vector<FormulaCategory>& Edited() const { return edited_; }
    const std::vector<FormulaCategory>& Committed() const { return committed_; }

protected:
    bool OnInitDialog() override;
    void OnOK() override;

private:
    void OnTreeSelection();
    // The edited group of the tree selection's parent; null (with the message) when there is none.
    FormulaCategory* SelectedGroup(const QString& message);
    void FillList(const FormulaCategory& group, int select);
    void OnAdd();
    void OnRemove();
    void OnMove(int step);

    std::vector<FormulaCategory> catalogue_;
    std::vector<FormulaCategory> edited_;
    std::vector<FormulaCategory> committed_;
};

class CFormulaDescriptionDlg : public ui::Dialog {
public:
    static constexpr int kIdd = 321;
    enum : int { kIdText = 1115 };

    explicit CFormulaDescriptionDlg(QString text);

protected:
    bool OnInitDialog() override;

private:
    QString text_;
};
