/*
 * Reads file times with a statx call and keeps only the whole seconds; a failed call becomes an
 * empty optional.
 */
#include "platform/file_time.h"

#include <fcntl.h>
#include <sys/stat.h>

namespace platform {
namespace {

std::optional<statx_timestamp> Stat(const std::string& path, unsigned int wanted) {
    struct statx info {};
    if (statx(AT_FDCWD, path.c_str(), 0, STATX_MTIME | wanted, &info) != 0) return std::nullopt;
    // The mask tells which fields the file system filled in; without a birth time the modify time
    // stands in.
    if ((info.stx_mask & wanted) && wanted == STATX_BTIME) return info.stx_btime;
    return info.stx_mtime;
}

} // namespace

std::optional<std::time_t> FileBirthTime(const std::string& path) {
    auto stamp = Stat(path, STATX_BTIME);
    if (!stamp) return std::nullopt;
    return static_cast<std::time_t>(stamp->tv_sec);
}

std::optional<std::time_t> FileModifyTime(const std::string& path) {
    auto stamp = Stat(path, STATX_MTIME);
    if (!stamp) return std::nullopt;
    return static_cast<std::time_t>(stamp->tv_sec);
}

} // namespace platform
