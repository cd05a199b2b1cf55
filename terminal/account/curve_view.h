#pragma once

#include <QString>
#include <vector>

#include "charts/curve/curve_ctrl.h"
#include "charts/curve/curve_hover_tip.h"
#include "records/position_class.h"

// What the trading windows' money and profit curves share: one curve of {value, time} points with
// the mark on its last value, redrawn only when its points changed, and the hover tip
// (CurveHoverTip, beside the curve control).

// Replaces the control's curves by `name` with the points, the last one flagged as the newest.
void CurveView_Draw(CKWCurveCtrl& ctrl, const QString& name, ui::ColorRef color, const QString& legend,
                    const std::vector<records::CurvePoint>& points);

// A curve that remembers the points it drew last.
class CurveView {
public:
    CurveView(const char16_t* name, ui::ColorRef color, const char16_t* legend);
    // Draws when the points differ from the last drawn (count, value or time); whether it drew.
    bool Show(CKWCurveCtrl& ctrl, const std::vector<records::CurvePoint>& points);
    const std::vector<records::CurvePoint>& LastDrawn() const { return lastDrawn_; }

private:
    QString name_;
    ui::ColorRef color_;
    QString legend_;
    std::vector<records::CurvePoint> lastDrawn_;
    bool drawn_ = false;
};
