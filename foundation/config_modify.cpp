/*
 * Keeps one flag per account on disk, not in memory: setting, testing and clearing it all go
 * through the same path helper, whose empty result ends the call before a file is touched.
 */
#include "foundation/config_modify.h"

#include <fstream>

#include "foundation/app_paths.h"
#include "foundation/file_helpers.h"
#include "foundation/log_writer.h"
#include "foundation/path_guard.h"

namespace {

// The mark file's path, or empty when the account is refused.
std::string MarkPath(const char* tag, const std::string& account) {
    if (!File_CheckNameComponent(tag, account)) return {};
    return UI_UserDirPath(File_GetAppPath()) + account + "/configModify.txt";
}

} // namespace

void File_SetConfigModify(const std::string& account, const std::string& module) {
    constexpr const char* kTag = "File_SetConfigModify";
    const std::string path = MarkPath(kTag, account);
    if (path.empty()) return;
    File_Log(kTag, "模块%s配置文件发生了变化！", module.c_str());
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (file) file << "1\r\n";
}

bool File_IsConfigModified(const std::string& account) {
    const std::string path = MarkPath("File_IsConfigModified", account);
    if (path.empty()) return false;
    std::ifstream file(path, std::ios::binary);
    std::string word;
    // Extraction stops at white space, so the stored "1\r\n" reads as "1", while a missing or
    // empty file fails to extract and gives false.
    return file >> word && word == "1";
}

void File_ClearConfigModify(const std::string& account) {
    const std::string path = MarkPath("File_ClearConfigModify", account);
    // Opening with trunc is what empties the file; the temporary stream closes at once.
    if (!path.empty()) std::ofstream(path, std::ios::binary | std::ios::trunc);
}
