/*
 * Asks for a strategy name and closes with OK once Fun_IsValidName accepts it; until then the
 * dialog stays open and GetName keeps its former value.
 */
#include "generator/app/new_policy_dlg.h"

#include "ui/seam.h"

namespace {

constexpr ui::ControlSpec kControls[] = {
    {ui::IDC_STATIC, ui::ControlKind::Static, u"策略名：", {}, {16, 22, 60, 20}},
    {CDlgNewPolicy::kIdName, ui::ControlKind::Edit, u"", {}, {80, 20, 180, 24}},
    {ui::IDOK, ui::ControlKind::Button, u"确定", {}, {80, 62, 80, 26}},
    {ui::IDCANCEL, ui::ControlKind::Button, u"取消", {}, {180, 62, 80, 26}},
};
constexpr ui::DialogTemplate kTemplate{CDlgNewPolicy::kIdd, u"新建策略", {290, 104}, kControls};

} // namespace

bool Fun_IsValidName(const QString& name) {
    if (name.isEmpty() || (name[0] >= u'0' && name[0] <= u'9')) return false;
    // Characters above code 128 pass unchecked, so "策略1" and "ma_5" are valid, while "a-b" and "a
    // b" fail on an ASCII sign and "5ma" already failed on its first digit.
    for (const QChar c : name)
        if (c.unicode() <= 128 && !c.isLetterOrNumber() && c != u'_') return false;
    return true;
}

CDlgNewPolicy::CDlgNewPolicy(ui::Wnd* parent) : Dialog(kTemplate, parent) {}

void CDlgNewPolicy::OnOK() {
    const QString text = GetDlgItemText(kIdName);
    if (!Fun_IsValidName(text)) {
        ui::MessageBox(QStringLiteral("请检查策略名。策略名不允许出现英文特殊字符，也不允许第一个字符为数字。"),
                       QString::fromUtf16(ui::kMessageCaption), ui::MB_OK, this);
        return;
    }
    name_ = text;
    EndDialog(ui::IDOK);
}
