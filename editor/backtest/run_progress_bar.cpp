/*
 * Draws a progress bar from a stored range and position; the setters only store and invalidate, so
 * an out-of-range position is clamped at painting, not when set.
 */
#include "editor/backtest/run_progress_bar.h"

#include <QPainter>
#include <algorithm>

void RunProgressBar::SetRange(int lower, int upper) {
    lower_ = lower;
    upper_ = upper;
    Invalidate();
}

void RunProgressBar::SetPos(int pos) {
    pos_ = pos;
    Invalidate();
}

void RunProgressBar::OnPaint(QPainter& dc) {
    const QRect r = GetClientRect();
    dc.fillRect(r, QColor(230, 230, 230));
    const int span = upper_ - lower_;
    if (span > 0) {
        // The product is formed in long long so a wide span cannot overflow int: range 0 to 200,
        // position 50 and width 300 fill 75 pixels.
        const int filled =
            static_cast<int>(static_cast<long long>(std::clamp(pos_ - lower_, 0, span)) * r.width() / span);
        dc.fillRect(QRect(r.left(), r.top(), filled, r.height()), ui::Color_FromRef(color_));
    }
    dc.setPen(QColor(160, 160, 160));
    dc.drawRect(r.adjusted(0, 0, -1, -1));
}
