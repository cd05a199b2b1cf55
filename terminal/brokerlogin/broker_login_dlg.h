#pragma once

// "实盘登录": logs the user's broker account in. The business server names the broker and the
// account (the firm login); the user picks a trade server and types the trading password. A
// route runs the login: the terminal's trading core (the default, with the logout) or another
// program's own connection; the dialog looks once a second for the broker's refusal or the
// completed login and gives up after the route's number of seconds.

#include <memory>
#include <string>
#include <vector>

#include "refdata/reference_records.h"
#include "terminal/brokerlogin/broker_login_messages.h"
#include "ui/dialog.h"
#include "ui/message.h"

// Asks the broker, through the paced query queue, for the bank account on record and then its
// bank: the transfers and the capital password need both. Run after every confirmed login.
void BrokerLogin_AskBankAccount();

// A flat bar filled to pos / range.
class CLoginProgress : public ui::Wnd {
public:
    CLoginProgress();
    void SetRange(int lower, int upper);
    void SetPos(int pos);
    int GetPos() const { return pos_; }

protected:
    void OnPaint(QPainter& dc) override;

private:
    int lower_ = 0;
    int upper_ = 100;
    int pos_ = 0;
};

struct TradeServerEntry {
    std::string ServerName;
    std::string ip;
    std::string brokerid;
};

struct BrokerLoginInput {
    std::string account;
    std::string password;
    TradeServerEntry server;
};

class CTradeAccountLoginDlg;

// Where the dialog's login goes.
class BrokerLoginRoute {
public:
    virtual ~BrokerLoginRoute() = default;
    // The seconds the dialog waits for the login.
    virtual int Ticks() const = 0;
    // Whether the dialog offers "退出当前账号".
    virtual bool OffersLogout() const = 0;
    // Whether the account shown is the broker user id whenever the firm login gave one (else
    // only when its flag is 0; the platform user id otherwise).
    virtual bool ShowsBrokerAccount() const = 0;
    // Hands the login on; false when it was not started (the user declined a question).
    virtual bool Start(CTradeAccountLoginDlg& dlg, const BrokerLoginInput& input, const std::string& brokerName) = 0;
    virtual bool IsLoggedIn() = 0;
    // The broker's refusal, when one came.
    virtual bool PopRefusal(std::string& text) = 0;
    virtual void Confirmed(CTradeAccountLoginDlg& dlg) = 0;
    // The login failed or timed out: what was started is stopped.
    virtual void Abandon() = 0;
};

// The terminal's route: the trading core's real account.
std::unique_ptr<BrokerLoginRoute> BrokerLogin_TradingCoreRoute();

class CTradeAccountLoginDlg : public ui::Dialog {
public:
    static constexpr int kIdd = 8150;
    enum : int {
        kIdAccount = 8167,
        kIdPassword = 8164,
        kIdServers = 8153,
        kIdLogin = 8151,
        kIdLogout = 8166,
        kIdProgress = 8165,
    };
    static constexpr int kLoginTimer = 6001;
    static constexpr int kLoginTicks = 15; // the trading core's route

    // Without a route: the trading core's.
    explicit CTradeAccountLoginDlg(ui::Wnd* parent = nullptr, std::unique_ptr<BrokerLoginRoute> route = nullptr);
    ~CTradeAccountLoginDlg() override;

    void FillServerCombo(const std::string& brokerName);
    bool ReadLoginInput(BrokerLoginInput& input);
    void OnLogin();
    void OnLogout();
    void FailLogin();
    // Timer 6001's pass; tests drive it in place of the clock.
    void OnTimer(int id) override;

    int TickCount() const { return tickCount_; }
    int LoginTicks() const { return route_->Ticks(); }
    const std::vector<TradeServerEntry>& TradeServers() const { return tradeServers_; }
    CLoginProgress& Progress() { return progress_; }

protected:
    bool OnInitDialog() override;
    void OnOK() override { OnLogin(); }

private:
    void Tell(const QString& text, unsigned icon = ui::MB_ICONWARNING);
    void SetBusy(bool busy);

    std::vector<std::string> brokerNames_;
    ServerTree serverMap_;
    std::vector<TradeServerEntry> tradeServers_;
    std::string brokerName_;
    std::string brokerAccount_;
    int tickCount_ = 0;
    std::unique_ptr<BrokerLoginRoute> route_;
    CLoginProgress progress_;
};
