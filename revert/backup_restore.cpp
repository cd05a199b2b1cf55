/*
 * Restores a backup in stages, so that no program file is replaced before all the new ones have
 * been copied. Revertor_RestoreBackup unpacks the archive into a staging folder beside it, sets
 * this program's own file aside under another name and hands the folder to PutFilesInPlace. That
 * walks the staging tree, copies each regular file next to its target and renames the copies once
 * the walk is complete. ModifyLocalVersion stands apart and is meant to follow a successful
 * restore.
 */
#include "revert/backup_restore.h"

#include <filesystem>
#include <utility>
#include <vector>

#include "foundation/app_paths.h"
#include "foundation/edition.h"
#include "foundation/file_helpers.h"
#include "foundation/json_files.h"
#include "foundation/json_text.h"
#include "foundation/str_convert.h"
#include "foundation/zip_pack.h"
#include "revert/revertor_log.h"

namespace fs = std::filesystem;

namespace {

// The copy lies in the target's own folder, so the later rename stays within one file system.
constexpr char kPartSuffix[] = ".revertor-part";

struct Placement {
    fs::path part;
    fs::path target;
};

// Empties the folder; links in it are removed, never followed.
void EmptyFolder(const fs::path& folder) {
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        // A separate error code keeps one entry that cannot be removed from ending the loop.
        std::error_code removeError;
        fs::remove_all(it->path(), removeError);
    }
}

void RemoveParts(const std::vector<Placement>& placements, std::size_t from) {
    for (std::size_t i = from; i < placements.size(); ++i) {
        std::error_code ec;
        fs::remove(placements[i].part, ec);
    }
}

// Copies every file of `source` beside its place below `target`, then renames all into place;
// false with the relative path of the file that failed.
bool PutFilesInPlace(const fs::path& source, const fs::path& target, std::string& failedFile) {
    std::vector<Placement> placements;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(source, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path relative = it->path().lexically_relative(source);
        const fs::path place = target / relative;
        std::error_code statusError;
        // Links are examined themselves: one in the staging tree is neither folder nor file and is
        // skipped; one standing where a folder belongs is refused, not followed.
        const fs::file_status entry = it->symlink_status(statusError);
        const fs::file_status existing = fs::symlink_status(place, statusError);
        bool ok = true;
        if (fs::is_directory(entry)) {
            // The walk reaches a folder before its contents, so it exists by the time files are
            // copied into it.
            ok = fs::is_directory(existing) || (!fs::exists(existing) && fs::create_directory(place, statusError));
        } else if (fs::is_regular_file(entry)) {
            fs::path part = place;
            part += kPartSuffix;
            ok = !fs::is_directory(existing) &&
                 fs::copy_file(it->path(), part, fs::copy_options::overwrite_existing, statusError);
            if (ok) placements.push_back({part, place});
        }
        if (!ok) {
            failedFile = relative.string();
            RemoveParts(placements, 0);
            return false;
        }
    }
    // An error while walking ends the loop just as the normal end does; without this check an
    // incomplete set would be installed.
    if (ec) {
        failedFile = source.string();
        RemoveParts(placements, 0);
        return false;
    }
    for (std::size_t i = 0; i < placements.size(); ++i) {
        std::error_code renameError;
        fs::rename(placements[i].part, placements[i].target, renameError);
        if (renameError) {
            failedFile = placements[i].target.lexically_relative(target).string();
            // Copies before i already bear their final names; only those from i on are left to
            // remove.
            RemoveParts(placements, i);
            return false;
        }
    }
    return true;
}

} // namespace

bool Revertor_RestoreBackup(const std::string& archive, const std::string& programFolder, std::string& failure) {
    // "/b/2.1.4.zip" gives "/b/2.1.4/".
    const std::string staging = archive.substr(0, archive.find_last_of('.')) + "/";
    // Files left from an earlier run would otherwise be installed as part of this backup.
    EmptyFolder(staging);
    if (!Zip_UnPackFiles(archive, staging)) {
        Revertor_WriteLog("Zip_UnPackFiles 返回值为false, 参数1为 " + archive + ", 参数2为 " + staging +
                          "最终拷贝到的文件夹：" + programFolder + "，回滚中止");
        EmptyFolder(staging);
        failure = "备份文件无法完整解压，程序文件未改变：" + archive;
        return false;
    }
    // The running roll-back program is never written: its copy waits as ".updater".
    const std::string own = staging + Str_MakeString(Sys_GetRevertorExeName());
    std::error_code ec;
    // A backup without this program's file makes the rename fail, which is ignored.
    fs::rename(own, own + ".updater", ec);
    std::string failedFile;
    const bool placed = PutFilesInPlace(staging, programFolder, failedFile);
    EmptyFolder(staging);
    if (!placed) {
        Revertor_WriteLog("文件无法替换，回滚中止：" + failedFile);
        failure = "文件无法替换，回滚中止：" + failedFile;
        return false;
    }
    return true;
}

void ModifyLocalVersion(const std::string& programFolder, const std::string& version) {
    const std::string path = UI_UpdateJsonPath(programFolder);
    std::error_code ec;
    if (!fs::exists(path, ec)) {
        Json::Value root(Json::objectValue);
        root["ver"] = version;
        File_WriteWholeAtomic(path, Json_WriteCompact(root));
    } else if (!JsonValueFile(path).SetString("ver", version)) {
        Revertor_WriteLog("Update.json 不是JSON对象，未写入版本");
    }
    Revertor_WriteLog("ModifyLocalVersion " + version);
}
