#pragma once

#include <QString>
#include <optional>

#include "charts/curve/curve_ctrl.h"

// The tool tip of the curve point under the pointer (the control's code 3), which every money and
// profit curve shows the same way: "数值 : <value, no decimals>\n时间 : <YYYY-MM-DD hh:mm:ss>".
class CurveHoverTip {
public:
    // When the text may change: at most once per wall-clock second, or only for a point of
    // another time than the last.
    enum class Refresh { EverySecond, ForAnotherTime };

    explicit CurveHoverTip(Refresh refresh = Refresh::EverySecond) : refresh_(refresh) {}

    // Sets the text as the control's tool tip and shows it; false (and nothing set) when it may not
    // change yet.
    bool Update(CKWCurveCtrl& ctrl, const CurvePointValue& point);
    // The next point changes the text whatever its time (the curve was drawn afresh).
    void Forget() { last_.reset(); }
    const QString& Text() const { return text_; }

private:
    Refresh refresh_;
    std::optional<double> last_; // the second, or the point's time, of the last change
    QString text_;
};
