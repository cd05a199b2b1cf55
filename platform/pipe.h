#pragma once

#include <optional>

namespace platform {

// An anonymous pipe; both ends are closed on exec until InheritWriteEnd().
class Pipe {
public:
    static std::optional<Pipe> Create();

    Pipe(Pipe&& other) noexcept;
    Pipe& operator=(Pipe&& other) noexcept;
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;
    ~Pipe();

    int ReadFd() const { return read_; }
    int WriteFd() const { return write_; }

    // Lets a started program inherit the write end (the read end stays private).
    void InheritWriteEnd();

    void CloseWrite();
    void CloseRead();

private:
    Pipe(int readFd, int writeFd) : read_(readFd), write_(writeFd) {}
    int read_ = -1;
    int write_ = -1;
};

}  // namespace platform
