/*
 * Packs crash files into an archive, sends it to a server and clears up, in steps that share the
 * object's state. PackDumps records the copied names in packed_ and the archive's place in
 * archivePath_; Upload needs that path and sets confirmed_; Cleanup reads all three to decide what
 * to delete, then resets them. Because the names are fixed while packing, a dump written under a
 * new name afterwards stays for a later round.
 */
#include "foundation/crash_upload.h"

#include <cstdint>
#include <filesystem>
#include <system_error>

#include "foundation/account_history.h"
#include "foundation/app_paths.h"
#include "foundation/file_helpers.h"
#include "foundation/folder_helpers.h"
#include "foundation/json_files.h"
#include "foundation/server_table.h"
#include "foundation/server_transfer.h"
#include "foundation/text_helpers.h"
#include "foundation/time_helpers.h"
#include "foundation/upfile_urls.h"
#include "foundation/zip_pack.h"

namespace fs = std::filesystem;

namespace {

bool EndsWith(const std::string& text, std::string_view end) {
    // The size test must come first, since the subtraction would wrap around for a text shorter
    // than the ending.
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// What the crash handler writes: dumps and reports.
bool IsCrashFile(const std::string& name) {
    // Case counts: "a.RPT" matches and "a.rpt" does not.
    return EndsWith(name, ".dmp") || EndsWith(name, ".RPT");
}

std::string FolderPath(const std::string& relative) {
    std::string path = File_GetFullPath(relative);
    if (path.empty() || path.back() != '/') path += '/';
    return path;
}

// The regular files (links are not followed) directly inside `folder`, by name.
template <typename Visit> bool ForEachFile(const std::string& folder, Visit visit) {
    // A visitor returns false to stop early, which still counts as success; a false result here
    // means that the listing failed.
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec) return false;
    for (fs::directory_iterator end; it != end; it.increment(ec)) {
        if (ec) return false;
        std::error_code statusError;
        // symlink_status describes the link itself, so a link to a dump is no regular file and is
        // skipped, as is an entry whose status cannot be read.
        if (fs::is_regular_file(it->symlink_status(statusError)) && !visit(it->path().filename().string()))
            break;
    }
    // A failed increment turns the iterator into the end iterator, so the loop can also finish on
    // an error; ec tells the two apart.
    return !ec;
}

void RemoveFolder(const std::string& folder) {
    std::error_code ec;
    fs::remove_all(folder, ec);
}

} // namespace

CrashUpload::CrashUpload() {
    AccountHistory().GetRecent(account_);
}

CrashUpload::~CrashUpload() = default;

bool CrashUpload::HasDumps(const std::string& folder) const {
    bool found = false;
    ForEachFile(FolderPath(folder), [&](const std::string& name) {
        // Only a dump counts; a folder with nothing but reports gives false. The first match ends
        // the listing.
        found = EndsWith(name, ".dmp");
        return !found;
    });
    return found;
}

bool CrashUpload::PackDumps() {
    packed_.clear();
    confirmed_ = false;
    const std::string staging = FolderPath(stagingFolder_);
    Sys_CreateDirectories(Fun_GbkToUnicode(staging));
    // Copies of the crash files, so the archive holds nothing else of the error folder.
    const std::string copies = staging + "Dump/";
    // Files left by an interrupted run would otherwise be packed too.
    RemoveFolder(copies);
    Sys_CreateDirectories(Fun_GbkToUnicode(copies));
    const std::string errorFolder = FolderPath(errorFolder_);
    ForEachFile(errorFolder, [&](const std::string& name) {
        std::error_code ec;
        // A name is recorded only once its copy succeeded, so Cleanup does not delete an original
        // that failed to copy.
        if (IsCrashFile(name) && fs::copy_file(errorFolder + name, copies + name, ec))
            packed_.push_back(name);
        return true;
    });
    archivePath_ = staging + archiveName_;
    const bool packed = !packed_.empty() && Zip_CompressFolder(copies, archivePath_);
    RemoveFolder(copies);
    // archivePath_ must be empty after a failure, because Upload and Cleanup take a filled one to
    // mean that there is an archive.
    if (!packed) {
        packed_.clear();
        File_DeleteAppFile(stagingFolder_ + archiveName_);
        archivePath_.clear();
    }
    return packed;
}

bool CrashUpload::Upload() {
    confirmed_ = false;
    if (archivePath_.empty() || !Sys_FileExists(archivePath_)) return false;
    std::string host;
    int port = 0;
    // The range check makes the later cast to 16 bits lossless: 65535 is the largest value that
    // fits.
    if (!File_GetSeverValue(host, port, kBusinessServer) || port <= 0 || port > 65535) return false;

    std::string version;
    JsonValueFile(UI_UpdateJsonPath(File_GetAppPath())).GetString(version, "ver");
    const std::wstring page = UpFile_UpdateFileUrl(Fun_GbkToUnicode(firstCode_), Fun_GbkToUnicode(account_),
                                                   Fun_GbkToUnicode(version), Fun_GbkToUnicode(secondCode_),
                                                   Fun_GbkToUnicode(kind_));

    // Each upload under a name of its own: Dump.zip becomes Dump<time>.zip.
    const std::string stamp = Fun_GetCurTimeString(kTimeCompact) + ".";
    // Every dot is replaced, and the stamp brings its own dot along; this gives one stamp because
    // archiveName_ has a single dot.
    const std::string stampedName = Fun_ReplaceAllCopy(archiveName_, ".", stamp);
    const std::string stampedPath = FolderPath(stagingFolder_) + stampedName;
    std::error_code ec;
    fs::rename(archivePath_, stampedPath, ec);
    if (ec) return false;
    // Set before sending, so that Cleanup finds the archive under its new name even when the
    // upload fails.
    archivePath_ = stampedPath;

    if (!File_ServerUploadFile(Fun_GbkToUnicode(host), page, Fun_GbkToUnicode(stampedPath),
                               Fun_GbkToUnicode(stampedName), static_cast<std::uint16_t>(port)))
        return false;
    std::string reply;
    const std::wstring confirmation =
        UpFile_UpdateReturnUrl(Fun_GbkToUnicode(account_), Fun_GbkToUnicode(kind_));
    // The sent file alone is not enough: without a reply confirmed_ stays false and the dumps are
    // kept.
    if (!File_ServerGetToMemory(Fun_UnicodeToGbk(confirmation), reply, kBusinessServer)) return false;
    // Compares the first two bytes, so "ok:1" passes while "OK", "o" and an empty reply do not.
    confirmed_ = reply.compare(0, 2, "ok") == 0;
    return confirmed_;
}

bool CrashUpload::Cleanup() {
    if (confirmed_) {
        for (const std::string& name : packed_)
            File_DeleteAppFile(errorFolder_ + "/" + name);
    }
    // The archive goes even without a confirmation, since it can be packed again from the dumps
    // that remain.
    if (!archivePath_.empty()) {
        std::error_code ec;
        fs::remove(archivePath_, ec);
    }
    packed_.clear();
    archivePath_.clear();
    confirmed_ = false;
    return true;
}
