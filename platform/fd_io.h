#pragma once

#include <cstddef>
#include <utility>

namespace platform {

// Owns one file descriptor and closes it.
class UniqueFd {
public:
    explicit UniqueFd(int fd = -1) : fd_(fd) {}
    UniqueFd(UniqueFd&& other) noexcept : fd_(other.Release()) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept {
        if (this != &other) Reset(other.Release());
        return *this;
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    ~UniqueFd() { Reset(); }

    int Get() const { return fd_; }
    bool Valid() const { return fd_ >= 0; }
    int Release() { return std::exchange(fd_, -1); }
    void Reset(int fd = -1);

private:
    int fd_;
};

// One write(2) of the bytes (retried only when a signal interrupts it): the count written, or -1.
std::ptrdiff_t FdWrite(int fd, const void* data, std::size_t size);

// Opens `path` for appending, created when missing; invalid when it cannot be opened. Each
// write(2) on it lands whole at the file's end, beside other programs appending to it.
UniqueFd OpenForAppend(const char* path);

// True when the open file has lost its last name (it was removed or replaced).
bool FdIsUnlinked(int fd);

// Reads until `size` bytes, the end of the input or an error: the count read (less than
// `size` at the end), or -1 when an error came before any byte.
std::ptrdiff_t FdReadFull(int fd, void* buffer, std::size_t size);

// Keeps `fd` from (on) or lets it pass (off) into programs started later; false for a bad fd.
bool FdSetCloseOnExec(int fd, bool on);

// A write to a pipe nobody reads then fails with EPIPE instead of ending the process.
void IgnoreBrokenPipe();

} // namespace platform
