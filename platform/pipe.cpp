/*
 * Makes a pipe whose two ends can be closed, passed on or inherited separately.
 */
#include "platform/pipe.h"

#include <fcntl.h>
#include <unistd.h>

namespace platform {

std::optional<Pipe> Pipe::Create() {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return std::nullopt;
    return Pipe(fds[0], fds[1]);
}

void Pipe::InheritWriteEnd() {
    if (write_.Valid()) FdSetCloseOnExec(write_.Get(), false);
}

// The reader gets end of file only once every write end is closed.
void Pipe::CloseWrite() {
    write_.Reset();
}

void Pipe::CloseRead() {
    read_.Reset();
}

int Pipe::ReleaseRead() {
    return read_.Release();
}

} // namespace platform
