/*
 * Runs the program from start to end in one call. InitInstance creates the log files, loads the
 * settings and then passes the update check, the login and the main window in that order. A return
 * before the window means that the updater was started or the login did not succeed. The debug
 * settings can switch off the update check and the login.
 */
#include "terminal/app/zephdesk_app.h"

#include <string>
#include <vector>

#include "foundation/crash_handler.h"
#include "foundation/debug_log.h"
#include "foundation/debug_settings.h"
#include "foundation/file_helpers.h"
#include "foundation/identity.h"
#include "foundation/launcher.h"
#include "foundation/log_writer.h"
#include "foundation/static_startup.h"
#include "foundation/str_convert.h"
#include "refdata/instrument_info.h"
#include "terminal/app/login_dialog.h"
#include "terminal/app/main_window.h"
#include "terminal/app/os_version.h"
#include "terminal/app/update_check.h"

namespace {

constexpr char kTag[] = "CZephdeskApp::InitInstance";

// Exactly one argument besides the program, and it is "-dontupdate".
bool SkipsUpdate(std::string& argument) {
    std::vector<std::wstring> args;
    if (!Sys_GetCommandLineArgs(args) || args.size() != 2 || args[1] != L"-dontupdate") return false;
    argument = Str_MakeString(args[1]);
    return true;
}

// While the main window runs, the order road's log lines (a dozen per order) are appended by the
// log's own thread; they are all in the file when it ends.
struct QueuedLog {
    QueuedLog() { File_SetLogQueued(true); }
    ~QueuedLog() { File_SetLogQueued(false); }
    // A copy's destructor would switch the queueing off while the first object is still in use.
    QueuedLog(const QueuedLog&) = delete;
    QueuedLog& operator=(const QueuedLog&) = delete;
};

} // namespace

bool CZephdeskApp::InitInstance() {
    // The log files are set up before the first File_Log call below.
    File_CreateLogFile("system/formula/log/UserLogin");
    File_CreateLogFile("system/error/formula.txt");
    File_SetLogFileName("system/error/formula.txt");
    File_CreateLogFile("system/error/eval.txt");
    File_CreateLogFile("system/error/tradeinfo.txt");
    File_CreateLogFile("system/error/crash.txt");
    UI_FileSettingInit();
    UI_NeedToUpdateFile(Data_GetUpdateTimeList);
    std::string os;
    Sys_GetOsVersionText(os);
    File_Log(kTag, ">>>>>>>>>>>>>>>>>>>>重新启动 操作系统版本=%s>>>>>>>>>>>>>>>>>>>>", os.c_str());
    File_Log(kTag, "安装目录=%s", File_GetAppPath().c_str());

    std::string argument;
    if (SkipsUpdate(argument)) {
        File_Log(kTag, "参数值=%s", argument.c_str());
        DebugLog mainFlow;
        mainFlow.Open(DebugLog_MainFlowPath());
        mainFlow.WriteLine("startparam:-dontupdate");
        mainFlow.WriteLine("ignore update,Main continue");
    } else if (DebugSettings::Instance().openUpdater && UpdateCheck_Run() == -1) {
        // Only -1, a started updater, ends the program here. With -2 (no server version) or 0 the
        // start goes on, and with openUpdater off the check is not run at all.
        return false;
    }

    if (DebugSettings::Instance().openLoader) {
        CZEPLoaderDlg login;
        login.DoModal();
        // The dialog's own flag decides, not the result of DoModal. With openLoader off this whole
        // block is skipped and the main window opens without a login.
        if (login.successFlag != 1) return false;
    }
    Crash_SetAccount(UserIdentity::GetUserId());
    File_Log(kTag, "登录框切换到主界面");

    // Locals are destroyed in reverse order, so declaring this before the window keeps the queue
    // on until the window's destructor has run.
    const QueuedLog queued; // ends after the window
    CZephdeskDlg main;
    main.DoModal();
    return false;
}

int CZephdeskApp::ExitInstance() {
    return 0;
}
