/*
 * Packs a folder tree into a zip with minizip and unpacks one below a target folder, keeping Unix
 * permission bits both ways. Packing walks the tree recursively and carries on past an entry that
 * fails, so a false result can still leave a partial archive behind. Unpacking passes over the
 * archive twice: the first pass turns all entry names into plans and writes nothing, the second
 * extracts in the same order, so plans and archive position must advance together. File contents
 * go through a temporary neighbour that is renamed into place once complete.
 */
#include "foundation/zip_pack.h"

#include <minizip/unzip.h>
#include <minizip/zip.h>

#include <sys/stat.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <system_error>
#include <vector>

#include "platform/file_time.h"

namespace fs = std::filesystem;

namespace {

// Files are copied through one buffer of this size in both directions, so memory use does not grow
// with the file.
constexpr std::size_t kChunk = 64 * 1024;
constexpr unsigned long kUnixHost = 3;           // "version made by" high byte of a Unix archiver
constexpr unsigned long kUnixLinkMode = 0120000; // S_IFLNK in the high half of external_fa

// Covers the early exits; its close result is dropped, so the success path of packing closes by
// hand.
struct ZipCloser {
    void operator()(void* archive) const { zipClose(archive, nullptr); }
};
struct UnzipCloser {
    void operator()(void* archive) const { unzClose(archive); }
};
using ZipArchive = std::unique_ptr<void, ZipCloser>;
using UnzipArchive = std::unique_ptr<void, UnzipCloser>;

// An empty path stays empty, since adding a slash would turn it into the root folder.
std::string WithSlash(std::string path) {
    if (!path.empty() && path.back() != '/') path += '/';
    return path;
}

// The entry's time and, in the high half of its external attributes, the file's Unix mode, so
// that unpacking gives program files back their execute bits.
zip_fileinfo EntryInfo(const std::string& fullPath) {
    zip_fileinfo info{};
    struct stat status {};
    // If lstat fails the attributes stay 0, which EntryMode later reads as "no mode known". A
    // program file of mode 0100755 is stored as that value shifted left by 16.
    if (::lstat(fullPath.c_str(), &status) == 0) info.external_fa = static_cast<uLong>(status.st_mode) << 16;
    const std::time_t modified = platform::FileModifyTime(fullPath).value_or(0);
    std::tm local{};
    if (localtime_r(&modified, &local) != nullptr) {
        info.tmz_date.tm_sec = static_cast<uInt>(local.tm_sec);
        info.tmz_date.tm_min = static_cast<uInt>(local.tm_min);
        info.tmz_date.tm_hour = static_cast<uInt>(local.tm_hour);
        info.tmz_date.tm_mday = static_cast<uInt>(local.tm_mday);
        info.tmz_date.tm_mon = static_cast<uInt>(local.tm_mon);
        // tm_year counts from 1900, so 124 becomes 2024; tm_mon is passed on unchanged because
        // minizip also counts months from 0.
        info.tmz_date.tm_year = static_cast<uInt>(local.tm_year + 1900);
    }
    return info;
}

// A folder is an entry without data whose name ends in "/". That slash is what PlanEntries
// recognises it by, and it lets empty folders survive the round trip.
bool AddFolderEntry(zipFile archive, const std::string& name, const std::string& fullPath) {
    const zip_fileinfo info = EntryInfo(fullPath);
    if (zipOpenNewFileInZip4_64(archive, (name + "/").c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                Z_DEFLATED, Z_DEFAULT_COMPRESSION, 0, -MAX_WBITS, DEF_MEM_LEVEL,
                                Z_DEFAULT_STRATEGY, nullptr, 0, kUnixHost << 8, 0, 0) != ZIP_OK)
        return false;
    return zipCloseFileInZip(archive) == ZIP_OK;
}

// Streams one file into the archive. An empty file gives an entry with no data and still counts as
// success.
bool AddFileEntry(zipFile archive, const std::string& name, const std::string& fullPath) {
    std::ifstream in(fullPath, std::ios::binary);
    if (!in) return false;
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(fullPath, ec);
    const zip_fileinfo info = EntryInfo(fullPath);
    // The negative window bits select raw deflate, the form zip entries hold. The last argument
    // turns on zip64 fields for files of 0xFFFFFFFF bytes or more, whose size no longer fits the
    // 32-bit fields; it has to be chosen before any data is written.
    if (zipOpenNewFileInZip4_64(archive, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                Z_DEFAULT_COMPRESSION, 0, -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY,
                                nullptr, 0, kUnixHost << 8, 0, !ec && size >= 0xFFFFFFFFu ? 1 : 0) != ZIP_OK)
        return false;
    bool written = true;
    std::vector<char> buffer(kChunk);
    while (written && in) {
        // The last, short read sets the stream's fail state but still delivers bytes, so gcount
        // decides what is written and the loop ends afterwards.
        in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        const std::streamsize got = in.gcount();
        if (got > 0)
            written = zipWriteInFileInZip(archive, buffer.data(), static_cast<unsigned>(got)) == ZIP_OK;
    }
    // Reaching the end of the file is normal; only bad() signals a real read error.
    written = written && !in.bad();
    // The entry is closed even after a failed write, because the next one cannot be opened
    // properly while this one is open.
    return zipCloseFileInZip(archive) == ZIP_OK && written;
}

// The recursive walk: every entry of `folder` in listing order, named relative to `base`.
// False when an entry could not be added (the walk still goes on).
bool Zip_AddFolderEntries(zipFile archive, const std::string& base, const std::string& folder,
                          const std::string& exclusion) {
    const std::string prefix = WithSlash(folder);
    bool complete = true;
    std::error_code ec;
    for (fs::directory_iterator it(prefix, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // Names starting with a dot are skipped, and a folder so named is skipped with everything
        // in it.
        if (name.empty() || name[0] == '.') continue;
        const std::string fullPath = prefix + name;
        // The exclusion is a plain substring of the full path, not a pattern; a matching folder is
        // not entered.
        if (!exclusion.empty() && fullPath.find(exclusion) != std::string::npos) continue;
        // Needs `base` to end in "/": with base "out/" and path "out/a/b.txt" the entry is named
        // "a/b.txt".
        const std::string relative = fullPath.substr(base.size());
        std::error_code statusError;
        // The link itself is examined, not its destination. Links therefore match neither branch
        // below and are left out without making the result false, and a link to a parent folder
        // cannot cause endless recursion.
        const fs::file_status status = it->symlink_status(statusError);
        if (fs::is_directory(status)) {
            // The call stands before `&& complete` so that it still runs after an earlier failure.
            complete = AddFolderEntry(archive, relative, fullPath) && complete;
            complete = Zip_AddFolderEntries(archive, base, fullPath, exclusion) && complete;
        } else if (fs::is_regular_file(status)) {
            complete = AddFileEntry(archive, relative, fullPath) && complete;
        }
    }
    // An error while listing ends the loop early, so it must count as incomplete too.
    return complete && !ec;
}

// An entry name as the parts of its path below the target; nothing for a name that would leave
// it. A "\" counts as a separator, as archivers on Windows write it.
std::optional<std::vector<std::string>> SafeEntryParts(std::string name) {
    for (char& c : name)
        if (c == '\\') c = '/';
    // Refuses absolute paths and drive prefixes such as "C:".
    if (name.empty() || name[0] == '/' || (name.size() >= 2 && name[1] == ':')) return std::nullopt;
    std::vector<std::string> parts;
    std::size_t start = 0;
    // Uses <= so that a name ending in "/" yields one last empty part, which is dropped.
    // "a/./b//c/" gives a, b, c.
    while (start <= name.size()) {
        std::size_t end = name.find('/', start);
        if (end == std::string::npos) end = name.size();
        const std::string part = name.substr(start, end - start);
        // Only a whole part of ".." is refused; a name like "a..b" passes.
        if (part == "..") return std::nullopt;
        if (!part.empty() && part != ".") parts.push_back(part);
        start = end + 1;
    }
    if (parts.empty()) return std::nullopt;
    return parts;
}

// The high half of the attributes is a Unix mode only when the host byte says Unix. The mask
// 0170000 isolates the file type, so 0120777 gives 0120000, a link.
bool IsLinkEntry(const unz_file_info64& info) {
    return (info.version >> 8) == kUnixHost && ((info.external_fa >> 16) & 0170000) == kUnixLinkMode;
}

// One archive entry after its name was accepted; `parts` holds at least one element.
struct EntryPlan {
    std::vector<std::string> parts;
    bool folder = false;
    fs::perms mode = fs::perms::unknown; // the permission bits a Unix archiver kept
};

// The read, write and execute bits of an entry of a Unix archiver; never set-id or sticky bits.
fs::perms EntryMode(const unz_file_info64& info) {
    const auto mode = static_cast<unsigned>((info.external_fa >> 16) & 0777);
    // Mode 0 counts as unknown, since applying it would leave a file nobody may read. For a mode
    // of 0104755 the mask leaves 0755.
    if ((info.version >> 8) != kUnixHost || mode == 0) return fs::perms::unknown;
    return static_cast<fs::perms>(mode);
}

// Reads every entry's name first, so a hostile archive is refused before anything is written.
std::optional<std::vector<EntryPlan>> PlanEntries(unzFile archive) {
    std::vector<EntryPlan> plans;
    for (int status = unzGoToFirstFile(archive); status != UNZ_END_OF_LIST_OF_FILE;
         status = unzGoToNextFile(archive)) {
        if (status != UNZ_OK) return std::nullopt;
        unz_file_info64 info{};
        // The first call only learns the length of the name; the second fills a string of exactly
        // that size.
        if (unzGetCurrentFileInfo64(archive, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
            return std::nullopt;
        std::string name(info.size_filename, '\0');
        if (unzGetCurrentFileInfo64(archive, &info, name.data(), static_cast<uLong>(name.size()), nullptr, 0,
                                    nullptr, 0) != UNZ_OK)
            return std::nullopt;
        if (IsLinkEntry(info)) return std::nullopt;
        std::optional<std::vector<std::string>> parts = SafeEntryParts(name);
        if (!parts) return std::nullopt;
        // SafeEntryParts worked on a copy, so `name` still has its original separators and both
        // must be tested. It has also refused empty names, which makes back() valid here.
        const bool folder = name.back() == '/' || name.back() == '\\';
        plans.push_back({std::move(*parts), folder, EntryMode(info)});
    }
    return plans;
}

// Makes the folders of `parts` below `target` (all of them when `folder`, else all but the last)
// and answers the entry's path; nothing when a part on the way is a link or not a folder.
std::optional<fs::path> PrepareEntryPath(const fs::path& target, const EntryPlan& plan) {
    fs::path path = target;
    for (std::size_t i = 0; i < plan.parts.size(); ++i) {
        path /= plan.parts[i];
        std::error_code ec;
        const fs::file_status status = fs::symlink_status(path, ec);
        // Checked at each level before going deeper, so nothing is created or written through a
        // link that already lies in the target.
        if (fs::is_symlink(status)) return std::nullopt;
        const bool last = i + 1 == plan.parts.size();
        if (last && !plan.folder) {
            // An existing regular file is acceptable because the extraction replaces it; a folder
            // or special file in its place is not.
            if (fs::exists(status) && !fs::is_regular_file(status)) return std::nullopt;
            break;
        }
        if (!fs::exists(status) && !fs::create_directory(path, ec)) return std::nullopt;
        // Looks again after the creation, which also catches an existing entry that is not a
        // folder.
        if (!fs::is_directory(fs::symlink_status(path, ec))) return std::nullopt;
    }
    return path;
}

bool ExtractCurrentFile(unzFile archive, const fs::path& path, fs::perms mode) {
    if (unzOpenCurrentFile(archive) != UNZ_OK) return false;
    // The temporary file lies in the same folder, so the rename stays within one file system and
    // the old file remains whole until then.
    fs::path partial = path;
    partial += ".unzip-part";
    bool written;
    {
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        written = static_cast<bool>(out);
        std::vector<char> buffer(kChunk);
        while (written) {
            const int got = unzReadCurrentFile(archive, buffer.data(), static_cast<unsigned>(buffer.size()));
            if (got < 0) written = false;
            // 0 marks the end of the entry and a negative value an error; both end the loop, but
            // only the error clears `written`.
            if (got <= 0) break;
            written = static_cast<bool>(out.write(buffer.data(), got));
        }
        // Closing flushes the buffered bytes, so a full disk may show up only here; the state is
        // tested afterwards.
        out.close();
        written = written && !out.fail();
    }
    // The CRC is checked here: a damaged entry never takes the place of the file.
    written = unzCloseCurrentFile(archive) == UNZ_OK && written;
    std::error_code ec;
    // Permissions are set before the rename, so the file appears under its final name with its
    // bits already in place.
    if (written && mode != fs::perms::unknown) fs::permissions(partial, mode, ec);
    if (written && !ec) fs::rename(partial, path, ec);
    if (!written || ec) {
        fs::remove(partial, ec);
        return false;
    }
    return true;
}

} // namespace

bool Zip_CompressFolder(const std::string& folder, const std::string& zipFile, const std::string& exclusion) {
    if (folder.empty() || zipFile.empty()) return false;
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) return false;
    const std::string base = WithSlash(folder);
    bool complete;
    {
        ZipArchive archive(zipOpen64(zipFile.c_str(), APPEND_STATUS_CREATE));
        if (!archive) return false;
        complete = Zip_AddFolderEntries(archive.get(), base, base, exclusion);
        // Closing writes the archive's central directory, so its result decides whether the zip is
        // usable. release() hands over the handle so that ZipCloser does not close it a second
        // time.
        complete = zipClose(archive.release(), nullptr) == ZIP_OK && complete;
    }
    return complete && fs::exists(zipFile, ec);
}

bool Zip_UnPackFiles(const std::string& zipFile, const std::string& targetFolder) {
    if (zipFile.empty() || targetFolder.empty()) return false;
    std::error_code ec;
    if (!fs::exists(zipFile, ec)) return false;
    // Zip_MakeFolderPath answers false for a folder that already exists, hence the exists test
    // before it.
    if (!fs::exists(targetFolder, ec) && !Zip_MakeFolderPath(targetFolder)) return false;
    UnzipArchive archive(unzOpen64(zipFile.c_str()));
    if (!archive) return false;
    const std::optional<std::vector<EntryPlan>> plans = PlanEntries(archive.get());
    if (!plans) return false;
    const fs::path target = fs::path(targetFolder);
    int status = unzGoToFirstFile(archive.get());
    for (const EntryPlan& plan : *plans) {
        // Tests the move made at the end of the previous round. The move after the last entry
        // reports the end of the list and is deliberately not tested.
        if (status != UNZ_OK) return false;
        const std::optional<fs::path> path = PrepareEntryPath(target, plan);
        if (!path) return false;
        // A failure here stops the unpacking; files extracted earlier stay in the target.
        if (!plan.folder && !ExtractCurrentFile(archive.get(), *path, plan.mode)) return false;
        status = unzGoToNextFile(archive.get());
    }
    return true;
}

// Adds up the uncompressed sizes from the archive's directory without decompressing anything.
// Folder entries count too, and after a false result the outputs hold what was summed up to that
// point.
bool Zip_DeclaredSize(const std::string& zipFile, std::size_t& entries, std::uint64_t& bytes) {
    entries = 0;
    bytes = 0;
    UnzipArchive archive(unzOpen64(zipFile.c_str()));
    if (!archive) return false;
    for (int status = unzGoToFirstFile(archive.get()); status != UNZ_END_OF_LIST_OF_FILE;
         status = unzGoToNextFile(archive.get())) {
        unz_file_info64 info{};
        if (status != UNZ_OK ||
            unzGetCurrentFileInfo64(archive.get(), &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
            return false;
        ++entries;
        bytes += info.uncompressed_size;
    }
    return true;
}

// Creates each missing level from the top: "/a/b" tries "/a", then "/a/b". The result is that of
// the last level alone, so it is true only if that folder was newly made.
bool Zip_MakeFolderPath(const std::string& path) {
    const std::string withSlash = WithSlash(path);
    bool created = false;
    for (std::size_t pos = withSlash.find('/'); pos != std::string::npos;
         pos = withSlash.find('/', pos + 1)) {
        const std::string prefix = withSlash.substr(0, pos);
        // The leading slash of an absolute path gives an empty prefix, which is not a folder to
        // create.
        if (prefix.empty()) continue;
        std::error_code ec;
        created = fs::create_directory(prefix, ec);
    }
    return created;
}
