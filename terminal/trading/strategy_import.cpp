/*
 * Brings a strategy from a link into the account in two steps. The download accepts links that
 * start with the business server's address, requests the remainder and stores the answer at a
 * fixed relative path. The import unpacks into a temporary folder to learn the strategy's name,
 * checks that name, and then unpacks into the account's folder and registers the strategy. Failure
 * comes back as an empty text or false.
 */
#include "terminal/trading/strategy_import.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "foundation/file_helpers.h"
#include "foundation/identity.h"
#include "foundation/log_writer.h"
#include "foundation/message_box_hook.h"
#include "foundation/path_guard.h"
#include "foundation/server_table.h"
#include "foundation/text_helpers.h"
#include "foundation/user_databases.h"
#include "foundation/zip_pack.h"
#include "refdata/http_transfer.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kPackage = "system/temp/PolicyImport.cz";
constexpr const char* kImportTag = "Policy_ImportPackage";

// The first word (up to a blank or a line end) of the description file.
std::string FirstWord(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Without a separator the search gives npos and the whole text is kept; a file that cannot be
    // read, or one that begins with a blank, gives an empty word.
    return text.substr(0, text.find_first_of(" \t\r\n"));
}

// Unpacks the package into a fresh folder beside the account's files and reads its
// description; the folder is removed again.
std::string ReadDescription(const std::string& package, const fs::path& userDir) {
    fs::path probe = userDir / "1";
    std::error_code ec;
    while (fs::exists(probe, ec))
        probe += "1";
    // No folder was made in this case, so there is nothing to remove before returning.
    if (!fs::create_directories(probe, ec)) return {};
    std::string description;
    if (Zip_UnPackFiles(package, probe.string())) {
        for (const fs::directory_entry& entry : fs::directory_iterator(probe, ec)) {
            const std::string name = entry.path().filename().string();
            if (name.empty() || name[0] == '.') continue;
            // The length test must come first: for a three-letter name `size() - 4` would wrap
            // round and `compare` would throw.
            if (name.size() >= 4 && name.compare(name.size() - 4, 4, ".txt") == 0)
                description = FirstWord(entry.path());
        }
    }
    // Runs after a failed unpack too, so a partly written folder does not stay behind.
    fs::remove_all(probe, ec);
    return description;
}

} // namespace

std::string Policy_LinkPrefix() {
    std::string host;
    int port = 0;
    File_GetSeverValue(host, port, kBusinessServer);
    // An empty host gives an empty prefix, which makes the download refuse every link.
    return host.empty() ? std::string() : "http://" + host + ":" + std::to_string(port);
}

std::string Policy_DownloadByLink(const std::string& link, std::string& name) {
    const std::string prefix = Policy_LinkPrefix();
    const auto at = link.find("name=");
    name = at == std::string::npos ? std::string() : link.substr(at + 5);
    std::error_code ec;
    // Removed ahead of the link check, so that neither a refused link nor a failed transfer leaves
    // an older package to be taken for the new one.
    fs::remove(File_GetFullPath(kPackage), ec);
    // A link of another host is never fetched: the package is code the programs run.
    if (prefix.empty() || link.compare(0, prefix.size(), prefix) != 0 ||
        (link.size() > prefix.size() && link[prefix.size()] != '/')) {
        File_Log("Policy_DownloadByLink", "拒绝下载非业务服务器的策略链接:%s", link.c_str());
        Sys_ShowMessageBox("下载策略失败！");
        return {};
    }
    std::string path;
    Fun_UrlEncode(link.substr(prefix.size()), path);
    fs::create_directories(File_GetFullPath("system/temp"), ec);
    Data_GetDataToFileFromServer(path, kPackage);
    if (fs::exists(File_GetFullPath(kPackage), ec)) return kPackage;
    Sys_ShowMessageBox("下载策略失败！");
    return {};
}

bool Policy_ImportPackage(const std::string& packagePath, const std::string& name, int mode) {
    const std::string account = UserIdentity::GetUserId();
    if (!File_CheckNameComponent(kImportTag, account)) return false;
    const std::string package = File_GetFullPath(packagePath);
    const fs::path userDir = File_GetFullPath("system/user/" + account);
    const std::string description = ReadDescription(package, userDir);
    const std::string strategy = description.substr(0, description.find('/'));
    // The name becomes file names of the account's folder.
    if (strategy.empty() || !File_CheckNameComponent(kImportTag, strategy)) return false;
    // Asked before the unpack below, so importing a registered strategy again does not write over
    // its files.
    if (File_UserFormulaExists(strategy, account)) {
        if (mode != 2) Sys_ShowMessageBox("策略已存在！");
        return false;
    }
    if (!Zip_UnPackFiles(package, userDir.string())) return false;
    // Registration gets the whole description; the cut-off name served the checks.
    if (!Policy_ImportToUserFormulaDb(account, Fun_GbkToUnicode(description), name)) return false;
    if (mode != 2) Sys_ShowMessageBox("策略导入成功!");
    return true;
}
