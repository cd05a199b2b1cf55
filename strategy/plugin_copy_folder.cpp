/*
 * Makes and clears folders in the temporary folder, with an flock on the folder itself as the sign
 * that its host still runs. Creation makes the folder, locks it, then checks that the path still
 * names what was locked. Clearing takes the same lock before it deletes, so a folder held by a
 * live host is passed over. The kernel drops the lock when the holder ends, even if killed, which
 * is what makes its folder clearable.
 */
#include "strategy/plugin_copy_folder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

constexpr char kPrefix[] = "formula-copies-";

// The folder opened and locked without waiting; invalid when another process holds the lock.
platform::UniqueFd LockFolder(const std::string& path) {
    platform::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (fd.Valid() && ::flock(fd.Get(), LOCK_EX | LOCK_NB) != 0) fd.Reset();
    return fd;
}

// Device and inode together identify a folder, so one deleted and made again under the same name
// differs. lstat looks at a link itself, not its target.
bool SameFolder(int fd, const std::string& path) {
    struct stat opened {}, named {};
    return ::fstat(fd, &opened) == 0 && ::lstat(path.c_str(), &named) == 0 && opened.st_dev == named.st_dev &&
           opened.st_ino == named.st_ino;
}

} // namespace

std::optional<PluginCopyFolder> PluginCopyFolder::Create() {
    // Another host's start may clear a new folder before it is locked; then a fresh one is made.
    for (int attempt = 0; attempt < 3; ++attempt) {
        std::optional<platform::PrivateTempDir> folder = platform::PrivateTempDir::Create(kPrefix);
        if (!folder) return std::nullopt;
        platform::UniqueFd lock = LockFolder(folder->Path());
        if (lock.Valid() && SameFolder(lock.Get(), folder->Path()))
            return PluginCopyFolder(std::move(lock), std::move(*folder));
    }
    return std::nullopt;
}

void PluginCopyFolder_ClearLeftovers() {
    std::error_code ec;
    const fs::path base = fs::temp_directory_path(ec);
    if (ec) return;
    for (fs::directory_iterator it(base, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.rfind(kPrefix, 0) != 0) continue;
        const std::string path = it->path().string();
        struct stat info {};
        if (::lstat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::getuid()) continue;
        const platform::UniqueFd lock = LockFolder(path);
        if (!lock.Valid() || !SameFolder(lock.Get(), path)) continue;
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
}
