#include "ui/item_view.h"

namespace ui {

bool ItemViewCtrl::OnLButtonUp(const MouseEvent& e) {
    NotifyParent(NM_CLICK, HitData(e.point));
    return false;
}

bool ItemViewCtrl::OnLButtonDblClk(const MouseEvent& e) {
    NotifyParent(NM_DBLCLK, HitData(e.point));
    return false;
}

bool ItemViewCtrl::OnRButtonUp(const MouseEvent& e) {
    NotifyParent(NM_RCLICK, HitData(e.point));
    return false;
}

} // namespace ui
