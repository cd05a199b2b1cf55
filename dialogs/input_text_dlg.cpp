/*
 * Collects a remark's text, font, colour and frame flag in one modal run. Font and colour change
 * as soon as the font picker is confirmed, so they survive a cancelled run. Text and frame flag
 * are copied from the controls when OK is pressed.
 */
#include "dialogs/input_text_dlg.h"

#include "charts/kline/graph_colors.h"
#include "ui/seam.h"

namespace {

using ui::ControlKind;
using ui::ControlSpec;
using ui::Place;

const ControlSpec kControls[] = {
    {CInputTextDlg::kIdText, ControlKind::Edit, u"", Place{0, 0, 3, 3}, {},
     ui::ES_MULTILINE | ui::WS_BORDER},
    {CInputTextDlg::kIdFont, ControlKind::Button, u"字体", Place{3, 0}},
    {CInputTextDlg::kIdFrame, ControlKind::Check, u"加边框", Place{3, 1}},
    {ui::IDOK, ControlKind::Button, u"确定", Place{4, 1}},
    {ui::IDCANCEL, ControlKind::Button, u"取消", Place{4, 2}},
};

const ui::DialogTemplate kTemplate{CInputTextDlg::kIdd, u"输入", QSize(360, 220), kControls};

// Every field zero but the face.
ui::LogFont BlankSimSun() {
    ui::LogFont font;
    font.height = 0;
    font.weight = 0;
    font.charSet = 0;
    font.faceName = QString::fromUtf16(u"宋体");
    return font;
}

} // namespace

// The colour starts as the chart text colour, so GetColor has a usable value even if the font
// picker is never opened.
CInputTextDlg::CInputTextDlg()
    : Dialog(kTemplate), font_(BlankSimSun()), color_(StockGraph_Colors().m_text1) {
    MapCommand(kIdFont, ui::BN_CLICKED, [this] { OnChooseFont(); });
}

bool CInputTextDlg::OnInitDialog() {
    // The box starts checked, while frame_ stays false until OnOK reads it back.
    CheckDlgButton(kIdFrame, ui::BST_CHECKED);
    return true;
}

// The font dialog starts from the dialog's font but always from the chart text colour.
void CInputTextDlg::OnChooseFont() {
    const auto choice = ui::ChooseFont({font_, StockGraph_Colors().m_text1}, this);
    // A cancelled picker leaves the previous font and colour in place.
    if (!choice) return;
    font_ = choice->font;
    color_ = choice->color;
}

void CInputTextDlg::OnOK() {
    // Both controls are read before EndDialog, because the getters return these copies and not the
    // controls' state.
    frame_ = IsDlgButtonChecked(kIdFrame) == ui::BST_CHECKED;
    text_ = GetDlgItemText(kIdText);
    EndDialog(ui::IDOK);
}
