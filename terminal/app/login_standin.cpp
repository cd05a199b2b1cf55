/*
 * Runs a small modal login: it takes an account and password, stores them as the user identity,
 * prepares the reference data and closes with successFlag at 1. OnOK does all of this on the
 * window's own thread, reached from the button or, with automatic login, from a timer started in
 * OnInitDialog. Progress comes back through ShowProgress, which receives the dialog as an untyped
 * pointer.
 */
#include "terminal/app/login_standin.h"

#include <array>
#include <vector>

#include "foundation/debug_settings.h"
#include "foundation/identity.h"
#include "refdata/instrument_info.h"
#include "terminal/app/terminal_logic.h"
#include "ui/application.h"
#include "ui/seam.h"
#include "ui/text.h"

namespace {

const std::array<ui::ControlSpec, 7> kControls = {{
    {ui::IDC_STATIC, ui::ControlKind::Static, u"账号", {0, 0}},
    {CZEPLoaderDlg::kAccountId, ui::ControlKind::Edit, u"", {0, 1}},
    {ui::IDC_STATIC, ui::ControlKind::Static, u"密码", {1, 0}},
    {CZEPLoaderDlg::kPasswordId, ui::ControlKind::Edit, u"", {1, 1}, {}, ui::ES_PASSWORD},
    {CZEPLoaderDlg::kProgressId, ui::ControlKind::Static, u"", {2, 0, 1, 2}},
    {ui::IDOK, ui::ControlKind::Button, u"登录", {3, 0}},
    {ui::IDCANCEL, ui::ControlKind::Button, u"取消", {3, 1}},
}};

// Kept below kControls because globals in one source file are initialised in order of definition,
// and this one is built from that array.
const ui::DialogTemplate kLoginTemplate{CZEPLoaderDlg::kTemplateId, u"雀弓操盘手", QSize(320, 160),
                                        kControls};

void ShowProgress(const std::wstring& text, void* data) {
    auto* dialog = static_cast<CZEPLoaderDlg*>(data);
    dialog->SetDlgItemText(CZEPLoaderDlg::kProgressId, ui::Text_FromWide(text));
    // The preparation runs inside OnOK, so the message loop does not turn by itself; pumping here
    // lets the new text appear.
    ui::PumpMessages();
}

} // namespace

CZEPLoaderDlg::CZEPLoaderDlg() : ui::Dialog(kLoginTemplate) {}

bool CZEPLoaderDlg::OnInitDialog() {
    const DebugSettings& settings = DebugSettings::Instance();
    if (settings.openAutoLogin) {
        SetDlgItemText(kAccountId, ui::Text_FromGbk(settings.autoLoginId));
        SetDlgItemText(kPasswordId, ui::Text_FromGbk(settings.AutoLoginPwd()));
        SetTimer(kAutoLoginTimer, 1000);
    }
    return true;
}

void CZEPLoaderDlg::OnTimer(int id) {
    if (id != kAutoLoginTimer) return;
    // Stopped before OnOK, which can sit in a message box; a timer still running would press the
    // login again each second.
    KillTimer(kAutoLoginTimer);
    OnOK();
}

void CZEPLoaderDlg::OnOK() {
    // Blanks around the account are dropped, but the password is taken exactly as typed.
    const std::string account = ui::Text_ToGbk(GetDlgItemText(kAccountId).trimmed());
    const std::string password = ui::Text_ToGbk(GetDlgItemText(kPasswordId));
    if (account.empty() || password.empty()) {
        ui::MessageBox(QString::fromUtf16(u"请检查用户名密码!"), QString(), ui::MB_OK, this);
        return;
    }
    UserIdentity::SetUserId(account, password, "", 0, "");
    // The stored id is read back; if it differs from what was typed, the identity was not taken
    // and the dialog stays open for another try.
    if (UserIdentity::GetUserId() != account) {
        ui::MessageBox(QString::fromUtf16(u"请检查用户名密码!"), QString(), ui::MB_OK, this);
        return;
    }
    std::vector<std::string> names;
    std::vector<std::string> addresses;
    CFuturesInstrumentInfo::GetHqIpList(names, addresses);
    CFuturesInstrumentInfo::Goods_Data_Init();
    CFuturesInstrumentInfo::ZepMqttAndHisServerInit();
    LoginPreInit(ShowProgress, this);
    // Set before the dialog ends, so the caller finds it once the modal run returns; the early
    // returns above leave it 0.
    successFlag = 1;
    EndDialog(ui::IDOK);
}
