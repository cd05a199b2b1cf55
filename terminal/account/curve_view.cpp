/*
 * Draws one named curve and remembers its points, so that a caller polling with an unchanged list
 * causes no redraw.
 */
#include "terminal/account/curve_view.h"

void CurveView_Draw(CKWCurveCtrl& ctrl, const QString& name, ui::ColorRef color, const QString& legend,
                    const std::vector<records::CurvePoint>& points) {
    ctrl.RemoveAllCurves();
    ctrl.AddCurve(name, color, 0, 1, legend, false);
    ctrl.EnableLastValueMark(name);
    // The flag is true for the last index alone, i = 2 of three points; an empty list adds the
    // curve without data.
    for (std::size_t i = 0; i < points.size(); ++i)
        ctrl.AddData(name, points[i].money, points[i].x, i + 1 == points.size());
    ctrl.Invalidate();
}

CurveView::CurveView(const char16_t* name, ui::ColorRef color, const char16_t* legend)
    : name_(QString::fromUtf16(name)), color_(color), legend_(QString::fromUtf16(legend)) {}

bool CurveView::Show(CKWCurveCtrl& ctrl, const std::vector<records::CurvePoint>& points) {
    // The first call draws even an empty list, so that the named curve exists.
    if (drawn_ && points == lastDrawn_) return false;
    CurveView_Draw(ctrl, name_, color_, legend_, points);
    // Kept as a copy for the next call's comparison.
    lastDrawn_ = points;
    drawn_ = true;
    return true;
}
