#pragma once

#include <QPoint>
#include <functional>

#include "ui/color.h"

#include "ui/payload.h"
#include "ui/wnd.h"

class QAbstractItemView;
class QModelIndex;

namespace ui {

// The item stage of NM_CUSTOMDRAW: the owner sees each item (and column) as it is painted, with
// its ODS_SELECTED state, and may set its text and background colours (CLR_DEFAULT keeps them).
template <class Item> struct ItemCustomDraw {
    Item item{};
    int subItem = 0;
    unsigned state = 0;
    ColorRef text = CLR_DEFAULT;
    ColorRef background = CLR_DEFAULT;
};

namespace detail {
// The item painter of the layer's lists, trees and combo lists: rows two pixels taller than the
// text cell, so that the bitmap faces' glyphs (which reach one pixel above their ascent) are
// never cut. SetColorHook adds the owner's colours.
void InstallItemDelegate(QAbstractItemView& view);
void SetColorHook(QAbstractItemView& view,
                  std::function<void(const QModelIndex&, unsigned state, ColorRef& text, ColorRef& background)> paint);
} // namespace detail

// A control that shows items (list, tree, grid): a click, a double click and a right click are
// reported to its parent as NM_CLICK, NM_DBLCLK and NM_RCLICK with what lies under the pointer,
// after the control's own handling has had the press.
class ItemViewCtrl : public Wnd {
protected:
    // The notification data of a point in client coordinates.
    virtual Payload HitData(const QPoint& point) const = 0;

    bool OnLButtonUp(const MouseEvent& e) override;
    bool OnLButtonDblClk(const MouseEvent& e) override;
    bool OnRButtonUp(const MouseEvent& e) override;
};

} // namespace ui
