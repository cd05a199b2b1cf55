/*
 * Maps file numbers to paths inside the installation, reads files through them, and adds cached
 * settings values and the updater's version texts. The numbered functions go through
 * ProgramFileName, which yields nullptr until File_AttachProgramFiles has run and again after
 * File_ClearFormulaList. A settings lookup takes the same way on a cache miss, while values
 * already cached are still answered with the table detached. The updater functions do not depend
 * on the attached state.
 */
#include "foundation/program_files.h"

#include <atomic>
#include <map>
#include <mutex>

#include "foundation/app_paths.h"
#include "foundation/file_helpers.h"
#include "foundation/json_files.h"
#include "foundation/json_text.h"
#include "foundation/log_writer.h"

namespace {

// Indexed by SysFileNo, so the order here must match the enum; a new file needs the same position
// in both.
constexpr const char* kProgramFiles[] = {
    "update/Instrument.json",       "update/holiday.json",      "config/sysset.json",
    "update/FileUpdateTime.json",   "config/test.json",         "update/RiskAssessment.json",
    "config/SaveTopCode.json",      "update/ServerData.json",   "system/error/",
    "config/SettingQuotation.json", "update/OneYearGoods.json",
};
constexpr int kProgramFileCount = static_cast<int>(std::size(kProgramFiles));

std::atomic<bool> g_programFilesAttached{false};

// config/sysset.json values, filled key by key from whichever thread asks first.
std::mutex g_sysSetMutex;
std::map<std::string, std::string> g_sysSetCache;

// The file's relative name, or nullptr when the table is detached or the number unknown.
const char* ProgramFileName(int fileNo) {
    if (!g_programFilesAttached || fileNo < 0 || fileNo >= kProgramFileCount) return nullptr;
    return kProgramFiles[fileNo];
}

} // namespace

void File_AttachProgramFiles() {
    g_programFilesAttached = true;
}

bool File_UpdateFileExist(int fileNo) {
    const char* name = ProgramFileName(fileNo);
    return name != nullptr && File_IsAppFileExist(name);
}

bool File_ReadUpdateFile(std::string& out, int fileNo) {
    const char* name = ProgramFileName(fileNo);
    return name != nullptr && File_ReadAppFile(name, out);
}

std::string File_GetUpdateFileName(int fileNo) {
    const char* name = ProgramFileName(fileNo);
    return name != nullptr ? name : std::string();
}

std::string File_GetSettingQuotationPath() {
    const char* name = ProgramFileName(kFileSettingQuotation);
    return name != nullptr ? File_GetFullPath(name) : std::string();
}

bool File_InitSysSet() {
    File_Log("File_InitSysSet", "File_InitSysSet");
    std::lock_guard lock(g_sysSetMutex);
    g_sysSetCache.clear();
    return true;
}

std::string File_GetSysSetValue(const std::string& key) {
    // Held across the file read as well, so threads asking for the same new key do not each read
    // the file.
    std::lock_guard lock(g_sysSetMutex);
    if (const auto it = g_sysSetCache.find(key); it != g_sysSetCache.end()) return it->second;
    std::string text;
    Json::Value root;
    if (!File_ReadUpdateFile(text, kFileSysSet) || !Json_Parse(text, root)) return {};
    std::string value = root.isObject() ? Json_ValueAsText(root.get(key, Json::Value())) : std::string();
    // Any result from a parsed file is cached, a missing key's included. A key added to the file
    // afterwards therefore shows up only after File_InitSysSet.
    g_sysSetCache.emplace(key, value);
    return value;
}

void File_ClearFormulaList() {
    g_programFilesAttached = false;
}

void File_ReadUpdaterInfo(std::string& flag, std::string& installedVersion, std::string& serverVersion,
                          std::string& packageName) {
    JsonValueFile updater(File_GetUpdaterJsonPath(File_GetAppPath()));
    updater.GetString(packageName, "Debug.zip");
    updater.GetString(serverVersion, "ver");
    // The update check relies on "1" here, whatever the server's file holds.
    flag.assign(1, '1');
    // The key "ver" is used in both files: in Updater.json it is the server's version, in this one
    // the installed version.
    JsonValueFile installed(UI_UpdateJsonPath(File_GetAppPath()));
    installed.GetString(installedVersion, "ver");
}

std::string File_GetUpdaterJsonPath(const std::string& folder) {
    return UI_UpdateDir(folder) + "Updater.json";
}
