/*
 * Paints a grid cell as a push button, its text colour chosen by the run-state label. The grid's
 * press and click calls flip pressed_, which Draw reads for both frame and face, so each cell
 * needs an object of its own.
 */
#include "copytrade/app/grid_cell_button.h"

#include <QApplication>
#include <QPainter>
#include <QStyleOptionButton>

#include "ui/color.h"

using namespace Qt::StringLiterals;

namespace {

constexpr int kCellMargin = 2;

} // namespace

ui::ColorRef CGridCellButton::FaceColor(bool pressed) {
    return pressed ? ui::Rgb(106, 181, 181) : ui::Rgb(228, 184, 137);
}

ui::ColorRef CGridCellButton::TextColor(const QString& text) {
    if (text == u"运行中"_s) return ui::Rgb(255, 0, 0);
    if (text == u"已停止"_s) return ui::Rgb(0, 0, 255);
    return ui::Color_ToRef(QApplication::palette().color(QPalette::ButtonText));
}

void CGridCellButton::Draw(QPainter& dc, const QRect& rect, const Look& look) {
    dc.fillRect(rect.adjusted(0, 0, 1, 1), ui::Color_FromRef(look.bk));
    const QRect button = rect.adjusted(kCellMargin, 0, -kCellMargin, 0);
    QStyleOptionButton frame;
    frame.rect = button;
    frame.state = QStyle::State_Enabled | (pressed_ ? QStyle::State_Sunken : QStyle::State_Raised);
    QApplication::style()->drawControl(QStyle::CE_PushButtonBevel, &frame, &dc);
    // Leaves a one-pixel rim of the style's bevel visible, which carries the raised or sunken
    // look.
    dc.fillRect(button.adjusted(1, 1, -1, -1), ui::Color_FromRef(FaceColor(pressed_)));
    dc.setPen(ui::Color_FromRef(TextColor(look.text)));
    // A cell 80 wide gives a button of 76 and text cut at 74.
    const QString shown = dc.fontMetrics().elidedText(look.text, Qt::ElideRight, button.width() - 2);
    dc.drawText(button, Qt::AlignCenter | Qt::TextSingleLine, shown);
}
