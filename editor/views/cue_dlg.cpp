/*
 * Shows a frameless notice with one line of centred text, yellow on black. The constructor sets
 * the window style, OnInitDialog the font, and OnPaint and OnCtlColor give the window and its text
 * the same black, so no box shows round the line.
 */
#include "editor/views/cue_dlg.h"

#include <QPainter>
#include <QWidget>

#include "ui/font.h"

namespace {

// Colours are in 0x00BBGGRR order: the two low bytes are green and red, which makes yellow. Read
// as RGB the value would be cyan.
constexpr ui::ColorRef kYellow = 0x0000FFFF;
constexpr ui::ColorRef kBlack = 0x00000000;

const ui::ControlSpec kControls[] = {
    {CEsCueDlg::kIdText,
     ui::ControlKind::Static,
     u"正在评测，请稍后查询评测结果",
     {},
     QRect(10, 30, 400, 40),
     ui::SS_CENTER},
};
const ui::DialogTemplate kTemplate{CEsCueDlg::kIdd, u"", QSize(420, 100), kControls};

} // namespace

CEsCueDlg::CEsCueDlg(ui::Wnd* parent) : Dialog(kTemplate, parent) {
    GetWidget()->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    SetOwnerPaint(true);
}

bool CEsCueDlg::OnInitDialog() {
    Dialog::OnInitDialog();
    ui::LogFont face;
    face.height = 25;
    face.faceName = QString::fromUtf16(u"宋体");
    font_ = ui::Font_FromLogFont(face);
    if (ui::Wnd* text = GetDlgItem(kIdText)) text->SetFont(font_);
    return true;
}

ui::CtlColors CEsCueDlg::OnCtlColor(ui::Wnd& control, ui::CtlColorKind kind) {
    if (kind == ui::CtlColorKind::Static && control.GetDlgCtrlID() == kIdText) return {kYellow, kBlack};
    return {};
}

void CEsCueDlg::OnPaint(QPainter& dc) {
    dc.fillRect(GetClientRect(), ui::Color_FromRef(kBlack));
}
