/*
 * Makes temporary folders whose flock marks them as in use, and sweeps those whose lock is free.
 * Create makes a folder, locks it and checks that the path still names it; ClearLeftovers takes
 * the same lock before deleting, so a held folder is passed over. The kernel drops the lock once
 * its last descriptor closes, even after a kill.
 */
#include "platform/held_temp_dir.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace platform {
namespace {

// The folder opened and locked without waiting; invalid when another process holds the lock.
UniqueFd LockFolder(const std::string& path) {
    // A symlink at the path is refused, and close-on-exec keeps started programs from holding the
    // lock on.
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (fd.Valid() && ::flock(fd.Get(), LOCK_EX | LOCK_NB) != 0) fd.Reset();
    return fd;
}

bool SameFolder(int fd, const std::string& path) {
    struct stat opened {
    }, named{};
    // Device and inode together identify a folder; the open descriptor keeps the inode from being
    // reused, so a folder made anew differs.
    return ::fstat(fd, &opened) == 0 && ::lstat(path.c_str(), &named) == 0 && opened.st_dev == named.st_dev &&
           opened.st_ino == named.st_ino;
}

} // namespace

std::optional<HeldTempDir> HeldTempDir::Create(const std::string& prefix) {
    // Another process's start may clear a new folder before it is locked; then a fresh one is made.
    for (int attempt = 0; attempt < 3; ++attempt) {
        std::optional<PrivateTempDir> folder = PrivateTempDir::Create(prefix);
        if (!folder) return std::nullopt;
        UniqueFd lock = LockFolder(folder->Path());
        if (lock.Valid() && SameFolder(lock.Get(), folder->Path()))
            return HeldTempDir(std::move(lock), std::move(*folder));
    }
    return std::nullopt;
}

void HeldTempDir::ClearLeftovers(const std::string& prefix) {
    std::error_code ec;
    const fs::path base = fs::temp_directory_path(ec);
    if (ec || prefix.empty()) return;
    for (fs::directory_iterator it(base, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.rfind(prefix, 0) != 0) continue;
        const std::string path = it->path().string();
        struct stat info {};
        if (::lstat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::getuid())
            continue;
        const UniqueFd lock = LockFolder(path);
        if (!lock.Valid() || !SameFolder(lock.Get(), path)) continue;
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
}

} // namespace platform
