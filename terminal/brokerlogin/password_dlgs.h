#pragma once

// The password pages of the settings dialog and the change dialog they open: the system
// password of the user's account on the account web service, and the broker account's trading
// and capital passwords through the trading core.

#include <string>

#include "ui/dialog.h"

// The account web service's address: [AccountServer] of config.ini, the business server when
// that section names no host. False when neither is set.
bool Password_AccountServer(std::string& host, int& port);

// The request path of a system password change; every field is percent-encoded.
std::string Password_ChangeRequestPath(const std::string& userId, const std::string& oldPassword,
                                       const std::string& newPassword);

class CModifyPasswordDlg : public ui::Dialog {
public:
    static constexpr int kIdd = 8600;
    enum : int { kIdOld = 8601, kIdNew = 8602, kIdConfirm = 8603, kIdModify = 8604, kIdCancel = 8605 };
    enum Kind : int { kTrading = 1, kCapital = 2, kSystem = 3 };
    static constexpr int kReplyTimer = 1513;
    // Seconds a broker has to answer a change.
    static constexpr int kReplyTicks = 15;

    explicit CModifyPasswordDlg(ui::Wnd* parent = nullptr, int kind = kSystem);

    void OnModify();
    // Timer 1513's pass; tests drive it in place of the clock.
    void OnTimer(int id) override;

protected:
    bool OnInitDialog() override;
    void OnOK() override { OnModify(); }

private:
    void Tell(const QString& text, unsigned icon);
    void ChangeSystemPassword(const std::string& oldPassword, const std::string& newPassword);

    int kind_;
    int ticks_ = 0;
};

// "系统密码": the user's account and the button that changes its password.
class CZEPModifyPwDlg : public ui::Dialog {
public:
    static constexpr int kIdd = 8550;
    enum : int { kIdAccounts = 8552, kIdChange = 8551 };

    explicit CZEPModifyPwDlg(ui::Wnd* parent = nullptr);
    void OnChangePassword();

protected:
    bool OnInitDialog() override;
};

// "密码修改" under "银期管理": the broker account and the buttons of its two passwords.
class CDlgSettingCapitalPWDModify : public ui::Dialog {
public:
    static constexpr int kIdd = 8650;
    enum : int { kIdAccounts = 8653, kIdTrading = 8651, kIdCapital = 8652 };

    explicit CDlgSettingCapitalPWDModify(ui::Wnd* parent = nullptr);
    void OnChangePassword(int kind);

protected:
    bool OnInitDialog() override;
};

// "%s (国外期货)" in the Devir Izedo edition, else "%s (国内期货)".
QString Password_AccountEntry(const std::string& account);
