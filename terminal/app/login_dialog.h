#pragma once

// The login window run before the main window: the quote front servers, the remembered accounts
// and a password. While the user types, a worker prefetches the reference data with the
// pre-login account; "登录" checks the account with the business server, refuses a second login
// of the same account (on this machine through the session's marker files, elsewhere through the
// login report), records the session, passes the disclaimer and prepares the user's data on a
// second worker, showing its progress in the caption. The start-up opens the main window only
// when successFlag is 1.

#include <QString>
#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

#include "ui/dialog.h"
#include "ui/message.h"
#include "ui/wnd.h"

// The session's marker files of the logged-in user id: system/user/<id>/login_stat.mark (a
// session is open) and system/user/<id>/pid.txt (the process holding it).
std::string Login_MarkFilePath();
std::string Login_PidFilePath();
// 3 when the login mark exists, else 1 (the login report's kind).
std::int32_t Login_SessionKind();
void Login_CreateMarkFile();
void Login_WritePidFile();

// The business server's answer to a login request.
enum class LoginReply { kAccepted, kRefused, kNoAnswer };
// Fetches the login address and logs the reply in system/error/login.log: exactly "True" is
// accepted, exactly "False" refused, anything else (no reply included) no answer.
LoginReply Login_CheckReply(const std::wstring& url);

class CZEPLoaderDlg : public ui::Dialog {
public:
    static constexpr int kTemplateId = 1314;
    enum : int {
        kIdForgotPassword = 1007,
        kIdAccount = 1059,
        kIdPicture = 1066,
        kIdLogin = 1320,
        kIdServers = 1321,
        kIdRegister = 1324,
        kIdPassword = 1325,
        kIdSaveAccount = 1326,
        kIdSiteLink = 1329,
        kIdProgress = 1331,
        kIdClose = 1332,
    };
    static constexpr int kAutoLoginTimer = 1;

    CZEPLoaderDlg();
    ~CZEPLoaderDlg() override; // waits for both workers

    // 1 once the user's data is prepared (the loading worker sets it before it closes the window).
    std::atomic<int> successFlag{0};

    // Caption: "雀弓操盘手" + version + "  ----  " + text.
    void SetProgressTitle(const QString& text);
    // The prefetch of the reference data has finished.
    bool PrefetchDone() const { return preLoadDone_; }

protected:
    bool OnInitDialog() override;
    void OnOK() override {}    // "登录" is the login; no other button ends the dialog with OK
    void OnCancel() override;  // the caption's close box
    void OnDestroy() override; // waits for the prefetch
    void OnTimer(int id) override;
    bool PreTranslateKey(const ui::KeyEvent& e) override;

private:
    bool InitWindow();
    void OnBnClickedLogin();
    // Each true when the login is refused (the reason was shown).
    bool CheckAccountPrefix(const std::string& account);
    bool CheckLocalSession();
    bool CheckServerSession();
    // True when the business server accepts the account and password.
    bool RequestLogin(const std::string& account, const std::string& password, const std::string& appKey);
    void RunDisclaimer();
    void StartLoader();
    void Refuse(const QString& text, const QString& caption);
    void DumpLayout();

    void PreLoaderThread();
    void LoaderThread(ui::Hwnd window);

    QString version_;
    std::atomic<bool> preLoadDone_{false};
    std::atomic<bool> windowGone_{false};
    std::thread preLoader_;
    std::thread loader_;
};
