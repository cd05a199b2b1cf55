#pragma once

#include <QPoint>
#include <QString>
#include <cstdint>
#include <vector>

#include "ui/color.h"
#include "ui/item_view.h"

class QTreeWidget;

namespace ui {

inline constexpr int LVCFMT_LEFT = 0;
inline constexpr int LVCFMT_RIGHT = 1;
inline constexpr int LVCFMT_CENTER = 2;
inline constexpr unsigned LVS_EX_GRIDLINES = 0x1;
inline constexpr unsigned LVS_EX_FULLROWSELECT = 0x20;

// NM_CLICK, NM_DBLCLK and NM_RCLICK data: the item under the pointer (-1 for none), its column
// and the point in the list's client coordinates.
struct ListItemActivate {
    int item = -1;
    int subItem = -1;
    QPoint point;
};

inline constexpr Notification<NM_CLICK, ListItemActivate> kListClick;
inline constexpr Notification<NM_DBLCLK, ListItemActivate> kListDblClk;
inline constexpr Notification<NM_RCLICK, ListItemActivate> kListRClick;
inline constexpr Notification<LVN_ITEMCHANGED, ListItemActivate> kLvnItemChanged;

// The report view of CListCtrl: rows of texts under captioned columns. Reports NM_CLICK,
// NM_DBLCLK, NM_RCLICK and LVN_ITEMCHANGED (the selected item changed).
class ListCtrl : public ItemViewCtrl {
public:
    int InsertColumn(int col, const QString& caption, int format = LVCFMT_LEFT, int width = 80);
    int GetColumnCount() const;
    void SetColumnWidth(int col, int width);
    int GetColumnWidth(int col) const;
    int InsertItem(int index, const QString& text); // the new item's index
    bool SetItemText(int item, int subItem, const QString& text);
    QString GetItemText(int item, int subItem) const;
    bool DeleteItem(int item);
    void DeleteAllItems();
    int GetItemCount() const;
    void SetItemData(int item, std::intptr_t data);
    std::intptr_t GetItemData(int item) const;
    int GetSelectedItem() const; // -1 when none
    void SetSelectedItem(int item);
    int HitTest(const QPoint& point) const; // client coordinates; -1 below the last item
    void EnsureVisible(int item);
    // LVS_NOCOLUMNHEADER and LVS_SINGLESEL are read; other bits are kept.
    void ModifyStyle(unsigned remove, unsigned add);
    void SetExtendedStyle(unsigned exStyle); // LVS_EX_FULLROWSELECT, LVS_EX_GRIDLINES
    void SetTextColor(ColorRef color) override;
    void SetBkColor(ColorRef color) override;
    // The colours of one item's row (CLR_DEFAULT: the list's).
    void SetItemColors(int item, ColorRef text, ColorRef background = CLR_DEFAULT);
    // NM_CUSTOMDRAW: `hook` chooses the colours of each item and column as they are painted.
    void SetCustomDraw(std::function<void(ItemCustomDraw<int>&)> hook);
    bool IsHeaderVisible() const;

protected:
    QWidget* CreateWidget(QWidget* parent, unsigned style) override;
    bool AcceptsWidget(QWidget* widget) const override;
    void OnAttached() override;
    Payload HitData(const QPoint& point) const override;

private:
    ListItemActivate ActivateAt(const QPoint& point) const;
    QTreeWidget* view_ = nullptr;
    std::vector<int> formats_;
    unsigned listStyle_ = 0;
};

} // namespace ui
