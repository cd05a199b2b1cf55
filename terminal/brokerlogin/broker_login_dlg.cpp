// First: the formula headers behind the models use `slots` as a name, which Qt makes a keyword.
#include "strategy/models.h"

#include "terminal/brokerlogin/broker_login_dlg.h"

#include <QPainter>
#include <algorithm>

#include "foundation/debug_print.h"
#include "foundation/event_records.h"
#include "refdata/instrument_info.h"
#include "refdata/user_requests.h"
#include "trading/broker/command_sender.h"
#include "trading/orders/broker_queues.h"
#include "trading/realaccount/real_account_session.h"
#include "ui/color.h"
#include "ui/controls.h"
#include "ui/font.h"
#include "ui/seam.h"
#include "ui/text.h"

namespace {

using ui::ControlKind;
using ui::ControlSpec;
using Dlg = CTradeAccountLoginDlg;

// The labels share IDC_STATIC because they are not looked up by id. The account field is
// read-only: it only shows a text, and the login takes its account from brokerAccount_.
const ControlSpec kControls[] = {
    {ui::IDC_STATIC, ControlKind::Static, u"交易账户", {}, QRect(20, 20, 50, 12)},
    {Dlg::kIdAccount, ControlKind::Edit, u"", {}, QRect(76, 18, 140, 14), ui::ES_READONLY | ui::WS_BORDER},
    {ui::IDC_STATIC, ControlKind::Static, u"交易密码", {}, QRect(20, 44, 50, 12)},
    {Dlg::kIdPassword, ControlKind::Edit, u"", {}, QRect(76, 42, 140, 14), ui::ES_PASSWORD | ui::WS_BORDER},
    {ui::IDC_STATIC, ControlKind::Static, u"交易服务器", {}, QRect(20, 68, 54, 12)},
    {Dlg::kIdServers, ControlKind::Combo, u"", {}, QRect(76, 66, 140, 14)},
    {Dlg::kIdProgress, ControlKind::Custom, u"", {}, QRect(20, 92, 196, 8)},
    {Dlg::kIdLogin, ControlKind::Button, u"登  录", {}, QRect(40, 114, 70, 20)},
    {Dlg::kIdLogout, ControlKind::Button, u"退出当前账号", {}, QRect(128, 114, 70, 20)},
};

const ui::DialogTemplate kTemplate{Dlg::kIdd, u"实盘登录", QSize(239, 157), kControls, true};

// The controls that SetBusy locks while a login is under way, so that neither a second login nor a
// logout can be started from them.
constexpr int kInputIds[] = {Dlg::kIdPassword, Dlg::kIdServers, Dlg::kIdLogin, Dlg::kIdLogout};

// True as soon as one model exists; whether it is running is not looked at.
bool ModelsExist() {
    std::vector<trading::AutoTradeModel> models;
    Modal_GetAllData(models);
    return !models.empty();
}

QString U(const char16_t* text) {
    return QString::fromUtf16(text);
}

} // namespace

void BrokerLogin_AskBankAccount() {
    // Both flags are cleared before the queries are queued, so the clearing cannot undo anything
    // that follows from them.
    g_bContractBank = 0;
    g_bBankAccount = 0;
    Trade_QueueQueryCommand("", CMD_QRY_BANK_ACCOUNT);
    Trade_QueueQueryCommand("", CMD_QRY_CONTRACT_BANK);
}

// ---- the progress bar ----

CLoginProgress::CLoginProgress() {
    SetOwnerPaint(true);
}

// The upper end is raised to at least lower + 1, since OnPaint divides by the difference:
// SetRange(0, 0) gives 0 to 1. The position is not adjusted until the next SetPos.
void CLoginProgress::SetRange(int lower, int upper) {
    lower_ = lower;
    upper_ = std::max(upper, lower + 1);
    Invalidate();
}

void CLoginProgress::SetPos(int pos) {
    pos_ = std::clamp(pos, lower_, upper_);
    Invalidate();
}

void CLoginProgress::OnPaint(QPainter& dc) {
    const QRect all = GetClientRect();
    dc.fillRect(all, ui::Color_FromRef(ui::Rgb(230, 230, 230)));
    QRect done = all;
    // Multiplying before dividing keeps the integer result useful: 15 of 60 steps on a width of
    // 196 gives 49, whereas dividing first would give 0 until the bar is full.
    done.setWidth(all.width() * (pos_ - lower_) / (upper_ - lower_));
    dc.fillRect(done, ui::Color_FromRef(ui::Rgb(6, 176, 37)));
    dc.setPen(ui::Color_FromRef(ui::Rgb(160, 160, 160)));
    // With a one-pixel pen drawRect reaches one pixel beyond the rectangle's width and height, so
    // it is shrunk to keep the right and bottom edges visible.
    dc.drawRect(all.adjusted(0, 0, -1, -1));
}

// ---- the trading core's route ----

namespace {

// Carries a login through the trading core. Start sends it, the dialog's timer then polls
// PopRefusal and IsLoggedIn, and the attempt ends in Confirmed or Abandon. The consent to stop the
// models is kept from Start until one of these two.
class TradingCoreRoute : public BrokerLoginRoute {
public:
    int Ticks() const override { return CTradeAccountLoginDlg::kLoginTicks; }
    bool OffersLogout() const override { return true; }
    bool ShowsBrokerAccount() const override { return false; }

    // Both questions come before anything is sent, and a Cancel to either returns false, upon
    // which the dialog starts no timer. A consent left over from a cancelled second question is
    // reset by the next Start.
    bool Start(CTradeAccountLoginDlg& dlg, const BrokerLoginInput& input, const std::string& brokerName) override {
        // The models are only marked for release here: a login that fails keeps them running.
        releaseModels_ = false;
        if (ModelsExist()) {
            if (ui::MessageBox(U(u"实盘模拟有策略正在运行,确定要停止运行登录实盘吗?"), U(ui::kMessageCaption),
                               ui::MB_OKCANCEL, &dlg) != ui::IDOK)
                return false;
            releaseModels_ = true;
        }
        if (Trade_IsLogin()) {
            if (ui::MessageBox(U(u"是否切换账号登录！"), U(ui::kMessageCaption), ui::MB_OKCANCEL, &dlg) !=
                ui::IDOK)
                return false;
            // The old account must be logged out first: IsLoggedIn asks only whether some account
            // is logged in, so the old session would pass for the new login's success. If the new
            // login then fails, no account is left logged in.
            Trade_Logout();
        }
        Trade_LoginRealAccount(input.server.ip, input.server.brokerid, input.account, input.password, brokerName);
        Sys_DebugPrint("zepdebug: 实盘登录 %s %s %s", input.server.ip.c_str(), input.account.c_str(),
                       brokerName.c_str());
        return true;
    }

    bool IsLoggedIn() override { return Trade_IsLogin(); }

    // Takes one notice per call, and whatever notice is waiting counts as a refusal. Without one
    // the text is left untouched.
    bool PopRefusal(std::string& text) override {
        BrokerNotice notice;
        if (!Trade_PopBrokerNotice(notice)) return false;
        text = notice.text;
        return true;
    }

    void Confirmed(CTradeAccountLoginDlg& dlg) override {
        Sys_DebugPrint("zepdebug: 登录成功");
        BrokerLogin_AskBankAccount();
        // Only now are the models given up, after the login is confirmed and only if Start found
        // some and the user agreed.
        if (releaseModels_) Modal_Release();
        releaseModels_ = false;
        Event_AddMessage("交易事件", Trade_GetLoginAccount() + " 账号已经登录实盘", "", 0);
        if (ui::Wnd* parent = dlg.GetParent())
            ui::PostMessage(parent->GetSafeHwnd(), kMsgHandleLoginOut, kLoginOutLogin);
    }

    void Abandon() override {
        // Clearing the mark without calling Modal_Release is what leaves the models in place after
        // a failed login.
        releaseModels_ = false;
        Trade_Logout();
        Sys_DebugPrint("zepdebug: 登录失败");
    }

private:
    // OK to stopping the running models: they are released once the login is confirmed.
    bool releaseModels_ = false;
};

} // namespace

std::unique_ptr<BrokerLoginRoute> BrokerLogin_TradingCoreRoute() {
    return std::make_unique<TradingCoreRoute>();
}

// ---- the dialog ----

CTradeAccountLoginDlg::CTradeAccountLoginDlg(ui::Wnd* parent, std::unique_ptr<BrokerLoginRoute> route)
    : ui::Dialog(kTemplate, parent), route_(route ? std::move(route) : BrokerLogin_TradingCoreRoute()) {
    // By now route_ holds the route passed in or, for a null one, the trading core's, so the
    // handlers use it without a null test.
    MapCommand(kIdLogin, ui::BN_CLICKED, [this] { OnLogin(); });
    MapCommand(kIdLogout, ui::BN_CLICKED, [this] { OnLogout(); });
}

CTradeAccountLoginDlg::~CTradeAccountLoginDlg() = default;

bool CTradeAccountLoginDlg::OnInitDialog() {
    // Ties progress_ to the template's custom control, before the range is set at the end of this
    // method.
    SubclassDlgItem(kIdProgress, progress_);
    CenterWindow();
    if (ui::Wnd* login = GetDlgItem(kIdLogin)) {
        ui::LogFont font = ui::Font_LogFont(16, U(u"宋体"));
        font.weight = ui::kFontWeightBold;
        login->SetFont(ui::Font_FromLogFont(font));
    }
    if (!route_->OffersLogout()) {
        // The login button alone takes the middle of the two buttons' row.
        ui::Wnd* login = GetDlgItem(kIdLogin);
        ui::Wnd* logout = GetDlgItem(kIdLogout);
        if (login && logout) {
            const QRect a = ScreenToClient(login->GetWindowRect()), b = ScreenToClient(logout->GetWindowRect());
            // The shift is half of the row's spare width. With the template's numbers the row runs
            // from 40 to 197 (QRect::right() is left + width - 1), so (197 - 40 - 70) / 2 = 43
            // moves the button from 40 to 83.
            login->MoveWindow(a.translated((b.right() - a.left() - a.width()) / 2, 0));
        }
        ShowItem(kIdLogout, false);
    }
    CFuturesInstrumentInfo::GetServerList(brokerNames_, serverMap_);
    // Data_FirmLogin stands left of the && so that it is called whatever the route answers: it is
    // handed brokerAccount_ and brokerName_, which the rest of the dialog relies on.
    const bool useUserId = Data_FirmLogin(brokerAccount_, brokerName_) && !route_->ShowsBrokerAccount();
    const std::string shown =
        useUserId || brokerAccount_.empty() ? CFuturesInstrumentInfo::GetUserId() : brokerAccount_;
    SetDlgItemText(kIdAccount, ui::Text_FromGbk(shown));
    FillServerCombo(brokerName_);
    SetWindowText(U(kTemplate.caption) + "-" + ui::Text_FromGbk(shown));
    // One step of the bar for each timer tick, so a full bar means the time is up.
    progress_.SetRange(0, route_->Ticks());
    return true;
}

// The combo box and tradeServers_ are filled in step, so a combo index is also an index into
// tradeServers_; sorting or filtering only one of them would pick the wrong server. A broker that
// is unknown or has no "jyiplist" leaves both empty.
void CTradeAccountLoginDlg::FillServerCombo(const std::string& brokerName) {
    auto* combo = GetItem<ui::ComboBox>(kIdServers);
    combo->ResetContent();
    tradeServers_.clear();
    const auto broker = serverMap_.find(brokerName);
    if (broker != serverMap_.end()) {
        const auto fronts = broker->second.find("jyiplist");
        if (fronts != broker->second.end())
            for (const ServerEntry& front : fronts->second) {
                tradeServers_.push_back({front.ServerName, front.ip, front.brokerid});
                combo->AddString(ui::Text_FromGbk(front.ServerName));
            }
    }
    combo->SetCurSel(0);
}

bool CTradeAccountLoginDlg::ReadLoginInput(BrokerLoginInput& input) {
    input.account = brokerAccount_;
    input.password = ui::Text_ToGbk(GetDlgItemText(kIdPassword));
    if (input.password.empty()) {
        Tell(U(u"密码不能为空！"));
        return false;
    }
    const int chosen = GetItem<ui::ComboBox>(kIdServers)->GetCurSel();
    // Covers both a negative index for no selection and an empty list, where even index 0 is out
    // of range.
    if (chosen < 0 || chosen >= static_cast<int>(tradeServers_.size())) {
        Tell(U(u"请选择服务器！"));
        return false;
    }
    input.server = tradeServers_[chosen];
    return true;
}

void CTradeAccountLoginDlg::OnLogin() {
    BrokerLoginInput input;
    if (!ReadLoginInput(input)) return;
    // Start may ask questions and be declined, so the timer and the locking of the controls wait
    // until it returns true.
    if (!route_->Start(*this, input, brokerName_)) return;
    // One tick a second makes the route's Ticks() the time limit in seconds.
    SetTimer(kLoginTimer, 1000);
    SetBusy(true);
}

// Each tick checks for a refusal first, then for success and last for the time limit, so a login
// that succeeds on the final tick still counts.
void CTradeAccountLoginDlg::OnTimer(int id) {
    if (id != kLoginTimer) return;
    ++tickCount_;
    progress_.SetPos(tickCount_);
    std::string refusal;
    if (route_->PopRefusal(refusal)) {
        // The timer stops before the message box opens, because a modal box goes on handling
        // messages and further ticks could run this method again beneath it.
        KillTimer(kLoginTimer);
        ui::MessageBox(ui::Text_FromGbk(refusal), U(ui::kMessageCaption), ui::MB_OK, this);
        FailLogin();
        return;
    }
    if (route_->IsLoggedIn()) {
        KillTimer(kLoginTimer);
        route_->Confirmed(*this);
        // The broker password stays with the broker connection: the business server learns
        // the account only.
        Data_SendUserRequest(kRequestFuturesCompany, brokerAccount_ + "|");
        progress_.SetPos(route_->Ticks());
        SetBusy(false);
        EndDialog(ui::IDOK);
        return;
    }
    if (tickCount_ >= route_->Ticks()) FailLogin();
}

// Reached from a refusal, with the timer already stopped, and from the time limit, with it still
// running, hence the KillTimer here. The count returns to 0 so that the next attempt gets its full
// time.
void CTradeAccountLoginDlg::FailLogin() {
    KillTimer(kLoginTimer);
    tickCount_ = 0;
    route_->Abandon();
    progress_.SetPos(0);
    Tell(U(u"登录失败！"));
    // The controls are unlocked only after the failure message is closed; the dialog stays open
    // for another try.
    SetBusy(false);
}

void CTradeAccountLoginDlg::OnLogout() {
    // The question comes before any change, so Cancel keeps both the models and the login. Unlike
    // at login, the models are released at once, as there is no confirmation to wait for.
    if (ModelsExist()) {
        if (ui::MessageBox(U(u"实盘有策略正在运行,确定要停止运行退出登录吗?"), U(ui::kMessageCaption),
                           ui::MB_OKCANCEL, this) != ui::IDOK)
            return;
        Modal_Release();
    }
    Trade_Logout();
    ui::MessageBox(U(u"账户成功退出!"), U(ui::kMessageCaption), ui::MB_OK, this);
    if (ui::Wnd* parent = GetParent())
        ui::PostMessage(parent->GetSafeHwnd(), kMsgHandleLoginOut, kLoginOutLogout);
    // Ends with IDCANCEL, so a caller of DoModal gets IDOK only from a confirmed login; the parent
    // learns of the logout by the message posted above.
    EndDialog(ui::IDCANCEL);
}

void CTradeAccountLoginDlg::Tell(const QString& text, unsigned icon) {
    ui::MessageBox(text, U(ui::kMessageCaption), ui::MB_OK | icon, this);
}

void CTradeAccountLoginDlg::SetBusy(bool busy) {
    for (int id : kInputIds)
        EnableItem(id, !busy);
}
