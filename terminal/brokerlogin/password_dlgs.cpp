/*
 * Builds two settings pages, each showing an account, and the change dialog their buttons open for
 * one kind of password. The dialog checks its three fields, then takes one of two paths. A system
 * password goes out as a single web request whose reply is judged at once. A trading or capital
 * password goes to the trading core as a command, and a one-second timer then polls the shared
 * flag g_bBankReply for the broker's answer. The dialog ends with IDOK only on a reported success,
 * and the page that opened it relies on that to show its success message.
 */
#include "terminal/brokerlogin/password_dlgs.h"

#include "foundation/edition.h"
#include "foundation/server_table.h"
#include "foundation/text_helpers.h"
#include "platform/profile.h"
#include "refdata/http_client.h"
#include "refdata/instrument_info.h"
#include "trading/books/account_view.h"
#include "trading/broker/command_sender.h"
#include "trading/realaccount/broker_messages.h"
#include "ui/controls.h"
#include "ui/seam.h"
#include "ui/text.h"

namespace {

using ui::ControlKind;
using ui::ControlSpec;

QString U(const char16_t* text) {
    return QString::fromUtf16(text);
}

// OnModify reads the three edits by id. ES_PASSWORD masks what is typed, so the new password is
// asked for twice to catch a slip.
const ControlSpec kModifyControls[] = {
    {ui::IDC_STATIC, ControlKind::Static, u"原密码：", {}, QRect(20, 20, 56, 12)},
    {CModifyPasswordDlg::kIdOld,
     ControlKind::Edit,
     u"",
     {},
     QRect(80, 18, 100, 14),
     ui::ES_PASSWORD | ui::WS_BORDER},
    {ui::IDC_STATIC, ControlKind::Static, u"新密码：", {}, QRect(20, 44, 56, 12)},
    {CModifyPasswordDlg::kIdNew,
     ControlKind::Edit,
     u"",
     {},
     QRect(80, 42, 100, 14),
     ui::ES_PASSWORD | ui::WS_BORDER},
    {ui::IDC_STATIC, ControlKind::Static, u"新密码确认：", {}, QRect(20, 68, 56, 12)},
    {CModifyPasswordDlg::kIdConfirm,
     ControlKind::Edit,
     u"",
     {},
     QRect(80, 66, 100, 14),
     ui::ES_PASSWORD | ui::WS_BORDER},
    {CModifyPasswordDlg::kIdModify,
     ControlKind::Button,
     u"修改",
     {},
     QRect(40, 96, 50, 16),
     ui::BS_DEFPUSHBUTTON},
    {CModifyPasswordDlg::kIdCancel, ControlKind::Button, u"取消", {}, QRect(110, 96, 50, 16)},
};
const ui::DialogTemplate kModifyTemplate{CModifyPasswordDlg::kIdd, u"密码修改", QSize(201, 127),
                                         kModifyControls, true};

const ControlSpec kSystemControls[] = {
    {ui::IDC_STATIC, ControlKind::Static, u"ZEP账号", {}, QRect(20, 24, 40, 12)},
    {CZEPModifyPwDlg::kIdAccounts, ControlKind::Combo, u"", {}, QRect(64, 22, 150, 14)},
    {ui::IDC_STATIC, ControlKind::Static, u"系统密码修改", {}, QRect(20, 52, 60, 12)},
    {CZEPModifyPwDlg::kIdChange, ControlKind::Button, u"密码修改", {}, QRect(84, 50, 60, 16)},
};
const ui::DialogTemplate kSystemTemplate{CZEPModifyPwDlg::kIdd, u"", QSize(309, 176), kSystemControls, true};

const ControlSpec kBrokerControls[] = {
    {ui::IDC_STATIC, ControlKind::Static, u"账号", {}, QRect(20, 24, 40, 12)},
    {CDlgSettingCapitalPWDModify::kIdAccounts, ControlKind::Combo, u"", {}, QRect(64, 22, 150, 14)},
    {ui::IDC_STATIC, ControlKind::Static, u"交易密码修改", {}, QRect(20, 52, 60, 12)},
    {CDlgSettingCapitalPWDModify::kIdTrading, ControlKind::Button, u"密码修改", {}, QRect(84, 50, 60, 16)},
    {ui::IDC_STATIC, ControlKind::Static, u"资金密码修改", {}, QRect(20, 78, 60, 12)},
    {CDlgSettingCapitalPWDModify::kIdCapital, ControlKind::Button, u"密码修改", {}, QRect(84, 76, 60, 16)},
};
const ui::DialogTemplate kBrokerTemplate{CDlgSettingCapitalPWDModify::kIdd, u"", QSize(309, 176),
                                         kBrokerControls, true};

// The entry is for display only: the handlers behind the buttons never read the selection. The
// account is GBK text, and an empty one still adds an entry, holding just the edition suffix.
void FillAccountCombo(ui::Dialog& page, int comboId, const std::string& account) {
    auto* combo = page.GetItem<ui::ComboBox>(comboId);
    combo->InsertString(0, Password_AccountEntry(account));
    combo->SetCurSel(0);
}

} // namespace

// An empty ini path counts as an empty host, so the business server is used then too. Port 80
// stands in only when the section names a host but no port.
bool Password_AccountServer(std::string& host, int& port) {
    const std::string ini = File_GetConfigIniPath();
    host = ini.empty() ? std::string() : platform::ProfileGetString(ini, "AccountServer", "IP", "");
    if (!host.empty()) {
        port = platform::ProfileGetInt(ini, "AccountServer", "Port", 80);
        return true;
    }
    // The lookup alone is not enough: a found entry with an empty host must also count as no
    // server.
    return File_GetSeverValue(host, port, kBusinessServer) && !host.empty();
}

// Each field goes from GBK to UTF-8 before it is escaped, and the separators are written already
// escaped. User K1001 changing "old" to "new" gives AppKey=K1001%7Cold%7Cnew%20, which decodes to
// "K1001|old|new" and a blank.
std::string Password_ChangeRequestPath(const std::string& userId, const std::string& oldPassword,
                                       const std::string& newPassword) {
    // The service splits AppKey at "|"; the trailing blank is part of its format.
    return "/user/ChangeLoginPass.ashx?AppKey=" + Fun_UrlEscapeUtf8(Fun_GbkToUtf8(userId)) + "%7C" +
           Fun_UrlEscapeUtf8(Fun_GbkToUtf8(oldPassword)) + "%7C" +
           Fun_UrlEscapeUtf8(Fun_GbkToUtf8(newPassword)) + "%20";
}

// For example, K1001 becomes "K1001 (国内期货)" outside the SP edition.
QString Password_AccountEntry(const std::string& account) {
    const QString format = Sys_IsSpEdition() ? U(u"%1 (国外期货)") : U(u"%1 (国内期货)");
    return format.arg(ui::Text_FromGbk(account));
}

// ---- the change dialog ----

CModifyPasswordDlg::CModifyPasswordDlg(ui::Wnd* parent, int kind)
    : ui::Dialog(kModifyTemplate, parent), kind_(kind) {
    MapCommand(kIdModify, ui::BN_CLICKED, [this] { OnModify(); });
    // The cancel button has its own id, not IDCANCEL, so it closes the dialog only through this
    // mapping.
    MapCommand(kIdCancel, ui::BN_CLICKED, [this] { EndDialog(ui::IDCANCEL); });
}

bool CModifyPasswordDlg::OnInitDialog() {
    SetWindowText(kind_ == kTrading   ? U(u"修改交易密码")
                  : kind_ == kCapital ? U(u"修改资金密码")
                                      : U(u"修改系统密码"));
    return true;
}

// Runs from the button and from OnOK. Each failed check shows its message and returns with the
// dialog still open, so the user can correct the field and try again.
void CModifyPasswordDlg::OnModify() {
    const std::string oldPassword = ui::Text_ToGbk(GetDlgItemText(kIdOld));
    if (oldPassword.empty()) return Tell(U(u"请输入原密码"), ui::MB_ICONWARNING);
    const std::string newPassword = ui::Text_ToGbk(GetDlgItemText(kIdNew));
    if (newPassword.empty()) return Tell(U(u"请输入新密码"), ui::MB_ICONWARNING);
    const std::string confirm = ui::Text_ToGbk(GetDlgItemText(kIdConfirm));
    if (confirm.empty()) return Tell(U(u"请输入新密码确认"), ui::MB_ICONWARNING);
    if (newPassword != confirm) return Tell(U(u"两次密码不一致"), ui::MB_ICONWARNING);
    if (kind_ == kSystem) return ChangeSystemPassword(oldPassword, newPassword);

    // Without bank requests the broker never hears of the change: say so instead of closing
    // as if it had been made.
    if (g_bNoBankAccount.load()) return Tell(U(u"修改失败 期货公司不支持此业务"), ui::MB_ICONERROR);
    TradeCommand command;
    // Only the two broker kinds get this far, so anything but kTrading here is the capital
    // password.
    command.commandType = kind_ == kTrading ? CMD_USER_PASSWORD : CMD_ACCOUNT_PASSWORD;
    command.transfer.strOldPassword = oldPassword;
    command.transfer.strNewPassword = newPassword;
    // The outcome isn't known on return; OnTimer picks it up later.
    Trade_SendCommandNow(command);
    // Reset so that a retry after a time-out gets the full kReplyTicks again.
    ticks_ = 0;
    // Keeps a second click from sending another change while this one is waiting; OnTimer enables
    // the button again on either outcome.
    EnableItem(kIdModify, false);
    SetTimer(kReplyTimer, 1000);
}

void CModifyPasswordDlg::ChangeSystemPassword(const std::string& oldPassword,
                                              const std::string& newPassword) {
    // The service splits its one parameter at "|": a password holding one would shift the fields.
    if (oldPassword.find('|') != std::string::npos || newPassword.find('|') != std::string::npos)
        return Tell(U(u"密码不能包含字符“|”"), ui::MB_ICONWARNING);
    // The reply stays empty when no server is configured, and so ends in the network message at
    // the bottom.
    std::string host;
    int port = 0;
    std::string reply;
    // One GET, nothing logged: the address carries both passwords.
    if (Password_AccountServer(host, port))
        CHttpClient::Instance().Get(
            Http_BuildUrl(
                host, port,
                Password_ChangeRequestPath(CFuturesInstrumentInfo::GetUserId(), oldPassword, newPassword)),
            reply);
    // The reply must equal the digit exactly; any other text falls through to the network message.
    if (reply == "1") return EndDialog(ui::IDOK);
    if (reply == "0") return Tell(U(u"参数错误"), ui::MB_ICONWARNING);
    if (reply == "2") return Tell(U(u"帐户或密码错误"), ui::MB_ICONWARNING);
    if (reply == "3") return Tell(U(u"修改异常"), ui::MB_ICONWARNING);
    Tell(U(u"修改失败,请检查网络是否正常"), ui::MB_ICONWARNING);
}

// The flag is tested before the tick limit, so an answer found on the 15th pass still counts.
// Without one, passes 1 to 14 just return and the 15th gives up.
void CModifyPasswordDlg::OnTimer(int id) {
    if (id != kReplyTimer) return;
    ++ticks_;
    if (!g_bBankReply.load()) {
        if (ticks_ < kReplyTicks) return;
        // Stopped before the message is shown, so no further pass can report the same time-out
        // while the box is open.
        KillTimer(kReplyTimer);
        EnableItem(kIdModify, true);
        return Tell(U(u"修改失败 期货公司没有应答"), ui::MB_ICONERROR);
    }
    KillTimer(kReplyTimer);
    EnableItem(kIdModify, true);
    trading::BankReplyCopy reply;
    Trade_GetBankReply(reply);
    // Error 14 gets a fixed text; any other nonzero id shows the broker's own message, converted
    // from GBK. In both cases the dialog stays open for another try.
    if (reply.record.errorId == 14) return Tell(U(u"原密码错误"), ui::MB_ICONERROR);
    if (reply.record.errorId != 0)
        return Tell(U(u"修改失败 ") + ui::Text_FromGbk(reply.record.strErrorMsg), ui::MB_ICONERROR);
    EndDialog(ui::IDOK);
}

void CModifyPasswordDlg::Tell(const QString& text, unsigned icon) {
    ui::MessageBox(text, U(ui::kMessageCaption), ui::MB_OK | icon, this);
}

// ---- the system password page ----

CZEPModifyPwDlg::CZEPModifyPwDlg(ui::Wnd* parent) : ui::Dialog(kSystemTemplate, parent) {
    MapCommand(kIdChange, ui::BN_CLICKED, [this] { OnChangePassword(); });
}

bool CZEPModifyPwDlg::OnInitDialog() {
    FillAccountCombo(*this, kIdAccounts, CFuturesInstrumentInfo::GetUserId());
    return true;
}

// IDOK comes back only after the web service replied "1"; cancelling shows nothing.
void CZEPModifyPwDlg::OnChangePassword() {
    CModifyPasswordDlg change(this, CModifyPasswordDlg::kSystem);
    if (change.DoModal() == ui::IDOK)
        ui::MessageBox(U(u"系统密码修改成功"), U(ui::kMessageCaption), ui::MB_OK, this);
}

// ---- the broker password page ----

CDlgSettingCapitalPWDModify::CDlgSettingCapitalPWDModify(ui::Wnd* parent)
    : ui::Dialog(kBrokerTemplate, parent) {
    MapCommand(kIdTrading, ui::BN_CLICKED, [this] { OnChangePassword(CModifyPasswordDlg::kTrading); });
    MapCommand(kIdCapital, ui::BN_CLICKED, [this] { OnChangePassword(CModifyPasswordDlg::kCapital); });
}

// The account comes from the trading core, not from the terminal's user id as on the system page.
bool CDlgSettingCapitalPWDModify::OnInitDialog() {
    RealAccountInfo info;
    Trade_FillAccountInfo(info);
    FillAccountCombo(*this, kIdAccounts, info.strAccount);
    return true;
}

// The kind passed here sets the dialog's title, the command it sends and the success text below.
void CDlgSettingCapitalPWDModify::OnChangePassword(int kind) {
    CModifyPasswordDlg change(this, kind);
    if (change.DoModal() == ui::IDOK)
        ui::MessageBox(kind == CModifyPasswordDlg::kTrading ? U(u"修改交易密码成功") : U(u"修改资金密码成功"),
                       U(ui::kMessageCaption), ui::MB_OK, this);
}
