#pragma once

#include <QString>
#include <string>
#include <vector>

#include "ui/controls.h"
#include "ui/tree_ctrl.h"

// The list box of the contract pickers: every item keeps its 8-bit text; what it shows is that
// text, or only the name of a contract text when it shows names.
class CMyListBox : public ui::ListBox {
public:
    explicit CMyListBox(bool showNames = false) : showNames_(showNames) {}

    void AddText(const std::string& text);
    void InsertText(int index, const std::string& text);
    void RemoveText(int index);
    // Exchanges the texts at a and b and selects b, when at most one item is selected and both
    // indexes are items.
    void SwapItems(int a, int b);
    void ClearTexts();
    const std::vector<std::string>& GetAllTexts() const { return texts_; }
    void SetAllTexts(const std::vector<std::string>& texts);
    int FindText(const std::string& text) const; // -1 when no item holds exactly the text
    std::vector<int> SelectedIndexes() const;

private:
    QString Shown(const std::string& text) const;

    bool showNames_;
    std::vector<std::string> texts_;
};

// The tree of the pickers.
class CMyTreeCtrl : public ui::TreeCtrl {
public:
    // The start item or a following sibling with the text, each searched depth first.
    ui::HTREEITEM FindItem(ui::HTREEITEM start, const QString& text) const;
};
