// The broker account login against the simulated exchange: success through both adapters,
// the broker's refusal, the time-out of a front that never answers, the input checks, the
// switch of account and the logout.
#include <gmock/gmock.h>

#include "terminal/brokerlogin/broker_login_dlg.h"
#include "terminal/brokerlogin/tests/broker_fixture.h"
#include "ui/application.h"
#include "ui/controls.h"
#include "ui/text.h"

namespace brokerlogin_test {
namespace {

using ui::SeamRecord;

QString U(const char16_t* text) {
    return QString::fromUtf16(text);
}

class LoginTest : public BrokerTest {
protected:
    std::unique_ptr<CTradeAccountLoginDlg> Open() {
        auto dlg = std::make_unique<CTradeAccountLoginDlg>(&parent_);
        dlg->CreateModeless();
        return dlg;
    }
    // One timer pass once the trading core finished the login, or took the broker's refusal: the
    // core's own line, written after the refusal is queued for the dialog (the adapter logs the
    // same text earlier, before the core has it).
    static void TickWhenSettled(CTradeAccountLoginDlg& dlg, const std::string& refusal = "\x01") {
        const auto refused = [&] {
            for (const std::string& line : LogMessagesOf(LogText(), "Trade_CallBack"))
                if (line.find(refusal) != std::string::npos) return true;
            return false;
        };
        WaitUntil([&] { return Trade_IsLogin() || refused(); }, 10s);
        dlg.OnTimer(CTradeAccountLoginDlg::kLoginTimer);
    }
    LoginParent parent_;
};

TEST_F(LoginTest, ALoginThroughEitherAdapterClosesTheDialogAndTellsTheWindow) {
    struct Case {
        int edition;
        const char* firm;
        const char16_t* shown; // the account in 8167
    };
    const Case cases[] = {
        {0, "CtpBroker|ctp1|0", u"ctp1"},
        {1, "SpBroker|sp1|1", u"K1001"}, // the flag shows the user id, the login still uses sp1
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.firm);
        UseBroker(c.edition, c.firm);
        parent_.kinds.clear();
        auto dlg = Open();
        EXPECT_EQ(dlg->GetDlgItemText(CTradeAccountLoginDlg::kIdAccount), U(c.shown));
        EXPECT_EQ(dlg->GetWindowText(), U(u"实盘登录-") + U(c.shown));
        ASSERT_EQ(dlg->TradeServers().size(), 1u);
        EXPECT_EQ(dlg->GetItem<ui::ComboBox>(CTradeAccountLoginDlg::kIdServers)->GetLBText(0), "front-1");

        dlg->SetDlgItemText(CTradeAccountLoginDlg::kIdPassword, "trade-pw");
        dlg->ClickButton(CTradeAccountLoginDlg::kIdLogin);
        EXPECT_FALSE(dlg->IsItemEnabled(CTradeAccountLoginDlg::kIdLogin));
        TickWhenSettled(*dlg);
        EXPECT_TRUE(Trade_IsLogin());
        EXPECT_TRUE(dlg->HasEnded());
        EXPECT_EQ(dlg->GetResult(), ui::IDOK);
        EXPECT_EQ(dlg->Progress().GetPos(), CTradeAccountLoginDlg::kLoginTicks);
        ui::PumpMessages();
        EXPECT_EQ(parent_.kinds, std::vector<std::intptr_t>{kLoginOutLogin});

        // The business server hears of the account, never of its password.
        const auto reports = server_.RequestsTo("/user/RecFuturescompany.ashx");
        ASSERT_FALSE(reports.empty());
        EXPECT_THAT(reports.back().query, testing::HasSubstr(c.edition == 0 ? "ctp1" : "sp1"));
        EXPECT_THAT(reports.back().query, testing::Not(testing::HasSubstr("trade-pw")));

        // The account trades: an open order freezes 3450 x 10 x 0.1 of margin at the exchange.
        g_tradeEnv = ENV_REAL;
        TradeVar order;
        order.strCode = "rb2505";
        order.tradeDirection = DIR_OPEN_LONG;
        order.vol = 1;
        order.price = 3450;
        EXPECT_EQ(Trade_TradeVarToCommand(order), TRADE_OK);
        const std::string brokerId = c.edition == 0 ? "9999" : "";
        const std::string user = c.edition == 0 ? "ctp1" : "sp1";
        EXPECT_TRUE(WaitUntil([&] {
            const simx::SimAccount account = exchange_->AccountOf(brokerId, user);
            return account.frozenMargin + account.currMargin > 3449;
        }));
        Trade_CloseTrade();
    }
    EXPECT_THAT(LogText(), testing::Not(testing::HasSubstr("trade-pw")));
}

TEST_F(LoginTest, ARefusalShowsTheBrokersTextThenFailsAndTheDialogIsUsableAgain) {
    exchange_->FailNextLogins(1, 3, "CTP:不合法的登录");
    auto dlg = Open();
    dlg->SetDlgItemText(CTradeAccountLoginDlg::kIdPassword, "trade-pw");
    dlg->ClickButton(CTradeAccountLoginDlg::kIdLogin);
    TickWhenSettled(*dlg, "不合法的登录");
    EXPECT_FALSE(dlg->HasEnded());
    const QStringList shown = seam_.MessageTexts();
    ASSERT_EQ(shown.size(), 2);
    EXPECT_TRUE(shown[0].contains(ui::Text_FromGbk("不合法的登录"))) << shown[0].toStdString();
    EXPECT_EQ(shown[1], U(u"登录失败！"));
    EXPECT_EQ(dlg->TickCount(), 0);
    EXPECT_EQ(dlg->Progress().GetPos(), 0);
    EXPECT_TRUE(dlg->IsItemEnabled(CTradeAccountLoginDlg::kIdLogin));
    EXPECT_FALSE(Trade_IsLogin());

    // The second try goes through.
    seam_.Clear();
    dlg->ClickButton(CTradeAccountLoginDlg::kIdLogin);
    TickWhenSettled(*dlg);
    EXPECT_TRUE(dlg->HasEnded());
    EXPECT_TRUE(seam_.MessageTexts().isEmpty());
}

TEST_F(LoginTest, AFrontThatNeverAnswersFailsOnTheFifteenthTickOnly) {
    simx::UnregisterInProcess(kFront); // nothing listens there
    auto dlg = Open();
    dlg->SetDlgItemText(CTradeAccountLoginDlg::kIdPassword, "trade-pw");
    dlg->ClickButton(CTradeAccountLoginDlg::kIdLogin);
    for (int tick = 1; tick < CTradeAccountLoginDlg::kLoginTicks; ++tick) {
        dlg->OnTimer(CTradeAccountLoginDlg::kLoginTimer);
        EXPECT_EQ(dlg->Progress().GetPos(), tick);
    }
    EXPECT_TRUE(seam_.MessageTexts().isEmpty());
    dlg->OnTimer(CTradeAccountLoginDlg::kLoginTimer);
    EXPECT_EQ(seam_.MessageTexts(), QStringList{U(u"登录失败！")});
    EXPECT_EQ(dlg->TickCount(), 0);
    EXPECT_FALSE(dlg->HasEnded());
    EXPECT_TRUE(dlg->IsItemEnabled(CTradeAccountLoginDlg::kIdLogin));
}

TEST_F(LoginTest, MissingPasswordOrServerStopsBeforeAnyLogin) {
    auto dlg = Open();
    dlg->ClickButton(CTradeAccountLoginDlg::kIdLogin);
    EXPECT_EQ(seam_.MessageTexts(), QStringList{U(u"密码不能为空！")});

    // A broker the server list does not know leaves no server to choose.
    UseBroker(0, "OtherBroker|ctp1|0");
    auto other = Open();
    EXPECT_EQ(other->GetItem<ui::ComboBox>(CTradeAccountLoginDlg::kIdServers)->GetCount(), 0);
    other->SetDlgItemText(CTradeAccountLoginDlg::kIdPassword, "trade-pw");
    seam_.Clear();
    other->ClickButton(CTradeAccountLoginDlg::kIdLogin);
    EXPECT_EQ(seam_.MessageTexts(), QStringList{U(u"请选择服务器！")});
    EXPECT_EQ(exchange_->ConnectionCount(), 0);
}

TEST_F(LoginTest, ALoggedInAccountIsSwitchedOnlyAfterOk) {
    LoginCtp();
    auto dlg = Open();
    dlg->SetDlgItemText(CTradeAccountLoginDlg::kIdPassword, "trade-pw");
    seam_.AnswerMessageBox(ui::IDCANCEL);
    dlg->ClickButton(CTradeAccountLoginDlg::kIdLogin);
    EXPECT_EQ(seam_.MessageTexts(), QStringList{U(u"是否切换账号登录！")});
    EXPECT_TRUE(Trade_IsLogin()); // untouched
    EXPECT_TRUE(dlg->IsItemEnabled(CTradeAccountLoginDlg::kIdLogin));

    seam_.AnswerMessageBox(ui::IDOK);
    dlg->ClickButton(CTradeAccountLoginDlg::kIdLogin);
    EXPECT_FALSE(dlg->IsItemEnabled(CTradeAccountLoginDlg::kIdLogin)); // logged out, waiting again
    TickWhenSettled(*dlg);
    EXPECT_TRUE(dlg->HasEnded());
    EXPECT_EQ(exchange_->LoginCount(), 2);
}

TEST_F(LoginTest, LogoutEndsTheSessionAndTellsTheWindow) {
    LoginCtp();
    auto dlg = Open();
    dlg->ClickButton(CTradeAccountLoginDlg::kIdLogout);
    EXPECT_EQ(seam_.MessageTexts(), QStringList{U(u"账户成功退出!")});
    EXPECT_FALSE(Trade_IsLogin());
    EXPECT_TRUE(dlg->HasEnded());
    ui::PumpMessages();
    EXPECT_EQ(parent_.kinds, std::vector<std::intptr_t>{kLoginOutLogout});
}

} // namespace
} // namespace brokerlogin_test
