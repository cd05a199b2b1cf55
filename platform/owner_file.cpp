/*
 * Finds the user's settings folder, and makes folders and files that are closed to other users.
 * Folder creation and file reading share one test of kind, owner and permission bits. Reading
 * opens first and then tests the open descriptor; creating writes under a temporary name and links
 * the finished file to its final one.
 */
#include "platform/owner_file.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <random>

#include "platform/fd_io.h"

namespace platform {

namespace {

// Any permission bit for group or others fails the test: 0600 & 077 is 0 and passes, 0640 & 077 is
// 040 and does not.
bool IsOwnerOnly(const struct stat& info, mode_t kind) {
    return (info.st_mode & S_IFMT) == kind && info.st_uid == ::geteuid() && (info.st_mode & 077) == 0;
}

std::string WithSlash(std::string folder) {
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return folder;
}

} // namespace

std::string UserConfigDir() {
    // A relative or empty value is passed over, as it would depend on the current folder.
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && config[0] == '/')
        return WithSlash(config);
    std::string home;
    if (const char* value = std::getenv("HOME"); value && value[0] == '/') {
        home = value;
    } else {
        struct passwd entry {};
        struct passwd* found = nullptr;
        char buffer[4096];
        // pw_dir points into the local buffer, so it is copied to home before the buffer goes
        // away.
        if (::getpwuid_r(::geteuid(), &entry, buffer, sizeof buffer, &found) == 0 && found && found->pw_dir &&
            found->pw_dir[0] == '/')
            home = found->pw_dir;
    }
    return home.empty() ? std::string() : WithSlash(home) + ".config/";
}

bool MakeOwnerOnlyDir(const std::string& folder) {
    std::string path = folder;
    // With a trailing slash, lstat below would follow a symbolic link instead of seeing the link
    // itself.
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    if (path.empty()) return false;
    // Starts after the leading slash: "/a/b/c" makes "/a" and "/a/b" here and the full path below.
    for (std::size_t slash = path.find('/', 1); slash != std::string::npos;
         slash = path.find('/', slash + 1)) {
        const std::string parent = path.substr(0, slash);
        if (::mkdir(parent.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
    // mkdir reports EEXIST for a file, a link or another user's folder too, so what is really
    // there decides.
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && IsOwnerOnly(info, S_IFDIR);
}

OwnerFileRead ReadOwnerOnlyFile(const std::string& path, std::string& bytes, std::size_t maxBytes) {
    bytes.clear();
    // O_NONBLOCK keeps the open from hanging on a FIFO; O_NOFOLLOW makes a link fail with ELOOP.
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
    if (!fd.Valid()) {
        if (errno == ENOENT) return OwnerFileRead::kMissing;
        return errno == ELOOP ? OwnerFileRead::kUnsafe : OwnerFileRead::kFailed;
    }
    struct stat info {};
    if (::fstat(fd.Get(), &info) != 0) return OwnerFileRead::kFailed;
    if (!IsOwnerOnly(info, S_IFREG) || static_cast<std::size_t>(info.st_size) > maxBytes)
        return OwnerFileRead::kUnsafe;
    // One byte more than allowed is asked for, so a file that grew after fstat shows: with a limit
    // of 100, a count of 101 is too long. The contents of bytes count only after kRead.
    bytes.resize(maxBytes + 1);
    const std::ptrdiff_t count = FdReadFull(fd.Get(), bytes.data(), bytes.size());
    if (count < 0) return OwnerFileRead::kFailed;
    if (static_cast<std::size_t>(count) > maxBytes) return OwnerFileRead::kUnsafe;
    bytes.resize(static_cast<std::size_t>(count));
    return OwnerFileRead::kRead;
}

OwnerFileCreate CreateOwnerOnlyFile(const std::string& path, const std::string& bytes) {
    std::random_device random;
    // Lies in the same folder as the target, because a hard link cannot cross file systems.
    const std::string temporary = path + ".new" + std::to_string(::getpid()) + "-" + std::to_string(random());
    UniqueFd fd(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!fd.Valid()) return OwnerFileCreate::kFailed;
    std::size_t written = 0;
    while (written < bytes.size()) {
        const std::ptrdiff_t count = FdWrite(fd.Get(), bytes.data() + written, bytes.size() - written);
        if (count <= 0) break;
        written += static_cast<std::size_t>(count);
    }
    // Flushed to disk before the final name exists, so that name is not given to data still
    // waiting to be written.
    const bool complete = written == bytes.size() && ::fsync(fd.Get()) == 0;
    fd.Reset();
    OwnerFileCreate result = OwnerFileCreate::kFailed;
    // link(2) never replaces an existing name, unlike rename(2).
    if (complete) {
        if (::link(temporary.c_str(), path.c_str()) == 0)
            result = OwnerFileCreate::kCreated;
        else if (errno == EEXIST)
            result = OwnerFileCreate::kExists;
    }
    ::unlink(temporary.c_str());
    return result;
}

} // namespace platform
