#pragma once

#include <QFont>

#include "ui/dialog.h"

// The cue window (347) the preview shows while an evaluation runs: a borderless black notice
// with one centred yellow line, "正在评测，请稍后查询评测结果".
class CEsCueDlg : public ui::Dialog {
public:
    static constexpr int kIdd = 347;
    static constexpr int kIdText = 1042;

    explicit CEsCueDlg(ui::Wnd* parent = nullptr);

protected:
    bool OnInitDialog() override;
    ui::CtlColors OnCtlColor(ui::Wnd& control, ui::CtlColorKind kind) override;
    void OnPaint(QPainter& dc) override;

private:
    QFont font_;
};
