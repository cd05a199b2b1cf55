/*
 * Runs the login dialog, from typed account to prepared terminal. Opening it fills the lists and
 * starts PreLoaderThread, which fetches reference data under a default account while the user
 * types. OnBnClickedLogin goes through the local checks, the server's verdict and the session
 * report, writes the mark and pid files and asks for the disclaimer. Acceptance starts
 * LoaderThread, which waits for the prefetch, reports by posted messages and ends the dialog with
 * the last one. Success is read from successFlag, because the dialog's result is IDCANCEL either
 * way.
 */
#include "terminal/app/login_dialog.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "foundation/account_history.h"
#include "foundation/app_paths.h"
#include "foundation/config_backup.h"
#include "foundation/crash_upload.h"
#include "foundation/debug_log.h"
#include "foundation/debug_settings.h"
#include "foundation/default_settings.h"
#include "foundation/edition.h"
#include "foundation/file_helpers.h"
#include "foundation/folder_helpers.h"
#include "foundation/identity.h"
#include "foundation/json_files.h"
#include "foundation/log_writer.h"
#include "foundation/process_helpers.h"
#include "foundation/server_table.h"
#include "foundation/text_helpers.h"
#include "foundation/time_sync.h"
#include "platform/debug_output.h"
#include "refdata/http_transfer.h"
#include "refdata/instrument_info.h"
#include "terminal/app/disclaimer.h"
#include "terminal/app/login_report.h"
#include "terminal/app/terminal_logic.h"
#include "ui/controls.h"
#include "ui/seam.h"
#include "ui/text.h"

using namespace Qt::StringLiterals;

namespace {

namespace fs = std::filesystem;

// The loading worker's caption texts and its end, posted to the dialog.
inline constexpr ui::Message<ui::WM_USER + 301, QString> kLoaderProgress;
inline constexpr ui::Message<ui::WM_USER + 302> kLoaderDone;

constexpr char kTitle[] = "雀弓操盘手";
// The build's time, logged with each login.
constexpr char kBuildTime[] = __DATE__ " " __TIME__;

// The labels share IDC_STATIC because nothing here looks them up; controls that the code reads or
// changes have ids of their own.
const ui::ControlSpec kControls[] = {
    {CZEPLoaderDlg::kIdPicture, ui::ControlKind::Picture, u"", {}, QRect(0, 0, 818, 402)},
    {ui::IDC_STATIC, ui::ControlKind::Static, u"服务器", {}, QRect(250, 410, 60, 20)},
    {CZEPLoaderDlg::kIdServers, ui::ControlKind::Combo, u"", {}, QRect(315, 408, 200, 24)},
    {ui::IDC_STATIC, ui::ControlKind::Static, u"行情登录", {}, QRect(525, 410, 70, 20)},
    {ui::IDC_STATIC, ui::ControlKind::Static, u"ZEP账号", {}, QRect(250, 438, 60, 20)},
    {CZEPLoaderDlg::kIdAccount, ui::ControlKind::Combo, u"", {}, QRect(315, 436, 200, 24), ui::CBS_DROPDOWN},
    {CZEPLoaderDlg::kIdSaveAccount, ui::ControlKind::Check, u"保存账号", {}, QRect(525, 438, 90, 20)},
    {ui::IDC_STATIC, ui::ControlKind::Static, u"ZEP密码", {}, QRect(250, 466, 60, 20)},
    {CZEPLoaderDlg::kIdPassword, ui::ControlKind::Edit, u"", {}, QRect(315, 464, 200, 24), ui::ES_PASSWORD},
    {CZEPLoaderDlg::kIdLogin,
     ui::ControlKind::Button,
     u"登录",
     {},
     QRect(525, 463, 90, 26),
     ui::BS_DEFPUSHBUTTON},
    {CZEPLoaderDlg::kIdRegister, ui::ControlKind::Button, u"新用户注册", {}, QRect(625, 436, 90, 24)},
    {CZEPLoaderDlg::kIdForgotPassword, ui::ControlKind::Button, u"忘记密码", {}, QRect(625, 463, 90, 26)},
    {ui::IDC_STATIC, ui::ControlKind::Static, u"官网", {}, QRect(20, 410, 40, 20)},
    {CZEPLoaderDlg::kIdSiteLink, ui::ControlKind::Button, u"雀弓官网", {}, QRect(60, 407, 100, 24)},
    {CZEPLoaderDlg::kIdProgress, ui::ControlKind::Static, u"", {}, QRect(0, 0, 0, 0), 0, false},
    {CZEPLoaderDlg::kIdClose, ui::ControlKind::Button, u" ", {}, QRect(790, 0, 28, 20), 0, false},
};

const ui::DialogTemplate kTemplate{CZEPLoaderDlg::kTemplateId, u"", QSize(818, 505), kControls};

QString Gbk(const char* text) {
    return ui::Text_FromGbk(text);
}

// The trailing slash is part of the result, so callers append a file name directly.
std::string UserSystemDir(const std::string& user) {
    return File_GetAppPath() + "system/user/" + user + "/";
}

} // namespace

// Follows the current identity, so SetUserId must already have been called with the account that
// is logging in; until then the path is that of the prefetch's default account.
std::string Login_MarkFilePath() {
    return UserSystemDir(UserIdentity::GetUserId()) + "login_stat.mark";
}

std::string Login_PidFilePath() {
    return UserSystemDir(UserIdentity::GetUserId()) + "pid.txt";
}

// Has to be asked before Login_CreateMarkFile, which would make any login look stale. An error
// while checking counts as no mark.
std::int32_t Login_SessionKind() {
    std::error_code ec;
    return fs::exists(Login_MarkFilePath(), ec) ? kReportStaleLogin : kReportLogin;
}

// The file is empty because its presence alone is the information. The folder is created first, so
// that a user's first login has somewhere to put it.
void Login_CreateMarkFile() {
    Sys_CreateDirectories(Fun_GbkToUnicode(UserSystemDir(UserIdentity::GetUserId())));
    File_WriteWholeAtomic(Login_MarkFilePath(), "");
}

// CheckLocalSession reads this number back at the next login of the same account. The folder is
// not created here; in the login's order Login_CreateMarkFile has already done that.
void Login_WritePidFile() {
    File_WriteWholeAtomic(Login_PidFilePath(), std::to_string(static_cast<unsigned long>(getpid())));
}

// The body decides, not the transfer's own result. The comparison is exact, so an empty body, an
// error page or "true" in lower case all count as no answer.
LoginReply Login_CheckReply(const std::wstring& url) {
    std::string reply;
    HttpDownloadFileToMemW(url, reply);
    DebugLog log;
    log.Open(File_GetAppPath() + "system/error/login.log");
    log.WriteTimedLine("return:" + reply);
    if (reply == "True") return LoginReply::kAccepted;
    if (reply == "False") return LoginReply::kRefused;
    return LoginReply::kNoAnswer;
}

CZEPLoaderDlg::CZEPLoaderDlg() : ui::Dialog(kTemplate) {
    std::string version;
    JsonValueFile(UI_UpdateJsonPath(File_GetAppPath())).GetString(version, "ver");
    version_ = ui::Text_FromGbk(version);
    MapCommand(kIdLogin, ui::BN_CLICKED, [this] { OnBnClickedLogin(); });
    // The flag is cleared because IDCANCEL alone would not tell this close from a finished login.
    MapCommand(kIdClose, ui::BN_CLICKED, [this] {
        successFlag = 0;
        EndDialog(ui::IDCANCEL);
    });
    // Unticking the box clears the whole history at once, not just the account shown, and does not
    // wait for a login.
    MapCommand(kIdSaveAccount, ui::BN_CLICKED, [this] {
        if (IsDlgButtonChecked(kIdSaveAccount) != ui::BST_CHECKED) AccountHistory().Clear();
    });
    MapCommand(kIdRegister, ui::BN_CLICKED, [this] { CDlgRegister(this).DoModal(); });
    MapCommand(kIdSiteLink, ui::BN_CLICKED, [] {
        const std::string site = File_ReadProfileString("Defaults", "MakerSite", File_GetConfigIniPath());
        if (!site.empty()) ui::OpenUrl(ui::Text_FromGbk(site));
    });
    MapMessage(kLoaderProgress, [this](std::intptr_t, const QString& text) { SetProgressTitle(text); });
    // IDCANCEL is the result after a successful login too; LoaderThread has set successFlag to 1
    // before posting this.
    MapMessage(kLoaderDone, [this](std::intptr_t) { EndDialog(ui::IDCANCEL); });
}

// Covers a dialog destroyed without OnDestroy having joined the threads: a std::thread that is
// still joinable when destroyed terminates the program. The flag comes first, so a loader waiting
// for the prefetch leaves its loop.
CZEPLoaderDlg::~CZEPLoaderDlg() {
    windowGone_ = true;
    if (preLoader_.joinable()) preLoader_.join();
    if (loader_.joinable()) loader_.join();
}

// While loading, the caption reads title, version, "  ----  " and the step, for example "Loading
// Info".
void CZEPLoaderDlg::SetProgressTitle(const QString& text) {
    SetWindowText(Gbk(kTitle) + version_ + u"  ----  "_s + text);
}

bool CZEPLoaderDlg::OnInitDialog() {
    windowGone_ = false;
    EnableKeyPreview(true);
    // Reads the server list from CFuturesInstrumentInfo before PreLoaderThread starts calling into
    // the same class.
    InitWindow();
    successFlag = 0;
    preLoader_ = std::thread(&CZEPLoaderDlg::PreLoaderThread, this);
    // Crash reports of earlier runs go to the business server once, at the login's start.
    CrashUpload crashes;
    // Cleanup follows whatever the upload's outcome. FormulaLog is created last, so it exists no
    // matter what the cleanup removed.
    if (crashes.PackDumps()) {
        crashes.Upload();
        crashes.Cleanup();
        Sys_CreateDirectories(Fun_GbkToUnicode(File_GetAppPath() + "system/error/FormulaLog"));
    }
    const DebugSettings& settings = DebugSettings::Instance();
    if (settings.openAutoLogin) {
        SetDlgItemText(kIdAccount, ui::Text_FromGbk(settings.autoLoginId));
        SetDlgItemText(kIdPassword, ui::Text_FromGbk(settings.AutoLoginPwd()));
        // Fires once, as OnTimer kills it, and then logs in just as a click would. The configured
        // account and password have by now replaced what InitWindow put into the fields.
        SetTimer(kAutoLoginTimer, 1000);
    }
    // By the Windows dialog convention, false says that the focus is already placed, which
    // InitWindow did with GotoDlgCtrl.
    return false;
}

bool CZEPLoaderDlg::InitWindow() {
    // A picture that does not load is only logged; the login works without it.
    if (auto* picture = GetItem<ui::Picture>(kIdPicture); !picture || !picture->SetBitmap(239)) {
        DebugLog log;
        log.Open(File_GetAppPath() + "system/error/bmp_err.log");
        log.WriteLine("res IDB_BMP_LOADER_BK Load Failed.");
    }
    CenterWindow();
    SetBkColor(ui::Rgb(237, 233, 217));
    SetWindowText(Gbk(kTitle) + version_);
    File_Log("CZEPLoaderDlg::InitWindow", "=========获取前置机服务器列表===========");
    auto* servers = GetItem<ui::ComboBox>(kIdServers);
    std::vector<std::string> names;
    std::vector<std::string> addresses;
    CFuturesInstrumentInfo::GetHqIpList(names, addresses);
    // The placeholder is an ordinary item at index 0, so a login without a server list still has a
    // selection to pass on.
    if (names.empty()) {
        servers->AddString(u"无法获取列表"_s);
        servers->SetCurSel(0);
    } else {
        for (const std::string& name : names)
            servers->AddString(ui::Text_FromGbk(name));
        std::string chosen;
        JsonDocFile sysset;
        sysset.Open(File_GetAppPath() + "config/sysset.json");
        sysset.GetValue("SelectedServer", chosen);
        if (chosen.empty())
            servers->SetCurSel(0);
        else
            servers->SelectString(-1, ui::Text_FromGbk(chosen));
    }
    auto* accounts = GetItem<ui::ComboBox>(kIdAccount);
    AccountHistory history;
    std::vector<std::string> remembered;
    std::string remembers;
    history.GetHistory(remembers);
    // The history is one string with "|" between accounts. Empty pieces are skipped, so "A1||M2"
    // adds two lines.
    Fun_SplitString(remembers, "|", remembered);
    for (const std::string& account : remembered)
        if (!account.empty()) accounts->AddString(ui::Text_FromGbk(account));
    std::string recent;
    history.GetRecent(recent);
    if (!recent.empty()) accounts->SelectString(-1, ui::Text_FromGbk(recent));
    SetDlgItemText(kIdPassword, {});
    // The cursor goes to the first field still to be filled: the account if none was remembered,
    // otherwise the password, which has just been emptied.
    GotoDlgCtrl(GetDlgItemText(kIdAccount).isEmpty() ? kIdAccount : kIdPassword);
    CheckDlgButton(kIdSaveAccount, ui::BST_CHECKED);
    return true;
}

// Runs under the default account because the user has not logged in yet; OnBnClickedLogin sets the
// real identity later.
void CZEPLoaderDlg::PreLoaderThread() {
    File_Log("PreLoaderThread", "预先读取数据操作,这里会先使用默认账号");
    preLoadDone_ = false;
    UserIdentity::SetUserId(DefaultPreLoginAccount(), "", "", 0, "");
    CFuturesInstrumentInfo::Goods_Data_Init();
    CFuturesInstrumentInfo::ZepMqttAndHisServerInit();
    // Set before the clock is synchronised, so LoaderThread does not wait for a time server.
    // Joining this thread does wait for it.
    preLoadDone_ = true;
    // The clock is set on this worker, which the window waits for, rather than on a detached
    // thread that could outlive the program's state.
    NTP_InitSystemTime();
}

// Undoes the disabling at the start of OnBnClickedLogin, so a check that turns a login down has to
// end here or the button stays grey. The button comes back after the message box has been
// dismissed.
void CZEPLoaderDlg::Refuse(const QString& text, const QString& caption) {
    ui::MessageBox(text, caption, ui::MB_OK, this);
    EnableItem(kIdLogin, true);
}

// The checks run from cheap to costly, and each has already told the user when it stops the login.
// Nothing is written to the user's folder until the last one has passed, so a refused attempt
// leaves an earlier session's mark and pid files alone.
void CZEPLoaderDlg::OnBnClickedLogin() {
    EnableItem(kIdLogin, false);
    const std::string account = ui::Text_ToGbk(GetDlgItemText(kIdAccount));
    const std::string password = ui::Text_ToGbk(GetDlgItemText(kIdPassword));
    const bool saveAccount = IsDlgButtonChecked(kIdSaveAccount) == ui::BST_CHECKED;
    File_Log("CZEPLoaderDlg::OnBnClickedLogin", "编译程序的时间为=%s", kBuildTime);
    const int server = GetItem<ui::ComboBox>(kIdServers)->GetCurSel();
    // Must come before the session checks and the mark and pid files, whose paths are built from
    // the current identity.
    UserIdentity::SetUserId(account, password, ui::Text_ToGbk(version_), server, kBuildTime);
    File_WriteLog("system/formula/log/UserLogin", account);
    if (CheckAccountPrefix(account)) return;
    if (password.empty()) return Refuse(u"请输入密码"_s, QString::fromUtf16(ui::kMessageCaption));
    if (CheckLocalSession()) return;
    if (!RequestLogin(account, password, Sys_IsSpEdition() ? "2" : "1")) return;
    // Must stay ahead of Login_CreateMarkFile, since the report looks for a mark left by an
    // earlier session.
    if (CheckServerSession()) return;

    Login_CreateMarkFile();
    Sys_CreateDirectories(Fun_GbkToUnicode(UI_UserDirPath(File_GetAppPath()) + account));
    const std::string userDir = UserSystemDir(account);
    Sys_CreateDirectories(Fun_GbkToUnicode(userDir));
    std::error_code ec;
    // Removes a formula database of zero bytes. If the size cannot be read, file_size returns the
    // largest value instead of 0, so the file is kept.
    if (fs::exists(userDir + "userformula.db", ec) && fs::file_size(userDir + "userformula.db", ec) == 0)
        fs::remove(userDir + "userformula.db", ec);
    // Reached only after the server's acceptance, so mistyped accounts do not enter the history.
    if (saveAccount) AccountHistory().Add(account);
    Login_WritePidFile();
    platform::DebugOutput("zepdebug: Disclaimer() start");
    RunDisclaimer();
    platform::DebugOutput("zepdebug: Disclaimer() end");
    // RunDisclaimer returns as soon as the loader thread is started, so this download runs
    // alongside it.
    ConfigCloud().DownLoadCfg();
}

// True means refused, with the message already shown. The test is case-sensitive: outside the SP
// edition "A100" passes, while "a100" and "K100" are refused. An empty account passes and is left
// to the later steps.
bool CZEPLoaderDlg::CheckAccountPrefix(const std::string& account) {
    if (account.empty()) return false;
    const char first = account.front();
    if (Sys_IsSpEdition()) {
        if (first == 'K' || first == 'F') return false;
        Refuse(Gbk("外盘只允许K开头和F开头的账号登录！"), QString::fromUtf16(ui::kMessageCaption));
    } else {
        if (first == 'A' || first == 'M') return false;
        Refuse(Gbk("内盘只允许A开头和M开头的账号登录！"), QString::fromUtf16(ui::kMessageCaption));
    }
    return true;
}

// True means refused. The pid file may be left over from a run that has ended, so its number
// counts only while a process with the terminal's executable name has it: "4321" with no such
// process lets the login go on.
bool CZEPLoaderDlg::CheckLocalSession() {
    std::ifstream file(Login_PidFilePath());
    std::string word;
    if (!file || !(file >> word) || word.empty()) return false;
    const int pid = std::atoi(word.c_str());
    for (int running : Sys_FindProcessesByName(Sys_GetZephdeskExeName()))
        if (running == pid && pid != 0) {
            Refuse(Gbk("此帐号已在本地登录!"), QString::fromUtf16(ui::kMessageCaption));
            return true;
        }
    return false;
}

// True only for an accepted login; a refusal and a missing answer get different messages, so the
// user knows whether to check the password or the network.
bool CZEPLoaderDlg::RequestLogin(const std::string& account, const std::string& password,
                                 const std::string& appKey) {
    std::string host;
    int port = 0;
    File_GetSeverValue(host, port, kBusinessServer);
    // Every value encoded on its own, so no character of an account or password adds a field.
    const std::string url = "http://" + host + ":" + std::to_string(port) +
                            "/LoginSer.aspx?appKey=" + appKey + "&name=" + Fun_UrlEscapeUtf8(account) +
                            "&sign=" + Fun_UrlEscapeUtf8(password);
    switch (Login_CheckReply(Fun_GbkToUnicode(url))) {
    case LoginReply::kAccepted:
        return true;
    case LoginReply::kRefused:
        Refuse(Gbk("请检查用户名密码!"), Gbk("提示"));
        return false;
    case LoginReply::kNoAnswer:
        break;
    }
    Refuse(Gbk("网络问题，无法进行登录验证。"), QString::fromUtf16(ui::kMessageCaption));
    return false;
}

// True means refused. A report result of 0 stands for an account already logged in; any other
// value lets the login continue.
bool CZEPLoaderDlg::CheckServerSession() {
    if (Login_ReportSession(Login_SessionKind(), DebugSettings::Instance().openServerLogin) != 0)
        return false;
    Refuse(Gbk("此帐号已登录!"), QString::fromUtf16(ui::kMessageCaption));
    return true;
}

void CZEPLoaderDlg::RunDisclaimer() {
    CDisclaimer disclaimer;
    const int status = disclaimer.GetStatus();
    if (status == 1) return StartLoader();
    // The first test short-circuits, so the dialog opens for status 0 alone. The acceptance is
    // stored before the loader starts, and the next login then skips the question.
    if (status != 0 || disclaimer.ShowDialog(this) != ui::IDOK) return;
    disclaimer.SetStatus(1);
    StartLoader();
}

void CZEPLoaderDlg::StartLoader() {
    // Assigning to a std::thread that is still joinable would terminate the program, so a second
    // call keeps the first loader. The handle is taken here, on the window's side, and passed by
    // value.
    if (!loader_.joinable()) loader_ = std::thread(&CZEPLoaderDlg::LoaderThread, this, GetSafeHwnd());
}

// Talks to the window only through posted messages.
void CZEPLoaderDlg::LoaderThread(ui::Hwnd window) {
    // Polls every 10 ms until the prefetch is done or the window has gone; in the second case
    // nothing more is prepared.
    while (!preLoadDone_ && !windowGone_)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (windowGone_) return;
    // The callback captures nothing, so the handle travels through the context pointer. It points
    // to this thread's own parameter and must not be used after this function returns.
    LoginPreInit(
        [](const std::wstring& text, void* hwnd) {
            ui::PostMessage(*static_cast<const ui::Hwnd*>(hwnd), kLoaderProgress, 0, ui::Text_FromWide(text));
        },
        const_cast<ui::Hwnd*>(&window));
    ui::PostMessage(window, kLoaderProgress, 0, u"Loading Info"_s);
    // Set before kLoaderDone is posted, so the flag already holds 1 when that message ends the
    // dialog.
    successFlag = 1;
    ui::PostMessage(window, kLoaderDone);
    File_Log("LoaderThread", "LoaderThread exit");
}

void CZEPLoaderDlg::OnTimer(int id) {
    if (id != kAutoLoginTimer) return Dialog::OnTimer(id);
    // Killed before the login, which can stay in a message box for longer than a second; a running
    // timer could start another attempt meanwhile.
    KillTimer(kAutoLoginTimer);
    OnBnClickedLogin();
}

void CZEPLoaderDlg::OnCancel() {
    EndDialog(ui::IDCANCEL);
}

void CZEPLoaderDlg::OnDestroy() {
    // The reference data is never released while the prefetch still writes it.
    if (preLoader_.joinable()) preLoader_.join();
    // Releases a loader still in its wait loop. One that is past the loop is not interrupted, so
    // the join lasts until LoginPreInit has returned.
    windowGone_ = true;
    if (loader_.joinable()) loader_.join();
    File_Log("CZEPLoaderDlg::OnDestroy", "登录框关闭 OnDestroy exit");
    DebugLog log;
    log.Open(DebugLog_MainFlowPath());
    log.WriteLine("Loader UI Destory");
}

bool CZEPLoaderDlg::PreTranslateKey(const ui::KeyEvent& e) {
    // Escape does not close the login; Enter logs in while "登录" is enabled.
    if (e.qtKey == Qt::Key_Escape) return true;
    if (e.qtKey == Qt::Key_Return || e.qtKey == Qt::Key_Enter) {
        // Enter is consumed even while the button is disabled, so it cannot start a second login
        // during a running one.
        if (IsItemEnabled(kIdLogin)) OnBnClickedLogin();
        return true;
    }
    if (e.control && e.virtualKey == 'X') {
        DumpLayout();
        return true;
    }
    return false;
}

// The developer's layout dump: the picture out of the way, "登录" shown, the rectangles logged.
void CZEPLoaderDlg::DumpLayout() {
    if (ui::Wnd* picture = GetDlgItem(kIdPicture)) {
        // Done before the logging, so "backimage:" reports the shrunken picture. Nothing is put
        // back afterwards: the dialog keeps this look until it closes.
        picture->MoveWindow(0, 0, 10, 10);
        ShowItem(kIdPicture, false);
    }
    ShowItem(kIdLogin, true);
    DebugLog log;
    log.Open(File_GetAppPath() + "system/error/loader_size.log");
    const auto line = [&](const char* name, const QRect& r) {
        char text[128];
        // QRect's right and bottom are the last pixels inside, while CRect's lie one beyond, hence
        // the + 1. A rectangle at 10,20 that is 100 wide and 30 high has right 109 and bottom 49
        // and is logged as CRect(10,20,110,50).
        std::snprintf(text, sizeof text, "%sCRect(%d,%d,%d,%d)", name, r.left(), r.top(), r.right() + 1,
                      r.bottom() + 1);
        log.WriteTimedLine(text);
    };
    line("loader:", GetWindowRect());
    for (const auto& [name, id] : {std::pair{"backimage:", int(kIdPicture)},
                                   {"server:", int(kIdServers)},
                                   {"account:", int(kIdAccount)},
                                   {"pwd:", int(kIdPassword)},
                                   {"saveaccount:", int(kIdSaveAccount)}})
        if (ui::Wnd* control = GetDlgItem(id)) line(name, control->GetWindowRect());
}
