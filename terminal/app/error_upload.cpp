/*
 * Sends a user's error data to the business server as one zip archive. UI_SendErrorInfo copies the
 * user's folder and the error folder into a packing folder, zips it, uploads the archive and then
 * asks the server in a second request whether it arrived. That answer alone decides the return
 * value and whether UI_DeleteCrashFiles clears the crash reports. The copies go right after
 * packing, the archive at the end.
 */
#include "terminal/app/error_upload.h"

#include <filesystem>
#include <mutex>

#include "foundation/app_paths.h"
#include "foundation/file_helpers.h"
#include "foundation/folder_helpers.h"
#include "foundation/identity.h"
#include "foundation/json_files.h"
#include "foundation/log_writer.h"
#include "foundation/path_guard.h"
#include "foundation/server_table.h"
#include "foundation/text_helpers.h"
#include "foundation/upfile_urls.h"
#include "foundation/zip_pack.h"
#include "refdata/http_transfer.h"
#include "refdata/http_upload.h"

namespace {

namespace fs = std::filesystem;

constexpr char kTag[] = "UI_SendErrorInfo";

// The poll thread and the settings button share the packing folder and the archive name.
std::mutex g_uploadLock;

} // namespace

void UI_DeleteCrashFiles(const std::wstring& folder) {
    std::error_code ec;
    for (fs::recursive_directory_iterator it(fs::path(folder), ec), end; !ec && it != end; it.increment(ec)) {
        // is_regular_file follows links, so a link to a file needs the second test to be skipped.
        if (!it->is_regular_file(ec) || it->is_symlink(ec)) continue;
        std::wstring ext = it->path().extension().wstring();
        for (wchar_t& c : ext)
            if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
        if (ext == L".rpt" || ext == L".dmp") fs::remove(it->path(), ec);
        // Drops the error of a failed removal, so one file that cannot be deleted does not end the
        // walk.
        ec.clear();
    }
}

bool UI_SendErrorInfo() {
    // Held through packing, upload and cleanup, so a second caller waits and then makes an upload
    // of its own.
    std::lock_guard lock(g_uploadLock);
    const std::string user = UserIdentity::GetUserId();
    // The id becomes part of folder and archive names, so it is checked before a path is built
    // from it.
    if (!File_CheckNameComponent(kTag, user)) return false;
    const std::string app = File_GetAppPath();
    const std::string temp = app + "system/temp/";
    const std::string packing = temp + "user_err_info/";
    const std::string archive = temp + "user_err_info_" + user + ".zip";
    Sys_CreateDirectories(Fun_GbkToUnicode(packing));
    Sys_CopyFolder(Fun_GbkToUnicode(app + "system/user/" + user), Fun_GbkToUnicode(packing + user));
    Sys_CopyFolder(Fun_GbkToUnicode(app + "system/error"), Fun_GbkToUnicode(packing + "error"));
    const bool packed = Zip_CompressFolder(packing, archive);
    // The copies hold the user's databases and settings: they never wait for the next upload.
    Sys_DeleteFolder(Fun_GbkToUnicode(packing));

    bool confirmed = false;
    std::string version;
    JsonValueFile(UI_UpdateJsonPath(app)).GetString(version, "ver");
    std::string host;
    int port = 0;
    // The range is tested before the cast to 16 bits, where 65537 would turn into 1.
    if (packed && File_GetSeverValue(host, port, kBusinessServer) && port > 0 && port <= 65535) {
        const std::wstring page =
            UpFile_UpdateFileUrl(L"000", Fun_GbkToUnicode(user), Fun_GbkToUnicode(version), L"000", L"err");
        const bool sent = HttpUploadFile(Fun_GbkToUnicode(host), page, Fun_GbkToUnicode(archive),
                                         Fun_GbkToUnicode("user_err_info_" + user + ".zip"),
                                         static_cast<std::uint16_t>(port));
        std::string reply;
        // A finished transfer is not yet a confirmation. The reply counts by its first two
        // characters: "ok,1" confirms, while "OK" or an empty reply does not.
        if (sent && Data_GetJsonDataToMemFromServer(
                        Fun_UnicodeToGbk(UpFile_UpdateReturnUrl(Fun_GbkToUnicode(user), L"err")), reply,
                        kBusinessServer))
            confirmed = reply.compare(0, 2, "ok") == 0;
    }
    // Works on the original error folder, so without a confirmation the reports stay for the next
    // upload.
    if (confirmed) UI_DeleteCrashFiles(Fun_GbkToUnicode(app + "system/error"));
    File_Log(kTag, "错误信息上传 %s", confirmed ? "成功" : "失败");
    std::error_code ec;
    // The error code overload does not throw, and a failed removal leaves the result unchanged.
    fs::remove(fs::path(archive), ec);
    return confirmed;
}
