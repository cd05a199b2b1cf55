/*
 * Gives the contract pickers a list box that keeps its 8-bit texts beside the displayed strings,
 * and a tree with a search by text. Item i of the box must match texts_[i], so each change is made
 * to both in the same method, and lookups read texts_ rather than the display.
 */
#include "terminal/quotes/picker_controls.h"

#include <algorithm>

#include "terminal/quotes/contract_text.h"
#include "ui/text.h"

QString CMyListBox::Shown(const std::string& text) const {
    return ui::Text_FromGbk(showNames_ ? ContractText_Name(text) : text);
}

void CMyListBox::AddText(const std::string& text) {
    texts_.push_back(text);
    AddString(Shown(text));
}

void CMyListBox::InsertText(int index, const std::string& text) {
    // An index out of range moves to the nearest end: with 3 items, -2 inserts at 0 and 9 inserts
    // at 3, after the last.
    index = std::clamp(index, 0, static_cast<int>(texts_.size()));
    texts_.insert(texts_.begin() + index, text);
    InsertString(index, Shown(text));
}

void CMyListBox::RemoveText(int index) {
    if (index < 0 || index >= static_cast<int>(texts_.size())) return;
    texts_.erase(texts_.begin() + index);
    DeleteString(index);
}

void CMyListBox::SwapItems(int a, int b) {
    const int count = static_cast<int>(texts_.size());
    if (GetSelCount() > 1 || a < 0 || b < 0 || a >= count || b >= count) return;
    std::swap(texts_[static_cast<std::size_t>(a)], texts_[static_cast<std::size_t>(b)]);
    // The copy is needed because SetAllTexts clears texts_ before it reads its argument; passing
    // texts_ itself would empty the list.
    const std::vector<std::string> texts = texts_;
    SetAllTexts(texts);
    SetCurSel(b);
}

void CMyListBox::ClearTexts() {
    texts_.clear();
    ResetContent();
}

void CMyListBox::SetAllTexts(const std::vector<std::string>& texts) {
    ClearTexts();
    SetRedraw(false);
    for (const std::string& text : texts)
        AddText(text);
    SetRedraw(true);
}

int CMyListBox::FindText(const std::string& text) const {
    const auto it = std::find(texts_.begin(), texts_.end(), text);
    return it == texts_.end() ? -1 : static_cast<int>(it - texts_.begin());
}

std::vector<int> CMyListBox::SelectedIndexes() const {
    std::vector<int> selected;
    for (int i = 0; i < static_cast<int>(texts_.size()); ++i)
        if (GetSel(i)) selected.push_back(i);
    return selected;
}

ui::HTREEITEM CMyTreeCtrl::FindItem(ui::HTREEITEM start, const QString& text) const {
    for (ui::HTREEITEM item = start; item != nullptr; item = GetNextSiblingItem(item)) {
        if (GetItemText(item) == text) return item;
        if (ItemHasChildren(item))
            if (ui::HTREEITEM found = FindItem(GetChildItem(item), text)) return found;
    }
    return nullptr;
}
