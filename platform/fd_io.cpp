/*
 * Wraps POSIX descriptor calls so that ownership, signal interruption and partial reads are
 * settled here, with read and write failures passed back as return values.
 */
#include "platform/fd_io.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

void UniqueFd::Reset(int fd) {
    if (fd_ >= 0) close(fd_);
    fd_ = fd;
}

// A short write is returned as it is; writing the rest is left to the caller.
std::ptrdiff_t FdWrite(int fd, const void* data, std::size_t size) {
    ssize_t written;
    do {
        written = write(fd, data, size);
    } while (written < 0 && errno == EINTR);
    return written;
}

UniqueFd OpenForAppend(const char* path) {
    return UniqueFd(open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644));
}

bool FdIsUnlinked(int fd) {
    struct stat info;
    // A descriptor that cannot be examined counts as unlinked too.
    return fstat(fd, &info) != 0 || info.st_nlink == 0;
}

std::ptrdiff_t FdReadFull(int fd, void* buffer, std::size_t size) {
    auto* bytes = static_cast<char*>(buffer);
    std::size_t done = 0;
    while (done < size) {
        ssize_t got = read(fd, bytes + done, size - done);
        if (got < 0 && errno == EINTR) continue;
        // Bytes already read outrank the error: 10 read before a failure return 10, not -1.
        if (got < 0) return done > 0 ? static_cast<std::ptrdiff_t>(done) : -1;
        if (got == 0) break;
        done += static_cast<std::size_t>(got);
    }
    return static_cast<std::ptrdiff_t>(done);
}

bool FdSetCloseOnExec(int fd, bool on) {
    int flags = fcntl(fd, F_GETFD);
    if (flags < 0) return false;
    flags = on ? (flags | FD_CLOEXEC) : (flags & ~FD_CLOEXEC);
    return fcntl(fd, F_SETFD, flags) == 0;
}

void IgnoreBrokenPipe() {
    signal(SIGPIPE, SIG_IGN);
}

} // namespace platform
