/*
 * Presents a flat QTreeWidget as a report list whose rows and columns are addressed by index.
 * Every row is a top-level item, so a model row number is also the item index that callers use.
 * OnAttached sets the view pointer that the other methods work through, so none of them may run
 * before it, apart from CreateWidget and AcceptsWidget. Column formats are kept beside the widget
 * and applied to cells as their text is set. Selection changes go to the parent, while inserting a
 * row or clearing the list is done with the view's signals blocked.
 */
#include "ui/list_ctrl.h"

#include <QHeaderView>
#include <QSignalBlocker>
#include <QTreeWidget>
#include <algorithm>

namespace ui {

namespace {

Qt::Alignment ColumnAlignment(int format) {
    switch (format) {
    case LVCFMT_RIGHT:
        return Qt::AlignRight | Qt::AlignVCenter;
    case LVCFMT_CENTER:
        return Qt::AlignHCenter | Qt::AlignVCenter;
    // An unknown format is treated as left aligned.
    default:
        return Qt::AlignLeft | Qt::AlignVCenter;
    }
}

} // namespace

QWidget* ListCtrl::CreateWidget(QWidget* parent, unsigned style) {
    auto* view = new QTreeWidget(parent);
    view->setRootIsDecorated(false);
    view->setItemsExpandable(false);
    view->setUniformRowHeights(true);
    view->setAllColumnsShowFocus(true);
    // A new QTreeWidget starts with one column; InsertColumn counts from zero.
    view->setColumnCount(0);
    // Otherwise Qt would widen the last column past the width set for it.
    view->header()->setStretchLastSection(false);
    view->header()->setSectionsMovable(false);
    // Only stored for now, because view_ is not set until OnAttached, which passes the style on to
    // ModifyStyle.
    listStyle_ = style;
    return view;
}

bool ListCtrl::AcceptsWidget(QWidget* widget) const {
    return qobject_cast<QTreeWidget*>(widget) != nullptr;
}

void ListCtrl::OnAttached() {
    view_ = qobject_cast<QTreeWidget*>(GetWidget());
    // An item view receives its mouse events on the viewport, not on the outer widget.
    AddInputWidget(view_->viewport());
    detail::InstallItemDelegate(*view_);
    ModifyStyle(0, listStyle_ | GetStyle());
    QObject::connect(view_, &QTreeWidget::itemSelectionChanged, SignalContext(), [this] {
        // With nothing selected the item is -1. The column is a fixed 0 and the point is empty, as
        // no pointer position belongs to a selection change.
        NotifyParent(kLvnItemChanged, ListItemActivate{GetSelectedItem(), 0, {}});
    });
}

ListItemActivate ListCtrl::ActivateAt(const QPoint& point) const {
    ListItemActivate activate;
    activate.point = point;
    // indexAt expects viewport coordinates, which start below the header. With a 20-pixel header
    // and no frame, a point at y 25 becomes y 5 and hits the first row.
    const QModelIndex index = view_->indexAt(view_->viewport()->mapFrom(view_, point));
    if (index.isValid()) {
        activate.item = index.row();
        activate.subItem = index.column();
    }
    return activate;
}

Payload ListCtrl::HitData(const QPoint& point) const {
    return Payload(ActivateAt(point));
}

int ListCtrl::InsertColumn(int col, const QString& caption, int format, int width) {
    const int count = view_->columnCount();
    // A position outside 0 to count appends the column.
    const int at = col < 0 || col > count ? count : col;
    // Kept in step with the widget's columns, since SetItemText looks up the format by column
    // number.
    formats_.insert(formats_.begin() + at, format);
    QTreeWidgetItem* header = view_->headerItem();
    view_->setColumnCount(count + 1);
    // Runs from the right so that each column is read before it is overwritten. Inserting at 1
    // into A, B, C copies C to 3 and B to 2, which frees 1 for the new caption.
    for (int c = count; c > at; --c) {
        header->setText(c, header->text(c - 1));
        header->setTextAlignment(c, Qt::Alignment(header->textAlignment(c - 1)));
        view_->setColumnWidth(c, view_->columnWidth(c - 1));
    }
    header->setText(at, caption);
    header->setTextAlignment(at, ColumnAlignment(format));
    view_->setColumnWidth(at, width);
    return at;
}

int ListCtrl::GetColumnCount() const {
    return view_->columnCount();
}

void ListCtrl::SetColumnWidth(int col, int width) {
    view_->setColumnWidth(col, width);
}

int ListCtrl::GetColumnWidth(int col) const {
    return view_->columnWidth(col);
}

int ListCtrl::InsertItem(int index, const QString& text) {
    const int count = view_->topLevelItemCount();
    const int at = index < 0 || index > count ? count : index;
    auto* item = new QTreeWidgetItem();
    // Blocks the view's own signals, such as itemSelectionChanged, until return. The model's
    // signals still reach the view, so the row appears as usual.
    const QSignalBlocker blocker(view_);
    view_->insertTopLevelItem(at, item);
    SetItemText(at, 0, text);
    return at;
}

bool ListCtrl::SetItemText(int item, int subItem, const QString& text) {
    QTreeWidgetItem* row = view_->topLevelItem(item);
    // Column 0 is accepted even while the list has no columns, so InsertItem can store its text
    // before the first InsertColumn.
    if (row == nullptr || subItem < 0 || subItem >= std::max(1, view_->columnCount())) return false;
    row->setText(subItem, text);
    if (subItem < static_cast<int>(formats_.size()))
        row->setTextAlignment(subItem, ColumnAlignment(formats_[subItem]));
    return true;
}

QString ListCtrl::GetItemText(int item, int subItem) const {
    const QTreeWidgetItem* row = view_->topLevelItem(item);
    return row != nullptr ? row->text(subItem) : QString();
}

bool ListCtrl::DeleteItem(int item) {
    // takeTopLevelItem hands over ownership, so the row is freed on return. An index without a row
    // gives null, and the result is false.
    std::unique_ptr<QTreeWidgetItem> removed(view_->takeTopLevelItem(item));
    return removed != nullptr;
}

void ListCtrl::DeleteAllItems() {
    const QSignalBlocker blocker(view_);
    view_->clear();
}

int ListCtrl::GetItemCount() const {
    return view_->topLevelItemCount();
}

void ListCtrl::SetItemData(int item, std::intptr_t data) {
    // Kept under column 0 as a 64-bit integer, the place and type GetItemData reads back.
    if (QTreeWidgetItem* row = view_->topLevelItem(item))
        row->setData(0, Qt::UserRole, QVariant::fromValue<qlonglong>(data));
}

std::intptr_t ListCtrl::GetItemData(int item) const {
    const QTreeWidgetItem* row = view_->topLevelItem(item);
    // Zero is returned both for a missing row and for a row without data.
    return row != nullptr ? static_cast<std::intptr_t>(row->data(0, Qt::UserRole).toLongLong()) : 0;
}

int ListCtrl::GetSelectedItem() const {
    const QList<QTreeWidgetItem*> selected = view_->selectedItems();
    return selected.isEmpty() ? -1 : view_->indexOfTopLevelItem(selected.front());
}

void ListCtrl::SetSelectedItem(int item) {
    // An index without a row, such as -1, just clears the selection. Moving it from row 2 to row 5
    // makes two changes, so the parent hears of -1 first and then of 5.
    view_->clearSelection();
    if (QTreeWidgetItem* row = view_->topLevelItem(item)) {
        row->setSelected(true);
        view_->setCurrentItem(row);
    }
}

int ListCtrl::HitTest(const QPoint& point) const {
    return ActivateAt(point).item;
}

void ListCtrl::EnsureVisible(int item) {
    if (QTreeWidgetItem* row = view_->topLevelItem(item)) view_->scrollToItem(row);
}

void ListCtrl::ModifyStyle(unsigned remove, unsigned add) {
    // Bits are removed before others are added, so a bit named in both ends up set. A style of 6
    // with 2 removed and 1 added becomes 5.
    listStyle_ = (listStyle_ & ~remove) | add;
    view_->setHeaderHidden((listStyle_ & LVS_NOCOLUMNHEADER) != 0);
    view_->setSelectionMode((listStyle_ & LVS_SINGLESEL) != 0 ? QAbstractItemView::SingleSelection
                                                              : QAbstractItemView::ExtendedSelection);
}

void ListCtrl::SetExtendedStyle(unsigned exStyle) {
    view_->setSelectionBehavior(QAbstractItemView::SelectRows);
    view_->setAllColumnsShowFocus((exStyle & LVS_EX_FULLROWSELECT) != 0);
}

void ListCtrl::SetTextColor(ColorRef color) {
    QPalette palette = view_->palette();
    palette.setColor(QPalette::Text, Color_FromRef(color));
    view_->setPalette(palette);
}

void ListCtrl::SetBkColor(ColorRef color) {
    QPalette palette = view_->palette();
    palette.setColor(QPalette::Base, Color_FromRef(color));
    view_->setPalette(palette);
}

bool ListCtrl::IsHeaderVisible() const {
    return !view_->isHeaderHidden();
}

namespace {

void SetItemBrushes(QTreeWidgetItem& item, ColorRef text, ColorRef background) {
    for (int c = 0; c < std::max(1, item.columnCount()); ++c) {
        // An empty brush clears the cell's own colour, and the list's palette shows again.
        item.setForeground(c, text == CLR_DEFAULT ? QBrush() : QBrush(Color_FromRef(text)));
        item.setBackground(c, background == CLR_DEFAULT ? QBrush() : QBrush(Color_FromRef(background)));
    }
}

} // namespace

void ListCtrl::SetItemColors(int item, ColorRef text, ColorRef background) {
    if (QTreeWidgetItem* row = view_->topLevelItem(item)) SetItemBrushes(*row, text, background);
}

void ListCtrl::SetCustomDraw(std::function<void(ItemCustomDraw<int>&)> hook) {
    detail::SetColorHook(*view_, [hook = std::move(hook)](const QModelIndex& index, unsigned state,
                                                          ColorRef& text, ColorRef& background) {
        // Both colours start as CLR_DEFAULT, so a hook that sets neither leaves the cell as it
        // was.
        ItemCustomDraw<int> draw{index.row(), index.column(), state};
        hook(draw);
        text = draw.text;
        background = draw.background;
    });
}

} // namespace ui
