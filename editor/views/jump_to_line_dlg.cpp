/*
 * Asks for a line number through one int of the caller, which brings the upper limit in and
 * carries the chosen line out.
 */
#include "editor/views/jump_to_line_dlg.h"

#include "ui/seam.h"

using namespace Qt::StringLiterals;

namespace {

const ui::ControlSpec kControls[] = {
    {CJumpToLineDlg::kIdLabel, ui::ControlKind::Static, u"行号(&L):", ui::Place{0, 0}},
    {CJumpToLineDlg::kIdEdit, ui::ControlKind::Edit, u"", ui::Place{0, 1}},
    {ui::IDOK, ui::ControlKind::Button, u"确定(&Y)", ui::Place{1, 0}},
    {ui::IDCANCEL, ui::ControlKind::Button, u"取消(&N)", ui::Place{1, 1}},
};

const ui::DialogTemplate kTemplate{CJumpToLineDlg::kIdd, u"调到指定行", QSize(260, 90), kControls};

} // namespace

CJumpToLineDlg::CJumpToLineDlg(int* line, ui::Wnd* parent) : Dialog(kTemplate, parent), line_(line) {}

bool CJumpToLineDlg::OnInitDialog() {
    Dialog::OnInitDialog();
    // The limit moves to maximum_ and the caller's int becomes 0, so a cancelled dialog leaves 0
    // there.
    if (*line_ != 0) {
        maximum_ = *line_;
        *line_ = 0;
        SetDlgItemText(kIdLabel, u"行号(&L)(1-%1):"_s.arg(maximum_));
    }
    GetDlgItem(kIdEdit)->SetFocus();
    return false;
}

void CJumpToLineDlg::OnOK() {
    bool number = false;
    const int line = GetDlgItemText(kIdEdit).trimmed().toInt(&number);
    // With a limit of 120, "12a", "0" and "121" are refused; returning before EndDialog keeps the
    // dialog open for another try.
    if (!number || line < 1 || line > maximum_) {
        SetDlgItemText(kIdEdit, {});
        ui::MessageBox(u"输入的行数不在允许的范围内,请重新输入!"_s, u"输入提示"_s,
                       ui::MB_OK | ui::MB_ICONWARNING, this);
        GetDlgItem(kIdEdit)->SetFocus();
        return;
    }
    *line_ = line;
    EndDialog(ui::IDOK);
}
