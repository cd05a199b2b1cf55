/*
 * Implements a Windows-style tree control on top of QTreeWidget. An item handle is the item's own
 * pointer in another type, so it holds only as long as the item lives, and no lookup table exists.
 * The widget is created or adopted first, and OnAttached then stores it in tree_, which the item
 * methods use without a check. Selection changes travel from Qt's signal to the parent as
 * notifications. Each item carries its caller data in one Qt role and its image index in the next.
 */
#include "ui/tree_ctrl.h"

#include <QSignalBlocker>
#include <QTreeWidget>
#include <memory>

namespace ui {

namespace {

QTreeWidgetItem* ItemOf(HTREEITEM item) {
    return reinterpret_cast<QTreeWidgetItem*>(item);
}
HTREEITEM HandleOf(QTreeWidgetItem* item) {
    return reinterpret_cast<HTREEITEM>(item);
}

} // namespace

QWidget* TreeCtrl::CreateWidget(QWidget* parent, unsigned style) {
    auto* tree = new QTreeWidget(parent);
    tree->setHeaderHidden(true);
    tree->setColumnCount(1);
    // Either style bit is enough to give the top-level items their expand controls.
    tree->setRootIsDecorated((style & (TVS_LINESATROOT | TVS_HASBUTTONS)) != 0);
    tree->setSelectionMode(QAbstractItemView::SingleSelection);
    return tree;
}

bool TreeCtrl::AcceptsWidget(QWidget* widget) const {
    return qobject_cast<QTreeWidget*>(widget) != nullptr;
}

void TreeCtrl::OnAttached() {
    tree_ = qobject_cast<QTreeWidget*>(GetWidget());
    // Mouse input over the items arrives at the viewport, not at the tree widget itself, so the
    // viewport has to be registered as well.
    AddInputWidget(tree_->viewport());
    detail::InstallItemDelegate(*tree_);
    // The signal passes the new item first, while the notification stores the old one first.
    // Either may be null, for instance on the first selection.
    QObject::connect(tree_, &QTreeWidget::currentItemChanged, SignalContext(),
                     [this](QTreeWidgetItem* current, QTreeWidgetItem* previous) {
                         NotifyParent(kTvnSelChanged, TreeNotify{HandleOf(previous), HandleOf(current)});
                     });
}

Payload TreeCtrl::HitData(const QPoint& point) const {
    return Payload(HitTest(point));
}

HTREEITEM TreeCtrl::InsertItem(const QString& text, HTREEITEM parent, HTREEITEM after) {
    auto item = std::make_unique<QTreeWidgetItem>(QStringList{text});
    // The raw pointer is kept for the handle because ownership passes to the parent item on
    // insertion.
    QTreeWidgetItem* raw = item.get();
    QTreeWidgetItem* parentItem = parent != nullptr ? ItemOf(parent) : tree_->invisibleRootItem();
    // With after at index 2 the new item lands at 3; without it, the child count is the position
    // behind the last child.
    const int position =
        after != nullptr ? parentItem->indexOfChild(ItemOf(after)) + 1 : parentItem->childCount();
    parentItem->insertChild(position < 0 ? parentItem->childCount() : position, item.release());
    return HandleOf(raw);
}

void TreeCtrl::SetImageList(const QImage& strip, int width, QRgb mask) {
    // The old list goes first, so a null strip or a width of zero or less leaves no images. Icons
    // already set on items are copies and stay as they are.
    images_.clear();
    if (strip.isNull() || width <= 0) return;
    // This format has an alpha channel, which the masking below needs.
    QImage masked = strip.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < masked.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(masked.scanLine(y));
        // The comparison ignores alpha and looks at the 24 colour bits only; a match becomes fully
        // transparent.
        for (int x = 0; x < masked.width(); ++x)
            if ((line[x] & 0xFFFFFFu) == (mask & 0xFFFFFFu)) line[x] = 0;
    }
    // Only full images are cut: a strip 50 pixels wide with width 16 yields three, starting at 0,
    // 16 and 32, and the last 2 columns are dropped.
    for (int x = 0; x + width <= masked.width(); x += width)
        images_.emplace_back(QPixmap::fromImage(masked.copy(x, 0, width, masked.height())));
    tree_->setIconSize(QSize(width, masked.height()));
}

void TreeCtrl::SetItemImage(HTREEITEM item, int image) {
    QTreeWidgetItem* node = ItemOf(item);
    if (node == nullptr) return;
    // An index outside the list clears the icon and is stored as -1, so GetItemImage then reports
    // none.
    const bool known = image >= 0 && image < GetImageCount();
    node->setIcon(0, known ? images_[image] : QIcon());
    node->setData(0, Qt::UserRole + 1, known ? image : -1);
}

int TreeCtrl::GetItemImage(HTREEITEM item) const {
    const QTreeWidgetItem* node = ItemOf(item);
    if (node == nullptr) return -1;
    const QVariant image = node->data(0, Qt::UserRole + 1);
    // An item that was never given an image has no value in this role, which also reads as -1.
    return image.isValid() ? image.toInt() : -1;
}

bool TreeCtrl::DeleteItem(HTREEITEM item) {
    QTreeWidgetItem* node = ItemOf(item);
    if (node == nullptr) return false;
    // Qt reports no parent for a top-level item; its siblings hang under the invisible root.
    QTreeWidgetItem* parent = node->parent() != nullptr ? node->parent() : tree_->invisibleRootItem();
    // Taking the child hands over ownership, and the pointer then deletes the item with its whole
    // subtree. Handles to any of them are invalid afterwards.
    std::unique_ptr<QTreeWidgetItem> removed(parent->takeChild(parent->indexOfChild(node)));
    return removed != nullptr;
}

void TreeCtrl::DeleteAllItems() {
    // Signals are held back while clearing, so the parent gets no selection change for it, and no
    // notification carries a handle to an item being deleted.
    const QSignalBlocker blocker(tree_);
    tree_->clear();
}

int TreeCtrl::GetCount() const {
    int count = 0;
    // The iterator walks all levels, so children of collapsed items count too.
    for (QTreeWidgetItemIterator it(tree_); *it != nullptr; ++it)
        ++count;
    return count;
}

QString TreeCtrl::GetItemText(HTREEITEM item) const {
    return item != nullptr ? ItemOf(item)->text(0) : QString();
}

bool TreeCtrl::SetItemText(HTREEITEM item, const QString& text) {
    if (item == nullptr) return false;
    ItemOf(item)->setText(0, text);
    return true;
}

void TreeCtrl::SetItemData(HTREEITEM item, std::intptr_t data) {
    if (item != nullptr) ItemOf(item)->setData(0, Qt::UserRole, QVariant::fromValue<qlonglong>(data));
}

std::intptr_t TreeCtrl::GetItemData(HTREEITEM item) const {
    // An item without stored data yields 0, the same as a null handle.
    return item != nullptr ? static_cast<std::intptr_t>(ItemOf(item)->data(0, Qt::UserRole).toLongLong()) : 0;
}

HTREEITEM TreeCtrl::GetRootItem() const {
    // Null when the tree is empty.
    return HandleOf(tree_->topLevelItem(0));
}

HTREEITEM TreeCtrl::GetChildItem(HTREEITEM item) const {
    QTreeWidgetItem* node = item != nullptr ? ItemOf(item) : tree_->invisibleRootItem();
    return HandleOf(node->child(0));
}

namespace {

// Steps by index among the children of the same parent. Before the first or behind the last one,
// child() returns null, which ends a caller's loop.
HTREEITEM Sibling(QTreeWidget* tree, HTREEITEM item, int step) {
    if (item == nullptr) return nullptr;
    QTreeWidgetItem* node = ItemOf(item);
    QTreeWidgetItem* parent = node->parent() != nullptr ? node->parent() : tree->invisibleRootItem();
    return HandleOf(parent->child(parent->indexOfChild(node) + step));
}

} // namespace

HTREEITEM TreeCtrl::GetNextSiblingItem(HTREEITEM item) const {
    return Sibling(tree_, item, 1);
}

HTREEITEM TreeCtrl::GetPrevSiblingItem(HTREEITEM item) const {
    return Sibling(tree_, item, -1);
}

HTREEITEM TreeCtrl::GetParentItem(HTREEITEM item) const {
    // A top-level item gives null; the invisible root is not handed out.
    return item != nullptr ? HandleOf(ItemOf(item)->parent()) : nullptr;
}

bool TreeCtrl::ItemHasChildren(HTREEITEM item) const {
    return item != nullptr && ItemOf(item)->childCount() > 0;
}

HTREEITEM TreeCtrl::GetSelectedItem() const {
    return HandleOf(tree_->currentItem());
}

bool TreeCtrl::SelectItem(HTREEITEM item) {
    // A null handle clears the current item. A real change triggers the selection notification,
    // just as a user's click does.
    tree_->setCurrentItem(ItemOf(item));
    return true;
}

bool TreeCtrl::Expand(HTREEITEM item, bool expand) {
    if (item == nullptr) return false;
    ItemOf(item)->setExpanded(expand);
    return true;
}

void TreeCtrl::SetItemBold(HTREEITEM item, bool bold) {
    if (item == nullptr) return;
    // Built from the tree's font rather than the item's, so any other font set on the item is
    // replaced.
    QFont font = tree_->font();
    font.setBold(bold);
    ItemOf(item)->setFont(0, font);
}

bool TreeCtrl::IsItemBold(HTREEITEM item) const {
    return item != nullptr && ItemOf(item)->font(0).bold();
}

bool TreeCtrl::IsItemExpanded(HTREEITEM item) const {
    return item != nullptr && ItemOf(item)->isExpanded();
}

HTREEITEM TreeCtrl::HitTest(const QPoint& point) const {
    // The point is relative to the tree widget, but itemAt expects viewport coordinates, which
    // differ by the frame. Empty space gives null.
    return HandleOf(tree_->itemAt(tree_->viewport()->mapFrom(tree_, point)));
}

void TreeCtrl::EnsureVisible(HTREEITEM item) {
    if (item != nullptr) tree_->scrollToItem(ItemOf(item));
}

void TreeCtrl::SetItemColors(HTREEITEM item, ColorRef text, ColorRef background) {
    if (item == nullptr) return;
    // An empty brush removes the item's own colour and lets the normal one show again.
    ItemOf(item)->setForeground(0, text == CLR_DEFAULT ? QBrush() : QBrush(Color_FromRef(text)));
    ItemOf(item)->setBackground(0, background == CLR_DEFAULT ? QBrush() : QBrush(Color_FromRef(background)));
}

void TreeCtrl::SetCustomDraw(std::function<void(ItemCustomDraw<HTREEITEM>&)> hook) {
    // The hook is stored with the delegate's colour hook and called for each painted index, so it
    // should be quick.
    detail::SetColorHook(*tree_, [this, hook = std::move(hook)](const QModelIndex& index, unsigned state,
                                                                ColorRef& text, ColorRef& background) {
        // The hook starts from the colours the structure defaults to, not from those passed in,
        // and both results are written back even if it changes nothing.
        ItemCustomDraw<HTREEITEM> draw{HandleOf(tree_->itemFromIndex(index)), index.column(), state};
        hook(draw);
        text = draw.text;
        background = draw.background;
    });
}

} // namespace ui
