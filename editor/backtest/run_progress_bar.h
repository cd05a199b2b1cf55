#pragma once

#include "ui/color.h"
#include "ui/wnd.h"

// A back-test run's progress: a bar in the window's colour over a sunken track (the preview's
// and the evaluation desk's).
class RunProgressBar : public ui::Wnd {
public:
    RunProgressBar() { SetOwnerPaint(true); }
    void SetRange(int lower, int upper);
    void SetPos(int pos);
    int GetPos() const { return pos_; }
    int GetUpper() const { return upper_; }
    void SetBarColor(ui::ColorRef color) { color_ = color; }

protected:
    void OnPaint(QPainter& dc) override;

private:
    int lower_ = 0, upper_ = 100, pos_ = 0;
    ui::ColorRef color_ = 0x00FF00;
};
