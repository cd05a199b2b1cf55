/*
 * Runs two modal password prompts, one that sets or changes a password and one that checks it.
 * Each OnOK reads the edit fields and ends the dialog only when the entry is acceptable; otherwise
 * it shows a message and leaves the dialog open. The setting dialog keeps the result for
 * GetPassword, while the verifying one leaves the decision to the function given to SetChecker.
 */
#include "generator/panes/password_dlgs.h"

#include "ui/seam.h"

using namespace ui;

namespace {

constexpr ControlSpec kSettingControls[] = {
    {IDC_STATIC, ControlKind::Static, u"请输入密码：", {}, {16, 20, 110, 20}},
    {CDlgPwdSetting::kIdFirst, ControlKind::Edit, u"", {}, {130, 16, 150, 24}, ES_PASSWORD | WS_TABSTOP},
    {IDC_STATIC, ControlKind::Static, u"请再次输入密码：", {}, {16, 56, 110, 20}},
    {CDlgPwdSetting::kIdSecond, ControlKind::Edit, u"", {}, {130, 52, 150, 24}, ES_PASSWORD | WS_TABSTOP},
    {IDOK, ControlKind::Button, u"确定", {}, {90, 96, 80, 26}},
    {IDCANCEL, ControlKind::Button, u"取消", {}, {190, 96, 80, 26}},
};
constexpr DialogTemplate kSettingTemplate{CDlgPwdSetting::kIdd, u"密码验证", {300, 140}, kSettingControls};

constexpr ControlSpec kVerifyControls[] = {
    {IDC_STATIC, ControlKind::Static, u"密码：", {}, {16, 24, 60, 20}},
    {CDlgVerifyPassword::kIdPassword, ControlKind::Edit, u"", {}, {80, 20, 190, 24}, ES_PASSWORD | WS_TABSTOP},
    {IDOK, ControlKind::Button, u"确定", {}, {80, 64, 80, 26}},
    {IDCANCEL, ControlKind::Button, u"取消", {}, {180, 64, 80, 26}},
};
constexpr DialogTemplate kVerifyTemplate{CDlgVerifyPassword::kIdd, u"密码验证", {290, 108}, kVerifyControls};

} // namespace

CDlgPwdSetting::CDlgPwdSetting(Wnd* parent) : Dialog(kSettingTemplate, parent) {}

// The title depends on the password already held, so SetPassword has to come before the dialog is
// opened. The stored password is not copied into the fields.
bool CDlgPwdSetting::OnInitDialog() {
    SetWindowText(password_.isEmpty() ? QStringLiteral("设置密码") : QStringLiteral("修改密码"));
    return true;
}

void CDlgPwdSetting::OnOK() {
    const QString first = GetDlgItemText(kIdFirst);
    const QString second = GetDlgItemText(kIdSecond);
    // Exact comparison, with no trimming or case folding. Two empty fields are equal and so store
    // an empty password.
    if (first != second) {
        MessageBox(QStringLiteral("两次输入不一致，请重新输入。"), QString::fromUtf16(kMessageCaption), MB_OK, this);
        // password_ still holds its earlier value here.
        return;
    }
    password_ = second;
    EndDialog(IDOK);
}

CDlgVerifyPassword::CDlgVerifyPassword(Wnd* parent) : Dialog(kVerifyTemplate, parent) {}

void CDlgVerifyPassword::OnOK() {
    // A missing checker counts as a wrong password; testing it first matters because calling an
    // empty std::function throws.
    if (!matches_ || !matches_(GetDlgItemText(kIdPassword))) {
        MessageBox(QStringLiteral("密码不正确！"), QString::fromUtf16(kMessageCaption), MB_OK, this);
        return;
    }
    EndDialog(IDOK);
}
