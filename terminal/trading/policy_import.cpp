/*
 * Fetches a strategy package over the web and installs it for the logged-in account. The download
 * turns a link into a request path and leaves the archive at one fixed place, whose relative path
 * can be handed straight to the import. The import judges the archive by its declared size and by
 * a trial unpack, and writes into the account's folder once the name and collision checks have
 * passed. Registration in the formula database comes last, because it needs the description that
 * the trial unpack found.
 */
#include "terminal/trading/policy_import.h"

#include <filesystem>
#include <fstream>
#include <vector>

#include "foundation/file_helpers.h"
#include "foundation/folder_helpers.h"
#include "foundation/identity.h"
#include "foundation/log_writer.h"
#include "foundation/message_box_hook.h"
#include "foundation/path_guard.h"
#include "foundation/server_table.h"
#include "foundation/text_helpers.h"
#include "foundation/user_databases.h"
#include "foundation/zip_pack.h"
#include "refdata/http_transfer.h"

namespace {

namespace fs = std::filesystem;

constexpr char kTag[] = "Policy_ImportPackage";
constexpr char kPackage[] = "system/temp/PolicyImport.cz";
constexpr int kSilent = 2;

void Tell(int mode, const char* text) {
    if (mode != kSilent) Sys_ShowMessageBox(text);
}

// The first word of the description (up to a blank or a line end).
std::string FirstWord(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::string word;
    in >> word;
    return word;
}

// Every file of the unpacked tree, relative to it.
std::vector<fs::path> FilesBelow(const fs::path& root) {
    std::vector<fs::path> files;
    std::error_code ec;
    // The error_code overloads make a missing or unreadable root end the loop instead of throwing,
    // so the list can come back empty.
    for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file(ec)) files.push_back(fs::relative(it->path(), root, ec));
    return files;
}

} // namespace

std::string Policy_DownloadByLink(const std::string& link, std::string& name) {
    const std::string prefix =
        File_ReadProfileString("Defaults", "PolicyLinkPrefix", File_GetConfigIniPath());
    const std::size_t at = prefix.empty() ? std::string::npos : link.find(prefix);
    const std::string path = at == std::string::npos ? link : link.substr(at + prefix.size());
    const std::size_t named = link.find("name=");
    name = named == std::string::npos ? std::string() : link.substr(named + 5);
    std::string encoded;
    Fun_UrlEncode(path, encoded);
    // The old package goes first because success is judged below by the file's presence alone; a
    // leftover would make a failed download look new.
    File_DeleteAppFile(kPackage);
    Sys_CreateDirectories(Fun_GbkToUnicode(File_GetAppPath() + "system/temp"));
    Data_GetDataToFileFromServer(encoded, kPackage);
    if (File_IsAppFileExist(kPackage)) return kPackage;
    Sys_ShowMessageBox("下载策略失败！");
    return {};
}

bool Policy_ImportPackage(const std::string& packagePath, const std::string& strategyName, int mode) {
    const std::string account = UserIdentity::GetUserId();
    if (!File_CheckNameComponent(kTag, account)) return false;
    const std::string package = File_GetAppPath() + packagePath;
    std::size_t entries = 0;
    std::uint64_t bytes = 0;
    // Tested on the archive's declared figures before anything is written; exactly 256 entries
    // still pass.
    if (!Zip_DeclaredSize(package, entries, bytes) || entries > kPolicyPackageMaxEntries ||
        bytes > kPolicyPackageMaxBytes) {
        File_Log(kTag, "策略包不可用 %s", packagePath.c_str());
        return false;
    }
    const fs::path user = fs::path(File_GetAppPath() + "system/user/" + account);
    std::error_code ec;
    // `+=` on a path adds characters without a separator, so the candidates are "1", "11", "111".
    // Taking a free name means the removal below deletes just what this call made.
    fs::path trial = user / "1";
    while (fs::exists(trial, ec))
        trial += "1";
    // A trial unpack finds the description and the files, and refuses a hostile archive whole.
    if (!fs::create_directories(trial, ec)) return false;
    std::string description;
    std::vector<fs::path> files;
    if (Zip_UnPackFiles(package, trial.string())) {
        for (const fs::directory_entry& entry : fs::directory_iterator(trial, ec)) {
            const std::string name = entry.path().filename().string();
            if (name.starts_with(".")) continue;
            if (name.size() >= 4 && name.ends_with(".txt")) description = FirstWord(entry.path());
        }
        // Listed while the trial folder still stands; the relative paths stay usable after its
        // removal.
        files = FilesBelow(trial);
    }
    fs::remove_all(trial, ec);
    // A failed trial unpack also leaves the description empty and ends here.
    if (description.empty()) return false;
    // "Brk/3/Brk.zep" gives "Brk"; without a slash the whole word is the name.
    const std::string name = description.substr(0, description.find('/'));
    if (!File_CheckNameComponent(kTag, name)) return false;
    if (File_UserFormulaExists(name, account)) {
        Tell(mode, "策略已存在！");
        return false;
    }
    // The package brings new files only: the user's databases and settings are never replaced.
    for (const fs::path& file : files)
        if (fs::exists(user / file, ec)) {
            File_Log(kTag, "策略包会覆盖 %s", file.string().c_str());
            Tell(mode, "策略已存在！");
            return false;
        }
    if (!Zip_UnPackFiles(package, user.string())) return false;
    if (!Policy_ImportToUserFormulaDb(account, Fun_GbkToUnicode(description), strategyName)) return false;
    Tell(mode, "策略导入成功!");
    return true;
}
