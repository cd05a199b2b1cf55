/*
 * Walks folder trees to create, copy and empty them, cuts paths into their parts, and builds the
 * snapshot of the user's folder from these pieces. Wide paths are turned into GBK bytes just
 * before the file system is called, and names found on disk are turned back for the recursion.
 * Errors within a walk are dropped, so callers learn nothing about entries that were skipped.
 */
#include "foundation/folder_helpers.h"

#include <filesystem>
#include <system_error>
#include <vector>

#include "foundation/app_paths.h"
#include "foundation/file_helpers.h"
#include "foundation/identity.h"
#include "foundation/path_guard.h"
#include "foundation/text_helpers.h"
#include "platform/debug_output.h"

namespace fs = std::filesystem;

namespace {

// Paths are 8-bit GBK bytes on disk, like every other path of the suite.
fs::path ToPath(const std::wstring& wide) {
    return fs::path(Fun_UnicodeToGbk(wide));
}

std::wstring ToWide(const fs::path& path) {
    return Fun_GbkToUnicode(path.string());
}

std::wstring DropClosingSlash(std::wstring path) {
    if (!path.empty() && path.back() == L'/') path.pop_back();
    return path;
}

std::wstring AfterLast(const std::wstring& path, wchar_t c) {
    const std::size_t pos = path.rfind(c);
    return pos == std::wstring::npos ? std::wstring() : path.substr(pos + 1);
}

} // namespace

void Sys_CreateDirectories(const std::wstring& path) {
    std::vector<std::wstring> levels;
    // Collects the parents first, since create_directory makes a single level: "a/b/c" gives "a",
    // "a/b", "a/b/c". An absolute path yields an empty first level, which is skipped below.
    for (std::size_t i = 0; i < path.size(); ++i) {
        if (path[i] == L'/') levels.push_back(path.substr(0, i));
    }
    levels.push_back(path);
    for (const std::wstring& level : levels) {
        if (level.empty()) continue;
        std::error_code ec;
        fs::create_directory(ToPath(level), ec);
    }
}

void Sys_CopyFolder(const std::wstring& source, const std::wstring& target) {
    Sys_CreateDirectories(target);
    // The target may come with or without its closing slash; dropping it keeps the joined paths to
    // a single one.
    const std::wstring base = DropClosingSlash(target);
    platform::DebugOutput(Fun_UnicodeToGbk(source) + "/*.*");
    std::error_code ec;
    // A folder that cannot be opened sets ec and the loop body never runs. The error code form of
    // increment ends the walk instead of throwing.
    for (fs::directory_iterator it(ToPath(source), ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path& entry = it->path();
        // Debug text is GBK; a name the file system holds in UTF-8 (pages, sounds) is converted once.
        const std::string name = entry.filename().string();
        platform::DebugOutput(Fun_IsUtf8BeyondAscii(name) ? Fun_Utf8ToGbk(name) : name);
        const std::wstring destination = base + L"/" + ToWide(entry.filename());
        std::error_code statusError;
        // symlink_status looks at the entry itself, so a link is neither a folder nor a regular
        // file here and falls through both branches. This also keeps a link to a parent folder
        // from causing endless recursion.
        const fs::file_status status = it->symlink_status(statusError);
        if (fs::is_directory(status)) {
            Sys_CopyFolder(ToWide(entry), destination);
        } else if (fs::is_regular_file(status)) {
            std::error_code copyError;
            fs::copy_file(entry, ToPath(destination), fs::copy_options::overwrite_existing, copyError);
        }
    }
}

void Sys_DeleteFolder(const std::wstring& folder) {
    std::error_code ec;
    for (fs::directory_iterator it(ToPath(folder), ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code removeError;
        if (fs::is_directory(it->symlink_status(removeError))) {
            Sys_DeleteFolder(ToWide(it->path()));
        }
        // Removes only files, links and empty folders, so a subfolder has to be emptied by the
        // recursion first. One that still holds something stays.
        fs::remove(it->path(), removeError);
    }
}

bool Sys_FileExists(const std::string& path) {
    std::error_code ec;
    return fs::exists(path, ec);
}

std::wstring Sys_GetFileName(const std::wstring& path) {
    return AfterLast(path, L'/');
}

std::wstring Sys_GetFolderPart(const std::wstring& path) {
    const std::size_t pos = path.rfind(L'/');
    return pos == std::wstring::npos ? std::wstring() : path.substr(0, pos);
}

std::wstring Sys_GetFileExt(const std::wstring& path) {
    return AfterLast(path, L'.');
}

bool File_SnapshotUserFolder() {
    const std::string account = UserIdentity::GetUserId();
    // Must come before the deletion: the id becomes part of both paths, and a refused id has to
    // leave the old snapshot in place.
    if (!File_CheckNameComponent("File_SnapshotUserFolder", account)) return false;
    const std::wstring snap = Fun_GbkToUnicode(File_GetFullPath("system/FileSnap/"));
    Sys_DeleteFolder(snap);
    Sys_CreateDirectories(snap + L"user/");
    Sys_CopyFolder(Fun_GbkToUnicode(UI_UserDirPath(File_GetAppPath()) + account),
                   snap + L"user/" + Fun_GbkToUnicode(account));
    // True means the id was accepted and the walk ran, not that every file was copied.
    return true;
}

void File_ClearFileSnap() {
    Sys_DeleteFolder(Fun_GbkToUnicode(File_GetFullPath("system/FileSnap/")));
}
