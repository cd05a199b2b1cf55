#include "ui/item_view.h"

#include <QAbstractItemView>
#include <QPainter>
#include <QStyledItemDelegate>

namespace ui {

namespace detail {

namespace {

class ColorDelegate : public QStyledItemDelegate {
public:
    ColorDelegate(QObject* parent,
                  std::function<void(const QModelIndex&, unsigned, ColorRef&, ColorRef&)> paint)
        : QStyledItemDelegate(parent), paint_(std::move(paint)) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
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
            shown.palette.setColor(QPalette::HighlightedText, Color_FromRef(text));
        }
        QStyledItemDelegate::paint(painter, shown, index);
    }

private:
    std::function<void(const QModelIndex&, unsigned, ColorRef&, ColorRef&)> paint_;
};

} // namespace

void SetColorHook(QAbstractItemView& view,
                  std::function<void(const QModelIndex&, unsigned, ColorRef&, ColorRef&)> paint) {
    view.setItemDelegate(new ColorDelegate(&view, std::move(paint)));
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
