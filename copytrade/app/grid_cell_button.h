#pragma once

// The run-state cell of the account grids: a push button reading "运行中" (red) or "已停止"
// (blue), drawn pushed in while the left button is held on it; the grid never edits it.

#include <QRect>

#include "ui/grid_ctrl.h"

class CGridCellButton : public ui::GridCellType {
public:
    void Draw(QPainter& dc, const QRect& rect, const Look& look) override;
    void OnClickDown() override { pressed_ = true; }
    void OnClick() override { pressed_ = false; }

    bool IsPressed() const { return pressed_; }
    // The face and text colours a look is drawn in.
    static ui::ColorRef FaceColor(bool pressed);
    static ui::ColorRef TextColor(const QString& text);

private:
    bool pressed_ = false;
};
