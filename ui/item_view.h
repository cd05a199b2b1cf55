#pragma once

#include <QPoint>

#include "ui/payload.h"
#include "ui/wnd.h"

namespace ui {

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
