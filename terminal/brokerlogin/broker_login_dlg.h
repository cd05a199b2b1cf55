#pragma once

// "实盘登录": logs the user's broker account in to the trading core and out again. The business
// server names the broker and the account (the firm login); the user picks a trade server and
// types the trading password. The login runs in the trading core; the dialog looks once a second
// for the broker's refusal or the completed login and gives up after 15 seconds.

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
    static constexpr int kLoginTicks = 15;

    explicit CTradeAccountLoginDlg(ui::Wnd* parent = nullptr);
    ~CTradeAccountLoginDlg() override;

    void FillServerCombo(const std::string& brokerName);
    bool ReadLoginInput(BrokerLoginInput& input);
    void OnLogin();
    void OnLogout();
    void FailLogin();
    // Timer 6001's pass; tests drive it in place of the clock.
    void OnTimer(int id) override;

    int TickCount() const { return tickCount_; }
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
    // OK to stopping the running models: they are released once the login is confirmed.
    bool releaseModels_ = false;
    CLoginProgress progress_;
};
