#include "terminal/account/curve_view.h"

#include "foundation/text_helpers.h"
#include "foundation/time_helpers.h"

void CurveView_Draw(CKWCurveCtrl& ctrl, const QString& name, ui::ColorRef color, const QString& legend,
                    const std::vector<records::CurvePoint>& points) {
    ctrl.RemoveAllCurves();
    ctrl.AddCurve(name, color, 0, 1, legend, false);
    ctrl.EnableLastValueMark(name);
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
    lastDrawn_ = points;
    drawn_ = true;
    return true;
}

bool CurveHoverTip::Update(CKWCurveCtrl& ctrl, const CurvePointValue& point) {
    const std::int64_t now = Fun_GetCurTime();
    if (now == lastSecond_) return false;
    lastSecond_ = now;
    text_ = QString::fromUtf16(u"数值 : ") + QString::fromStdString(Fun_DoubleToString(0, point.value)) +
            QString::fromUtf16(u"\n时间 : ") +
            QString::fromStdString(Fun_TimeToString(static_cast<std::int64_t>(point.time), kTimeDateTime));
    ctrl.SetToolTip(text_, 0);
    return true;
}
