/*
 * Edits the cancel and resend settings for copy orders. OnInitDialog shows the values from the
 * settings file, and OnSet checks them, writes them back to that file and then passes them to
 * Qry_ModifySetting. The file is shared with the account form, so each dialog loads the whole
 * record and replaces only its own fields.
 */
#include "copytrade/dialogs/dtary_set_dlg.h"

#include <algorithm>

#include "copytrade/copy_db.h"
#include "copytrade/dialogs/copy_texts.h"
#include "copytrade/dtary_set_file.h"
#include "ui/controls.h"

using namespace Qt::StringLiterals;

namespace {

using Dlg = CDtarySetDlg;
using ui::ControlKind;

constexpr unsigned kSpinStyle = ui::UDS_AUTOBUDDY | ui::UDS_ALIGNRIGHT | ui::UDS_SETBUDDYINT | ui::UDS_ARROWKEYS;
// Used for the spin range, the value shown and the check in OnSet, so the three agree.
constexpr int kMinCancelSeconds = 3;

const ui::ControlSpec kControls[] = {
    {ui::IDC_STATIC, ControlKind::Static, u"委托成功后", {}, QRect(16, 22, 84, 16)},
    {Dlg::kIdCancelSeconds, ControlKind::Edit, u"", {}, QRect(104, 18, 70, 24), ui::ES_NUMBER | ui::ES_CENTER},
    {Dlg::kIdCancelSpin, ControlKind::Spin, u"", {}, QRect(174, 18, 16, 24), kSpinStyle},
    {ui::IDC_STATIC, ControlKind::Static, u"秒不成交即撤单", {}, QRect(196, 22, 110, 16)},
    {ui::IDC_STATIC, ControlKind::Static, u"撤单成功后", {}, QRect(16, 60, 84, 16)},
    {Dlg::kIdRepeat, ControlKind::Combo, u"", {}, QRect(104, 56, 86, 24)},
    {ui::IDC_STATIC, ControlKind::Static, u"按最新对手价委托", {}, QRect(196, 60, 120, 16)},
    {ui::IDC_STATIC, ControlKind::Static, u"重发次数限制", {}, QRect(16, 98, 86, 16)},
    {Dlg::kIdRepeatNum, ControlKind::Edit, u"", {}, QRect(104, 94, 70, 24), ui::ES_NUMBER | ui::ES_CENTER},
    {Dlg::kIdRepeatSpin, ControlKind::Spin, u"", {}, QRect(174, 94, 16, 24), kSpinStyle},
    {ui::IDC_STATIC, ControlKind::Static, u"次", {}, QRect(196, 98, 30, 16)},
    {Dlg::kIdSet, ControlKind::Button, u"设置", {}, QRect(70, 140, 80, 28), ui::BS_DEFPUSHBUTTON},
    {Dlg::kIdClose, ControlKind::Button, u"关闭", {}, QRect(180, 140, 80, 28)},
};

const ui::DialogTemplate kTemplate{Dlg::kIdd, u"跟单设置", QSize(330, 186), kControls};

} // namespace

CDtarySetDlg::CDtarySetDlg(ui::Wnd* parent) : ui::Dialog(kTemplate, parent) {
    MapCommand(kIdSet, ui::BN_CLICKED, [this] { OnSet(); });
    MapCommand(kIdClose, ui::BN_CLICKED, [this] { OnCancel(); });
}

bool CDtarySetDlg::OnInitDialog() {
    auto* repeat = GetItem<ui::ComboBox>(kIdRepeat);
    // The order matters: index 0 means resend and index 1 no resend, both here and in OnSet.
    repeat->AddString(u"重发"_s);
    repeat->AddString(u"不重发"_s);
    GetItem<ui::SpinButton>(kIdCancelSpin)->SetRange(kMinCancelSeconds, 10000);
    GetItem<ui::SpinButton>(kIdRepeatSpin)->SetRange(0, 10000);
    DtarySetting s;
    CDtarySetFileToJson().Load(s);
    repeat->SetCurSel(s.emRepeat == kDtaryResend ? 0 : 1);
    SetDlgItemInt(kIdRepeatNum, std::max(s.nRepeatNum, 0));
    // A stored value below the minimum is raised for display, so 0 appears as 3.
    SetDlgItemInt(kIdCancelSeconds, std::max(s.nCancel, kMinCancelSeconds));
    return true;
}

void CDtarySetDlg::OnSet() {
    const int cancel = static_cast<int>(GetDlgItemInt(kIdCancelSeconds));
    // The spin range does not replace this check, since the field can also be typed into. Nothing
    // has been written yet when it fails.
    if (cancel < kMinCancelSeconds) {
        Copy_Warn(u"撤单时间最少3秒", this);
        return;
    }
    // Only the three fields below are filled; the rest keep the defaults of a new record.
    DtaryUserInfo chosen;
    chosen.nCancel = cancel;
    chosen.emRepeat = GetItem<ui::ComboBox>(kIdRepeat)->GetCurSel() == 0 ? kDtaryResend : kDtaryNoResend;
    chosen.nRepeatNum = static_cast<int>(GetDlgItemInt(kIdRepeatNum));
    CDtarySetFileToJson file;
    DtarySetting s;
    // The record must be loaded before it is changed, or Update would overwrite the account form's
    // presets.
    file.Load(s);
    s.emRepeat = chosen.emRepeat;
    s.nCancel = chosen.nCancel;
    s.nRepeatNum = chosen.nRepeatNum;
    file.Update();
    Qry_ModifySetting(chosen);
    EndDialog(ui::IDOK);
}
