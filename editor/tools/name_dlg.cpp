/*
 * Asks for the name of a new script and where it is to be displayed. OnInitDialog fills the
 * controls from kind_ and the display texts; OnOK copies the input into name_ and display_ and
 * closes the dialog only when the name passes its checks. Those members are set before the checks,
 * so they count as a result only after IDOK.
 */
#include "editor/tools/name_dlg.h"

#include <cwctype>

#include "editor/store/element_tables.h"
#include "editor/store/script_store.h"
#include "foundation/text_helpers.h"
#include "ui/controls.h"
#include "ui/seam.h"

using namespace Qt::StringLiterals;

namespace {

constexpr int kMaxNameLength = 30;

const ui::ControlSpec kControls[] = {
    {ui::IDC_STATIC, ui::ControlKind::Static, u"类型：", {}, QRect(16, 16, 60, 20), 0, false},
    {NameDlg::kIdFunction,
     ui::ControlKind::Radio,
     u"函数",
     {},
     QRect(80, 14, 70, 22),
     ui::WS_DISABLED,
     false},
    {NameDlg::kIdFormula,
     ui::ControlKind::Radio,
     u"公式应用",
     {},
     QRect(150, 14, 90, 22),
     ui::WS_GROUP,
     false},
    {NameDlg::kIdStrategy, ui::ControlKind::Radio, u"策略", {}, QRect(240, 14, 70, 22), 0, false},
    {ui::IDC_STATIC, ui::ControlKind::Static, u"指标策略名：", {}, QRect(16, 20, 92, 20)},
    {NameDlg::kIdName, ui::ControlKind::Edit, u"", {}, QRect(110, 18, 200, 24)},
    {1015, ui::ControlKind::Static, u"显示在：", {}, QRect(16, 56, 92, 20)},
    {NameDlg::kIdDisplay, ui::ControlKind::Combo, u"", {}, QRect(110, 54, 200, 24)},
    {ui::IDOK, ui::ControlKind::Button, u"确定", {}, QRect(134, 96, 84, 28)},
    {ui::IDCANCEL, ui::ControlKind::Button, u"取消", {}, QRect(226, 96, 84, 28)},
};
const ui::DialogTemplate kTemplate{NameDlg::kIdd, u"新建", QSize(326, 138), kControls};

void Tell(const QString& text, ui::Wnd* owner) {
    ui::MessageBox(text, QString::fromUtf16(ui::kMessageCaption), ui::MB_OK, owner);
}

} // namespace

NameDlg::NameDlg(ui::Wnd* parent) : Dialog(kTemplate, parent) {}

// Maps kind_ 0 to 3 and 1 to 4; other kinds give -1.
int NameDlg::GetScriptType() const {
    return kind_ == 0 ? 3 : kind_ == 1 ? 4 : -1;
}

bool NameDlg::IsValidScriptName(const QString& name) {
    if (name.isEmpty() || (name.front() >= u'0' && name.front() <= u'9')) return false;
    // Below 128 only letters, digits and the underscore pass; characters above 128 are accepted,
    // which lets Chinese names through. "MA5" and "均线" are valid, "5MA" and "MA-5" are not.
    for (const wchar_t c : name.toStdWString())
        if (!(c < 128 && std::iswalnum(static_cast<wint_t>(c))) && c != L'_' && c <= 128) return false;
    return true;
}

bool NameDlg::OnInitDialog() {
    Dialog::OnInitDialog();
    auto* display = GetItem<ui::ComboBox>(kIdDisplay);
    display->InsertString(0, QString::fromStdWString(Fun_GbkToUnicode(g_displayTargetTexts[0])));
    display->InsertString(1, QString::fromStdWString(Fun_GbkToUnicode(g_displayTargetTexts[1])));
    display->SetCurSel(0);
    CheckRadioButton(kIdFormula, kIdStrategy, kind_ == 1 ? kIdStrategy : kIdFormula);
    GotoDlgCtrl(kIdName);
    // False tells the dialog code that the focus has been set here; true would let it choose the
    // first control instead.
    return false;
}

void NameDlg::OnOK() {
    name_ = GetDlgItemText(kIdName);
    display_ = GetItem<ui::ComboBox>(kIdDisplay)->GetWindowText();
    // The size counts UTF-16 units, so a Chinese character usually counts as one: 30 pass, 31 are
    // refused.
    if (name_.size() > kMaxNameLength) {
        Tell(u"名称不能超过30个字符"_s, this);
        return;
    }
    if (name_.isEmpty()) {
        Tell(u"名称不能为空！"_s, this);
        return;
    }
    // Asked before the character rules, so a name that is taken is reported as taken even if it
    // also breaks them.
    if (Script_FormulaIsExit(name_.toStdWString())) {
        Tell(u"该名称已存在，请更改重试"_s, this);
        return;
    }
    if (!IsValidScriptName(name_)) {
        Tell(u"名称不符合规则(首字母不能为数字)."_s, this);
        return;
    }
    EndDialog(ui::IDOK);
}
