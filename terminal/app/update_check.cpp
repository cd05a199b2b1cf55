/*
 * Decides at start-up whether the terminal goes on or gives way to the updater. UpdateCheck_Run
 * renames leftover updater copies, downloads the description that the debug settings and the
 * edition select, and compares the installed version with the server's. The update notes are
 * fetched on the way, and their outcome does not change the result. Progress goes to the main-flow
 * log, and the return value tells the caller which way it went.
 */
#include "terminal/app/update_check.h"

#include <cstdlib>
#include <filesystem>

#include "foundation/app_paths.h"
#include "foundation/debug_log.h"
#include "foundation/debug_settings.h"
#include "foundation/edition.h"
#include "foundation/file_helpers.h"
#include "foundation/folder_helpers.h"
#include "foundation/launcher.h"
#include "foundation/message_box_hook.h"
#include "foundation/program_files.h"
#include "foundation/server_table.h"
#include "foundation/str_convert.h"
#include "platform/debug_output.h"
#include "refdata/http_transfer.h"

namespace {

namespace fs = std::filesystem;

// The program files the updater replaces; one in use while it ran is left beside as ".updater".
constexpr const char* kReplaceable[] = {"Updater",    "Notehub",  "Updater_Sp",
                                        "Notehub_Sp", "Revertor", "Revertor_Sp"};

// Relative to the program folder: the existence test in UpdateCheck_Run puts File_GetAppPath() in
// front.
constexpr char kLocalDescription[] = "update/Updater.json";

void PutUpdaterCopiesInPlace(DebugLog& log) {
    const std::string folder = File_GetAppPath();
    for (const char* name : kReplaceable) {
        const std::string plain = folder + name;
        const std::string fresh = plain + ".updater";
        if (!Sys_FileExists(fresh)) continue;
        log.WriteTimedLine("存在过时的.updater:" + fresh);
        // One rename replaces the old file: a failure leaves it as it was.
        std::error_code ec;
        // The error_code overload keeps a failed rename from throwing, so the loop goes on with
        // the next name. The copy then stays and is tried again on the next check.
        fs::rename(fresh, plain, ec);
        if (!ec) log.WriteTimedLine("删除过时的.updater" + fresh);
        log.WriteTimedLine("给.updater改名：" + fresh);
    }
}

// Kinds of the update notes: 3 developer, 4 published, 5 and 6 the same of the Devir Izedo edition.
int NotesKind() {
    const bool developer = DebugSettings::Instance().openDeveloperVersion;
    if (Sys_IsSpEdition()) return developer ? 5 : 6;
    return developer ? 3 : 4;
}

// The update notes from the update host ([Defaults] UpdateNotesServer of config.ini, "host" or
// "host:port"), written unchanged into update/update_content.txt; nothing without a host.
void ClientInfo_FetchNotes(int kind) {
    const std::string server =
        File_ReadProfileString("Defaults", "UpdateNotesServer", File_GetConfigIniPath());
    if (server.empty()) return;
    const auto colon = server.find(':');
    const std::string host = server.substr(0, colon);
    // "host:8080" gives port 8080. Without a colon, substr up to npos keeps the whole text as the
    // host and the port is 80.
    const int port = colon == std::string::npos ? 80 : std::atoi(server.c_str() + colon + 1);
    std::string notes;
    if (HttpDownloadFileToMem(host, port, "/update/ClientInfo.ashx?type=" + std::to_string(kind), notes))
        File_WriteWholeAtomic(UI_UpdateDir(File_GetAppPath()) + "update_content.txt", notes);
}

} // namespace

// The test switch wins over the developer switch, and that one over the published folders. With
// both switches off the ordinary edition gets "zepclientupdate/Update21.json", as its folder stays
// empty.
std::string UpdateCheck_ServerPath() {
    const DebugSettings& settings = DebugSettings::Instance();
    std::string folder;
    if (settings.openTestUpdate)
        folder = "test_update/";
    else if (settings.openDeveloperVersion)
        folder = Sys_IsSpEdition() ? "sp_developer_version/" : "developer_version/";
    else if (Sys_IsSpEdition())
        folder = "sp_publish_version/";
    return "zepclientupdate/" + folder + "Update21.json";
}

int UpdateCheck_Run() {
    DebugLog log;
    log.Open(DebugLog_MainFlowPath());
    PutUpdaterCopiesInPlace(log);
    const std::string path = UpdateCheck_ServerPath();
    // The old description goes first because the file's existence after the transfer is the test
    // of success: a leftover one would pass for a fresh download.
    File_DeleteAppFile(kLocalDescription);
    platform::DebugOutput("zepdebug:download " + path);
    Data_GetDataToFileFromServer(path, kLocalDescription);
    if (!Sys_FileExists(File_GetAppPath() + kLocalDescription)) {
        log.WriteLine("下载updater.json失败");
        Sys_ShowMessageBox("更新失败，请手动更新!");
        return 0;
    }
    log.WriteLine("下载updater.json成功");
    ClientInfo_FetchNotes(NotesKind());
    std::string flag, installed, server, file;
    File_ReadUpdaterInfo(flag, installed, server, file);
    log.WriteLine("LocalVer:" + installed + "  SrvVer:" + server + "  SrvFile:" + file);
    if (server.empty()) {
        log.WriteLine("SrvVer为空，没有读取到服务器版本信息。");
        return -2;
    }
    // The file pubtest.txt only suppresses this log line; the check goes on the same way with or
    // without it.
    if (!Sys_FileExists(File_GetAppPath() + "pubtest.txt")) log.WriteLine("服务器允许更新");
    // Versions are compared as texts and only for equality, so a server version lower than the
    // installed one starts the updater as well.
    if (server == installed) {
        log.WriteLine("版本比较一致");
        log.WriteLine("主程序继续执行");
        return 0;
    }
    log.WriteLine("版本比较不一致");
    log.WriteLine("StartUpdaterAndExit");
    // An updater that does not start leaves the installed version running.
    return Sys_OpenProgramOrTell(Str_MakeString(Sys_GetUpdaterExeName()), "-n", "更新程序启动失败！") ? -1
                                                                                                      : 0;
}
