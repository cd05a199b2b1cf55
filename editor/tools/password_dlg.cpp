/*
 * Builds the two password forms and lets them close only when the typed lengths fit. Both OnOK
 * methods first copy the edit texts into members and then check them, and the getters read those
 * members after the run. A refusal shows a message and returns before EndDialog, so the user can
 * correct the text in place.
 */
#include "editor/tools/password_dlg.h"

#include "editor/store/script_file.h"
#include "foundation/text_helpers.h"
#include "ui/seam.h"

using namespace Qt::StringLiterals;

namespace {

constexpr int kMinLength = 3;
constexpr int kMaxLength = 30;

const ui::ControlSpec kEntryControls[] = {
    {ui::IDC_STATIC, ui::ControlKind::Static, u"请输入密码：（3-30位）", {}, QRect(16, 16, 260, 20)},
    {PasswordDlg::kIdPassword, ui::ControlKind::Edit, u"", {}, QRect(16, 42, 260, 24), ui::ES_PASSWORD},
    {ui::IDOK, ui::ControlKind::Button, u"确定", {}, QRect(100, 80, 84, 28)},
    {ui::IDCANCEL, ui::ControlKind::Button, u"取消", {}, QRect(192, 80, 84, 28)},
};
const ui::DialogTemplate kEntryTemplate{PasswordDlg::kIdd, u"密码", QSize(292, 122), kEntryControls};

const ui::ControlSpec kChangeControls[] = {
    {ui::IDC_STATIC, ui::ControlKind::Static, u"旧密码：", {}, QRect(16, 18, 64, 20)},
    {ChangePasswordDlg::kIdOldPassword,
     ui::ControlKind::Edit,
     u"",
     {},
     QRect(84, 16, 200, 24),
     ui::ES_PASSWORD},
    {ui::IDC_STATIC, ui::ControlKind::Static, u"新密码：", {}, QRect(16, 52, 64, 20)},
    {ChangePasswordDlg::kIdNewPassword,
     ui::ControlKind::Edit,
     u"",
     {},
     QRect(84, 50, 200, 24),
     ui::ES_PASSWORD},
    {ui::IDC_STATIC,
     ui::ControlKind::Static,
     u"注：如需清除密码，新密码栏留空即可",
     {},
     QRect(16, 84, 268, 20)},
    {ui::IDOK, ui::ControlKind::Button, u"确定", {}, QRect(108, 114, 84, 28)},
    {ui::IDCANCEL, ui::ControlKind::Button, u"取消", {}, QRect(200, 114, 84, 28)},
};
const ui::DialogTemplate kChangeTemplate{ChangePasswordDlg::kIdd, u"修改密码", QSize(300, 156),
                                         kChangeControls};

void Tell(const QString& text, ui::Wnd* owner) {
    ui::MessageBox(text, QString::fromUtf16(ui::kMessageCaption), ui::MB_OK, owner);
}

} // namespace

// Fifteen Chinese characters take 30 bytes in GBK and fit; sixteen take 32 and do not, though both
// counts are within 30 characters.
bool Script_PasswordFits(const QString& password) {
    return Fun_UnicodeToGbk(password.toStdWString()).size() <= kScriptPasswordMax;
}

PasswordDlg::PasswordDlg(ui::Wnd* parent) : Dialog(kEntryTemplate, parent) {}

bool PasswordDlg::OnInitDialog() {
    Dialog::OnInitDialog();
    // The caption is put together only here, so the suffix has to be set before the run.
    if (!suffix_.isEmpty()) SetWindowText(GetWindowText() + u"----"_s + suffix_);
    GotoDlgCtrl(kIdPassword);
    // False keeps the focus that GotoDlgCtrl has just set, as in MFC; true would ask for the
    // default focus.
    return false;
}

void PasswordDlg::OnOK() {
    password_ = GetDlgItemText(kIdPassword);
    // Counted in characters; a longer GBK form than the file keeps could never be typed back.
    if (password_.size() < kMinLength || password_.size() > kMaxLength || !Script_PasswordFits(password_)) {
        Tell(u"密码长度必须为3-30位！"_s, this);
        return;
    }
    EndDialog(ui::IDOK);
}

ChangePasswordDlg::ChangePasswordDlg(ui::Wnd* parent) : Dialog(kChangeTemplate, parent) {}

bool ChangePasswordDlg::OnInitDialog() {
    Dialog::OnInitDialog();
    if (!caption_.isEmpty()) SetWindowText(caption_);
    GotoDlgCtrl(kIdOldPassword);
    return false;
}

void ChangePasswordDlg::OnOK() {
    oldPassword_ = GetDlgItemText(kIdOldPassword);
    newPassword_ = GetDlgItemText(kIdNewPassword);
    // Only upper limits apply, because an empty new password is the way to remove the old one. The
    // old password is not measured, since a wrong one is for the caller to find.
    if (newPassword_.size() > kMaxLength || !Script_PasswordFits(newPassword_)) {
        Tell(u"密码最长长度为30位"_s, this);
        return;
    }
    EndDialog(ui::IDOK);
}
