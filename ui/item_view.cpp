/*
 * Lets an owner choose the colours of each cell in a Qt item view and reports mouse clicks to the
 * parent window. The delegate asks its hook for colours at every paint, then has Qt draw the cell
 * from a changed copy of the style option. Setting a hook replaces the whole delegate, so the
 * newest hook is the one in force. The click handlers take their data from the derived control
 * through HitData.
 */
#include "ui/item_view.h"

#include <QAbstractItemView>
#include <QPainter>
#include <QStyledItemDelegate>
#include <algorithm>

#include "ui/gdi.h"

namespace ui {

namespace detail {

namespace {

constexpr int kRowPadding = 4;

class ItemDelegate : public QStyledItemDelegate {
public:
    ItemDelegate(QObject* parent, std::function<void(const QModelIndex&, unsigned, ColorRef&, ColorRef&)> paint)
        : QStyledItemDelegate(parent), paint_(std::move(paint)) {}

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        // The larger height wins: a text cell 15 high asks for 19, so a Qt hint of 17 becomes 19
        // and one of 22 stays.
        size.setHeight(std::max(size.height(), Gdi_TextCell(option.font).height + kRowPadding));
        return size;
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        if (!paint_) return QStyledItemDelegate::paint(painter, option, index);
        const bool selected = (option.state & QStyle::State_Selected) != 0;
        ColorRef text = CLR_DEFAULT;
        ColorRef background = CLR_DEFAULT;
        paint_(index, selected ? ODS_SELECTED : 0, text, background);
        QStyleOptionViewItem shown(option);
        if (background != CLR_DEFAULT) {
            // The owner's background replaces the selection band too, as the list does in Windows.
            painter->fillRect(option.rect, Color_FromRef(background));
            shown.state &= ~QStyle::State_Selected;
        }
        if (text != CLR_DEFAULT) {
            shown.palette.setColor(QPalette::Text, Color_FromRef(text));
            // Qt draws a selected cell's text with this role instead of Text, so both are set.
            shown.palette.setColor(QPalette::HighlightedText, Color_FromRef(text));
        }
        QStyledItemDelegate::paint(painter, shown, index);
    }

private:
    std::function<void(const QModelIndex&, unsigned, ColorRef&, ColorRef&)> paint_;
};

} // namespace

void InstallItemDelegate(QAbstractItemView& view) {
    view.setItemDelegate(new ItemDelegate(&view, {}));
}

void SetColorHook(QAbstractItemView& view,
                  std::function<void(const QModelIndex&, unsigned, ColorRef&, ColorRef&)> paint) {
    QAbstractItemDelegate* previous = view.itemDelegate();
    view.setItemDelegate(new ItemDelegate(&view, std::move(paint)));
    // setItemDelegate takes no ownership, so the replaced delegate is freed here if the view is
    // its parent. deleteLater waits for the event loop, so a delegate still in the middle of a
    // call is not destroyed under it.
    if (previous != nullptr && previous->parent() == &view) previous->deleteLater();
    view.viewport()->update();
}

} // namespace detail

bool ItemViewCtrl::OnLButtonUp(const MouseEvent& e) {
    NotifyParentRaw(NM_CLICK, HitData(e.point));
    return false;
}

bool ItemViewCtrl::OnLButtonDblClk(const MouseEvent& e) {
    NotifyParentRaw(NM_DBLCLK, HitData(e.point));
    return false;
}

bool ItemViewCtrl::OnRButtonUp(const MouseEvent& e) {
    NotifyParentRaw(NM_RCLICK, HitData(e.point));
    return false;
}

} // namespace ui
