#pragma once

#include <QIcon>
#include <QImage>
#include <QPoint>
#include <QRgb>
#include <QString>
#include <cstdint>
#include <vector>

#include "ui/item_view.h"

class QTreeWidget;

namespace ui {

// An item of a tree (HTREEITEM); nullptr is none, and as a parent the root.
struct TreeItemTag;
using HTREEITEM = TreeItemTag*;

// TVN_SELCHANGED data.
struct TreeNotify {
    HTREEITEM oldItem = nullptr;
    HTREEITEM newItem = nullptr;
};

inline constexpr Notification<TVN_SELCHANGED, TreeNotify> kTvnSelChanged;
// Clicks: the item under the pointer (nullptr: none).
inline constexpr Notification<NM_CLICK, HTREEITEM> kTreeClick;
inline constexpr Notification<NM_DBLCLK, HTREEITEM> kTreeDblClk;
inline constexpr Notification<NM_RCLICK, HTREEITEM> kTreeRClick;

// CTreeCtrl on QTreeWidget. TVS_HASLINES, TVS_HASBUTTONS and TVS_LINESATROOT decorate the root.
// Reports TVN_SELCHANGED, NM_CLICK, NM_DBLCLK and NM_RCLICK (data: the item under the pointer).
class TreeCtrl : public ItemViewCtrl {
public:
    // Inserts after `after` among the children of `parent`; after nullptr: as the last child.
    HTREEITEM InsertItem(const QString& text, HTREEITEM parent = nullptr, HTREEITEM after = nullptr);
    bool DeleteItem(HTREEITEM item);
    void DeleteAllItems();
    int GetCount() const;
    QString GetItemText(HTREEITEM item) const;
    bool SetItemText(HTREEITEM item, const QString& text);
    void SetItemData(HTREEITEM item, std::intptr_t data);
    std::intptr_t GetItemData(HTREEITEM item) const;
    HTREEITEM GetRootItem() const;
    HTREEITEM GetChildItem(HTREEITEM item) const;
    HTREEITEM GetNextSiblingItem(HTREEITEM item) const;
    HTREEITEM GetPrevSiblingItem(HTREEITEM item) const;
    HTREEITEM GetParentItem(HTREEITEM item) const;
    bool ItemHasChildren(HTREEITEM item) const;
    HTREEITEM GetSelectedItem() const;
    bool SelectItem(HTREEITEM item);
    bool Expand(HTREEITEM item, bool expand = true);
    HTREEITEM HitTest(const QPoint& point) const; // client coordinates
    void EnsureVisible(HTREEITEM item);
    void SetItemColors(HTREEITEM item, ColorRef text, ColorRef background = CLR_DEFAULT);
    // TVIS_BOLD.
    void SetItemBold(HTREEITEM item, bool bold);
    bool IsItemBold(HTREEITEM item) const;
    bool IsItemExpanded(HTREEITEM item) const;
    // The normal image list (TVSIL_NORMAL): the images of `strip`, `width` pixels each, with the
    // `mask` colour transparent; a null strip removes the list.
    void SetImageList(const QImage& strip, int width, QRgb mask);
    int GetImageCount() const { return static_cast<int>(images_.size()); }
    // The item's image of the list (for the normal and the selected state alike); -1: none.
    void SetItemImage(HTREEITEM item, int image);
    int GetItemImage(HTREEITEM item) const;
    // NM_CUSTOMDRAW: `hook` chooses the colours of each item as it is painted.
    void SetCustomDraw(std::function<void(ItemCustomDraw<HTREEITEM>&)> hook);

protected:
    QWidget* CreateWidget(QWidget* parent, unsigned style) override;
    bool AcceptsWidget(QWidget* widget) const override;
    void OnAttached() override;
    Payload HitData(const QPoint& point) const override;

private:
    QTreeWidget* tree_ = nullptr;
    std::vector<QIcon> images_;
};

} // namespace ui
