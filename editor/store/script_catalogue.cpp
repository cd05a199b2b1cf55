/*
 * Holds the process's user and system script catalogues and hands them to the rest of the editor.
 * Script_OpenDatabases prepares and opens the user catalogue through Script_CheckDbValidate, then
 * the system one; the getters work on these same two connections, so it has to run before them.
 * The user folder is remembered beside the connections.
 */
#include "editor/store/script_catalogue.h"

#include "foundation/identity.h"
#include "foundation/log_writer.h"
#include "foundation/message_box_hook.h"
#include "foundation/path_guard.h"
#include "foundation/text_helpers.h"
#include "foundation/user_databases.h"

namespace {

constexpr const char* kUserCatalogue = "userformula.db";

struct Catalogues {
    ScriptDB user;
    ScriptDB system;
    std::string userDir;
};

Catalogues& TheCatalogues() {
    static Catalogues catalogues;
    return catalogues;
}

} // namespace

bool Script_CheckDbValidate(const std::string& folder) {
    Catalogues& catalogues = TheCatalogues();
    std::string userDir = folder;
    if (userDir.empty()) {
        const std::string user = UserIdentity::GetUserId();
        if (!File_CheckNameComponent("Script_CheckDbValidate", user)) return false;
        userDir = "system/user/" + user + "/";
    }
    // Stored before the file is opened, so Script_GetUserDir gives the new folder even when the
    // open fails; a refused user id leaves the old one.
    catalogues.userDir = userDir;
    // Closed first: a damaged file is renamed away from under it.
    if (catalogues.user.IsOpen()) catalogues.user.Close();
    // The order matters: a damaged file is moved aside first, so that the template can then take
    // its place before the open.
    File_RenewDamagedDbTold(kTemplateFolder, userDir, kUserCatalogue);
    const std::string copy = File_CopyResourceToDir(kTemplateFolder, userDir, kUserCatalogue);
    File_Log("Script_CheckDbValidate", "用户数据库=%s", copy.c_str());
    return catalogues.user.Open(Fun_GbkToUnicode(userDir + kUserCatalogue));
}

bool Script_OpenDatabases() {
    if (!Script_CheckDbValidate("")) {
        Sys_ShowMessageBox("用户数据库打开错误!");
        return false;
    }
    ScriptDB& system = TheCatalogues().system;
    // Closing first lets the function be called again, for example after a change of user.
    if (system.IsOpen()) system.Close();
    if (!system.OpenSystemDb()) {
        Sys_ShowMessageBox("系统数据库打开错误!");
        return false;
    }
    return true;
}

void Script_CloseDatabases() {
    TheCatalogues().user.Close();
    TheCatalogues().system.Close();
}

ScriptDB& Script_GetScriptDB(int subType) {
    return subType == kUserScriptSubType ? TheCatalogues().user : TheCatalogues().system;
}

std::string Script_GetUserDir() {
    return TheCatalogues().userDir;
}

bool Script_GetUserIndicators(std::vector<ScriptFuncInfo>& list) {
    TheCatalogues().user.GetAllIndicator(list, false);
    return true;
}

bool Script_GetSystemIndicators(std::vector<ScriptFuncInfo>& list) {
    TheCatalogues().system.GetAllIndicator(list, false);
    return true;
}
