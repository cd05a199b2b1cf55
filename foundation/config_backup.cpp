/*
 * Carries an account's settings folder to the server and back. Both passes first load the
 * logged-in user's key parts, which the later steps read from the members, and past the name check
 * both end by emptying the staging folder. NeedUpdate serves both: it decides whether a restore is
 * needed, and after an upload it supplies the time to record. A failed step makes the pass return
 * false and leaves the recorded time as it was, so the work is tried again.
 */
#include "foundation/config_backup.h"

#include <json/json.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <optional>
#include <string_view>
#include <utility>

#include "foundation/config_modify.h"
#include "foundation/debug_print.h"
#include "foundation/file_helpers.h"
#include "foundation/folder_helpers.h"
#include "foundation/identity.h"
#include "foundation/json_text.h"
#include "foundation/log_writer.h"
#include "foundation/path_guard.h"
#include "foundation/server_table.h"
#include "foundation/server_transfer.h"
#include "foundation/text_helpers.h"
#include "foundation/upfile_urls.h"
#include "foundation/zip_pack.h"
#include "platform/private_temp_dir.h"
#include "platform/program_dir.h"

namespace {

constexpr const char* kFirstCode = "000";
constexpr const char* kSecondCode = "000";
constexpr const char* kKind = "user";
constexpr const char* kUploadName = "zep_cfg.zip";
constexpr const char* kExcluded = "tradeData.db";

// Fields arrive in GBK and are escaped as UTF-8, while the separator goes in raw before each field
// but the first: "u1" and "user" give page?appKey=u1|user.
std::string AppKeyPath(const char* page, std::initializer_list<std::string_view> fields) {
    std::string path = std::string(page) + "?appKey=";
    bool first = true;
    for (std::string_view field : fields) {
        if (!first) path += '|';
        first = false;
        path += Fun_UrlEscapeUtf8(Fun_GbkToUtf8(field));
    }
    return path;
}

std::wstring Wide(const std::string& gbk) {
    return Fun_GbkToUnicode(gbk);
}

void EmptyStagingFolder() {
    Sys_DeleteFolder(Wide(File_GetFullPath(ConfigCloud_TempDir())));
}

} // namespace

std::string File_FileSnapDir() {
    return "system/FileSnap/";
}

std::string File_FileSnapUserDir(const std::string& account) {
    return File_FileSnapDir() + "user/" + account + "/";
}

std::string ConfigCloud_TempDir() {
    return "system/temp/";
}

std::string ConfigCloud_TempUserDir(const std::string& account) {
    return ConfigCloud_TempDir() + "user/" + account + "/";
}

std::string ConfigCloud_ListFilePath() {
    return "system/error/ConfigCloud.json";
}

std::string ConfigCloud_DownloadTarget() {
    return ConfigCloud_TempDir() + Sys_ProgramFolderName() + ".zip";
}

std::string ConfigCloud_UploadTimePath(const std::string& account) {
    return "user/" + account + "/uploadtime.log";
}

// Cuts out the part between the last two slashes: for "/opt/zep/main" these are at 4 and 8, which
// gives "zep". A slash at 0 means a program in the root and must return early, since fileSlash - 1
// would wrap around.
std::string Sys_ProgramFolderName() {
    const std::string path = platform::ProgramFilePath();
    const std::size_t fileSlash = path.rfind('/');
    if (fileSlash == std::string::npos || fileSlash == 0) return {};
    const std::size_t folderSlash = path.rfind('/', fileSlash - 1);
    if (folderSlash == std::string::npos) return {};
    return path.substr(folderSlash + 1, fileSlash - folderSlash - 1);
}

std::string UpFile_UpdateFileListUrl(const std::string& userId, const std::string& kind) {
    return AppKeyPath("/UpFile/UpdateFileList.ashx", {userId, kind});
}

std::string UpFile_DownFileUrl(const std::string& name, const std::string& userId, const std::string& kind) {
    return AppKeyPath("/UpFile/DownFile.aspx", {name, userId, kind});
}

UploadTimeRecord::UploadTimeRecord(std::string userId) : userId_(std::move(userId)) {}

UploadTimeRecord::~UploadTimeRecord() = default;

bool UploadTimeRecord::ReadFileList(const std::string& listPath) {
    std::string text;
    Json::Value root;
    if (!File_ReadWhole(listPath, text) || !Json_Parse(text, root) || !root.isObject()) return false;
    // Starting from 0 also drops entries whose "uptime" is empty or not a number, because atoi
    // gives 0 for them.
    int newestTime = 0;
    std::string newestName;
    const Json::Value& list = root["list"];
    if (list.isArray()) {
        for (const Json::Value& entry : list) {
            if (!entry.isObject()) continue;
            const int time = std::atoi(Json_ValueAsText(entry["uptime"]).c_str());
            if (time > newestTime) {
                newestTime = time;
                newestName = Json_ValueAsText(entry["clname"]);
            }
        }
    }
    // Stored before the checks below, so the newest entry can be read even when the result is
    // false. A list that can't be parsed leaves the earlier values in place.
    newestTime_ = newestTime;
    newestName_ = newestName;
    // A list without a backup has nothing to restore, whatever this machine knew before.
    if (newestTime == 0) return false;
    // Tests for a different time, not a later one: with 1700 recorded, a list whose newest is 1600
    // still counts as an update. A machine without a record reads "0", so any backup found counts
    // as new.
    return newestTime != std::atoi(ReadUploadTime().c_str());
}

std::string UploadTimeRecord::ReadUploadTime() const {
    std::ifstream file(File_GetFullPath(ConfigCloud_UploadTimePath(userId_)), std::ios::binary);
    std::string word;
    // Reading a word stops at white space, so the "\r\n" that WriteUploadTime adds never becomes
    // part of the time.
    if (!(file >> word) || word.empty()) return "0";
    return word;
}

void UploadTimeRecord::WriteUploadTime(const std::string& text) const {
    std::ofstream file(File_GetFullPath(ConfigCloud_UploadTimePath(userId_)),
                       std::ios::binary | std::ios::trunc);
    if (file) file << text << "\r\n";
}

ConfigCloud::ConfigCloud() {
    int port = 0;
    // The port stays 0 when the server table has no usable entry.
    if (File_GetSeverValue(serverIp_, port, kBusinessServer)) serverPort_ = static_cast<std::uint16_t>(port);
    const std::string userId = UserIdentity::GetUserId();
    // The id becomes a folder name in both paths below, so nothing is created for one that fails
    // the check.
    if (!File_IsSafeNameComponent(userId)) return;
    Sys_CreateDirectories(Wide(File_GetFullPath(File_FileSnapUserDir(userId))));
    Sys_CreateDirectories(Wide(File_GetFullPath(ConfigCloud_TempUserDir(userId))));
}

ConfigCloud::~ConfigCloud() = default;

// Values set here last only for steps called directly; both passes replace them with the logged-in
// user's.
void ConfigCloud::SetKeyParts(const std::string& userId, const std::string& userKey,
                              const std::string& firstCode, const std::string& secondCode,
                              const std::string& kind) {
    userId_ = userId;
    userKey_ = userKey;
    firstCode_ = firstCode;
    secondCode_ = secondCode;
    kind_ = kind;
}

void ConfigCloud::UseLoggedInUser() {
    SetKeyParts(UserIdentity::GetUserId(), UserIdentity::GetUserKey(), kFirstCode,
                kSecondCode, kKind);
}

bool ConfigCloud::UpLoadLocalCfg() {
    UseLoggedInUser();
    if (!File_CheckNameComponent("ConfigCloud::UpLoadLocalCfg", userId_)) return false;
    // Stays true when the change mark is not set, so an exit with nothing to upload counts as a
    // success.
    bool done = true;
    if (File_IsConfigModified(userId_)) {
        Sys_DebugPrint("zepdebug:config file has been modified.preparing upload...");
        // Clearing comes before the snapshot because the whole snapshot folder is packed; files
        // left from an earlier one would travel along.
        File_ClearFileSnap();
        File_SnapshotUserFolder();
        // A private folder: the settings are nobody else's to read or to swap for a link.
        std::optional<platform::PrivateTempDir> temp = platform::PrivateTempDir::Create("zep_cfg-");
        // Stays false when no private folder could be made, which then takes the same path as a
        // failed transfer. The archive lies in that folder, so `temp` has to live until the upload
        // is over.
        bool uploaded = false;
        if (temp) {
            const std::string archive = temp->Path() + kUploadName;
            Zip_CompressFolder(File_GetFullPath(File_FileSnapDir()), archive, kExcluded);
            const std::wstring page = UpFile_UpdateFileUrl(Wide(firstCode_), Wide(userId_), Wide(userKey_),
                                                           Wide(secondCode_), Wide(kind_));
            uploaded =
                File_ServerUploadFile(Wide(serverIp_), page, Wide(archive), Wide(kUploadName), serverPort_);
            Sys_DebugPrint("zepdebug:upload url");
        }
        // A finished transfer is not enough: the server is asked as well, and only its
        // confirmation lets the mark be cleared.
        done = uploaded && ConfirmUpload();
        if (done) {
            Sys_DebugPrint("zepdebug:upload success.");
            std::string name, time;
            // The list now read should name the upload just made. Recording its time keeps the
            // next login from downloading this machine's own settings again. The mark is cleared
            // even if the list gives no new time.
            if (NeedUpdate(name, time)) {
                UploadTimeRecord(userId_).WriteUploadTime(time);
                Sys_DebugPrint("zepdebug:upload success. ");
            }
            File_ClearConfigModify(userId_);
        } else {
            File_Log("ConfigCloud::UpLoadLocalCfg", "*************上传配置文件失败************");
        }
    }
    EmptyStagingFolder();
    return done;
}

bool ConfigCloud::DownLoadCfg() {
    UseLoggedInUser();
    if (!File_CheckNameComponent("ConfigCloud::DownLoadCfg", userId_)) return false;
    File_ClearFileSnap();
    // Has to run before the download, whose target lies inside this folder, and keeps leftovers of
    // an earlier pass from being copied into the account folder.
    EmptyStagingFolder();
    File_SnapshotUserFolder();
    bool restored = true;
    std::string name, time;
    if (NeedUpdate(name, time)) {
        // Each step needs the files of the one before, so the chain stops at the first failure and
        // the time is not recorded.
        restored = DownloadBackup(name) && UnZipBackupFileToTmpDir() && RecoverUnzipFileToWorkDir();
        if (restored) UploadTimeRecord(userId_).WriteUploadTime(time);
    }
    EmptyStagingFolder();
    return restored;
}

bool ConfigCloud::ConfirmUpload() {
    std::string reply;
    const std::string path = Fun_UnicodeToGbk(UpFile_UpdateReturnUrl(Wide(userId_), Wide(kind_)));
    // A reply shorter than two characters simply compares unequal.
    return File_ServerGetToMemory(path, reply, kBusinessServer) && reply.compare(0, 2, "ok") == 0;
}

bool ConfigCloud::NeedUpdate(std::string& name, std::string& time) {
    // A list left from an earlier pass must not stand in for one that could not be fetched.
    File_DeleteAppFile(ConfigCloud_ListFilePath());
    // The result is not looked at here, because ReadFileList answers false for a missing or
    // unparsable list. DownLoadCfg therefore treats an unreachable list as nothing to restore and
    // returns true.
    File_ServerGetToFile(UpFile_UpdateFileListUrl(userId_, kind_), ConfigCloud_ListFilePath());
    UploadTimeRecord record(userId_);
    // On false, `name` and `time` keep what the caller passed in.
    if (!record.ReadFileList(File_GetFullPath(ConfigCloud_ListFilePath()))) return false;
    name = record.NewestName();
    time = std::to_string(record.NewestTime());
    Sys_DebugPrint("zepdebug:need update config file");
    return true;
}

bool ConfigCloud::DownloadBackup(const std::string& name) {
    return File_ServerGetToFile(UpFile_DownFileUrl(name, userId_, kind_), ConfigCloud_DownloadTarget());
}

bool ConfigCloud::UnZipBackupFileToTmpDir() {
    const std::string archive = File_GetFullPath(ConfigCloud_DownloadTarget());
    const bool unpacked = Zip_UnPackFiles(archive, File_GetFullPath(ConfigCloud_TempDir()));
    // The archive is deleted whether or not it could be unpacked, so a retry downloads it again.
    File_DeleteAppFile(ConfigCloud_DownloadTarget());
    Sys_DebugPrint("zepdebug:UnZipBackupFileToTmpDir");
    return unpacked;
}

bool ConfigCloud::RecoverUnzipFileToWorkDir() {
    // Only the account's own folder is taken from the backup; anything else it holds stays in
    // the staging folder, which is emptied.
    const std::string source = File_GetFullPath(ConfigCloud_TempUserDir(userId_));
    std::error_code ec;
    // A backup without a folder for this account ends here as a failed restore, before anything in
    // the account folder is touched. The error code keeps a missing path from throwing.
    if (!File_IsSafeNameComponent(userId_) || !std::filesystem::is_directory(source, ec)) return false;
    Sys_CopyFolder(Wide(source), Wide(File_GetFullPath("user/" + userId_ + "/")));
    Sys_DebugPrint("zepdebug:RecoverUnzipFileToWorkDir");
    return true;
}
