#include "charts/curve/curve_hover_tip.h"

#include <QCursor>

#include "foundation/text_helpers.h"
#include "foundation/time_helpers.h"
#include "ui/text.h"
#include "ui/tracking_tip.h"

bool CurveHoverTip::Update(CKWCurveCtrl& ctrl, const CurvePointValue& point) {
    const double key =
        refresh_ == Refresh::EverySecond ? static_cast<double>(Fun_GetCurTime()) : point.time;
    if (last_ == key) return false;
    last_ = key;
    text_ = QString::fromUtf16(u"数值 : ") + QString::fromStdString(Fun_DoubleToString(0, point.value)) +
            QString::fromUtf16(u"\n时间 : ") +
            ui::Text_FromGbk(Fun_TimeToString(static_cast<std::int64_t>(point.time), kTimeDateTime));
    // The report comes when the pointer rests on the point: the tip shows there at once, and
    // again after each move over the control.
    ctrl.SetToolTip(text_, 0);
    ui::TrackingTip_Show(QCursor::pos(), text_);
    return true;
}
