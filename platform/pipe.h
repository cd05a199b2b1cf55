#pragma once

#include <optional>

#include "platform/fd_io.h"

namespace platform {

// An anonymous pipe (move-only); both ends are closed on exec until InheritWriteEnd().
class Pipe {
public:
    static std::optional<Pipe> Create();

    int ReadFd() const { return read_.Get(); }
    int WriteFd() const { return write_.Get(); }

    // Lets a started program inherit the write end (the read end stays private).
    void InheritWriteEnd();

    void CloseWrite();
    void CloseRead();

    // Hands the read end over to the caller, who closes it; the Pipe no longer does.
    int ReleaseRead();

private:
    Pipe(int readFd, int writeFd) : read_(readFd), write_(writeFd) {}
    UniqueFd read_;
    UniqueFd write_;
};

} // namespace platform
