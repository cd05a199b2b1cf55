/*
 * Stretches one borrowed content window over the pane, at once in SetContent and again in OnSize,
 * skipping it while it has no window. Hover reports climb to the parent; double clicks end in an
 * empty handler.
 */
#include "optimiser/app/pane_static.h"

#include "charts/curve/curve_ctrl.h"

CStaticEx::CStaticEx() {
    MapMessage(kCtlCurveHover, [this](const CurvePointValue& point) {
        if (ui::Wnd* parent = GetParent()) ui::SendMessage(parent, kCtlCurveHover, point);
    });
    MapMessage(kCtlCurveDblClk, [](const std::optional<CurvePointValue>&) {});
}

void CStaticEx::SetContent(ui::Wnd* content) {
    content_ = content;
    if (content_ != nullptr && content_->IsWindow()) content_->MoveWindow(GetClientRect());
}

void CStaticEx::OnSize(int type, int cx, int cy) {
    Wnd::OnSize(type, cx, cy);
    if (content_ != nullptr && content_->IsWindow()) content_->MoveWindow(GetClientRect());
}
