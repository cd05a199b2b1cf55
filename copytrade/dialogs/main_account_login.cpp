/*
 * Connects the broker login dialog to the copy engine's main connection. Start sends the request,
 * IsLoggedIn is then asked for the result, and Abandon stops the connection.
 */
#include "copytrade/dialogs/main_account_login.h"

#include "copytrade/copy_engine.h"

namespace {

class MainAccountRoute : public BrokerLoginRoute {
public:
    int Ticks() const override { return kMainLoginTicks; }
    bool OffersLogout() const override { return false; }
    bool ShowsBrokerAccount() const override { return true; }
    // Returning true means only that the login was started. The account is kept because IsLoggedIn
    // needs it.
    bool Start(CTradeAccountLoginDlg&, const BrokerLoginInput& input, const std::string&) override {
        userId_ = input.account;
        Qry_LoginMainAccount(input.server.ip, input.server.brokerid, input.account, input.password);
        return true;
    }
    bool IsLoggedIn() override { return Qry_IsUserLogin(userId_); }
    // No refusal is ever reported here, so a rejected login looks like one still pending.
    bool PopRefusal(std::string&) override { return false; }
    void Confirmed(CTradeAccountLoginDlg&) override {}
    void Abandon() override { Qry_StopMainAccount(); }

private:
    std::string userId_;
};

} // namespace

std::unique_ptr<BrokerLoginRoute> Copy_MainAccountRoute() {
    return std::make_unique<MainAccountRoute>();
}
